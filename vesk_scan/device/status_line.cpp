/*
 * Parses the device's '#'-separated status lines and ','-separated notification texts, and turns
 * kind words and error numbers into bit masks. A line goes through ParseStatusLine, then
 * FormatStatusLine for the panel or IsFinalProgress to detect the end of a scan. A notification
 * text goes through ParseNotification, which builds its mask with DataMaskFromWords. ErrorMaskBit
 * builds the error mask that DeviceErrorBoxText and DeviceErrorPanelText read; each checks its
 * groups in a fixed order and returns the first hit.
 */
#include "device/status_line.h"

#include "app/split_text.h"
#include "app/ui_text.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <vector>

namespace
{

// Numbers beyond int are clamped rather than wrapped.
int DecimalOf(const std::string &strText)
{
    // strtoll gives 0 for text that does not start with digits and saturates on overflow. The
    // clamp then fits the value to int, so "5000000000" becomes INT_MAX.
    long long n = strtoll(strText.c_str(), nullptr, 10);
    return static_cast<int>(std::clamp<long long>(n, INT_MIN, INT_MAX));
}

int16_t ShortOf(const std::string &strText)
{
    // The "+ 0" promotes the int16 limits to int so all three clamp arguments share one type.
    // "40000" becomes 32767.
    return static_cast<int16_t>(std::clamp(DecimalOf(strText), INT16_MIN + 0, INT16_MAX + 0));
}

std::string Format(const char *pszFormat, int nCode, const std::string &strText)
{
    // The 64 spare bytes hold the format text and the decimal code, which is at most 11
    // characters. snprintf truncates rather than overruns.
    std::vector<char> buf(strText.size() + 64);
    snprintf(buf.data(), buf.size(), pszFormat, nCode, strText.c_str());
    return buf.data();
}

} // namespace

bool ParseStatusLine(const std::string &strLine, StatusLine &tLine)
{
    std::vector<std::string> vFields = SplitText(strLine, '#');
    if (vFields.size() != 3)
        return false;
    // A non-numeric type field parses as 0, so it is treated as STATUS_PROGRESS.
    tLine.nType = DecimalOf(vFields[0]);
    tLine.nCode = DecimalOf(vFields[1]);
    tLine.strText = vFields[2];
    return true;
}

std::string FormatStatusLine(const StatusLine &tLine)
{
    switch (tLine.nType) {
    case STATUS_PROGRESS:
        return Format("Progress:%d,%s\n", tLine.nCode, tLine.strText);
    case STATUS_INFO:
        return Format("Info::%d,%s\n", tLine.nCode, tLine.strText);
    case STATUS_ERROR:
        return Format("Error:%d,%s\n", tLine.nCode, tLine.strText);
    case STATUS_WARNING:
        return Format("Warnning::%d,%s\n", tLine.nCode, tLine.strText);
    case STATUS_NOTIFICATION:
        return "Notify:" + tLine.strText + "\n";
    default:
        return "UnkownInfo\n";
    }
}

bool IsFinalProgress(const StatusLine &tLine)
{
    // Only exactly 100 or -100 count as the end; 99 does not.
    return tLine.nType == STATUS_PROGRESS && (tLine.nCode == 100 || tLine.nCode == -100);
}

uint32_t DataMaskFromWords(const std::string &strWords, bool bSingleExposure)
{
    static const struct {
        const char *pszWord;
        uint32_t nBit;
    } s_words[] = {{"color", 0x01},  {"depth", 0x02}, {"color2", 0x04},
                   {"depth2", 0x08}, {"align", 0x10}, {"color3", 0x20}};
    // Example: "color align" without single exposure gives 0x01 | 0x10 = 0x11, then 0x01 adds
    // 0xC0, making 0xD1. Unknown words add nothing, and a repeated word changes nothing.
    uint32_t nMask = 0;
    std::istringstream in(strWords);
    std::string strWord;
    while (in >> strWord) {
        for (const auto &w : s_words) {
            if (strWord == w.pszWord)
                nMask |= w.nBit;
        }
    }
    if ((nMask & 0x01) != 0 && !bSingleExposure)
        nMask |= 0xC0;
    return nMask;
}

bool ParseNotification(const std::string &strText, bool bSingleExposure, Notification &tOut, int &nFields)
{
    std::vector<std::string> vFields = SplitText(strText, ',');
    // nFields is set before the size check so that the caller learns the count on failure too.
    nFields = static_cast<int>(vFields.size());
    if (vFields.size() < 3)
        return false;
    tOut.h = ShortOf(vFields[0]);
    tOut.v = ShortOf(vFields[1]);
    tOut.nMask = DataMaskFromWords(vFields[2], bSingleExposure);
    return true;
}

uint32_t ErrorMaskBit(int nErrorNo)
{
    // Modulo that stays in 0..31 for error numbers of 0 and below as well.
    int nBit = static_cast<int>(((static_cast<int64_t>(nErrorNo) - 1) % 32 + 32) % 32);
    return 1u << nBit;
}

const char *DeviceErrorBoxText(uint32_t nMask)
{
    // Bit 0x40 also lies inside 0x3F8, so the motor-port text is reachable only because it is
    // checked first.
    if (nMask & DEVICE_ERROR_MOTOR_PORT)
        return QT_TRANSLATE_NOOP(
            "DeviceError", " 扫描过程中检测到设备电机通讯端口故障，建议重启设备再扫描，如不能恢复，请联系供应商!");
    if (nMask & DEVICE_ERROR_CAMERA_OR_MOTOR)
        return QT_TRANSLATE_NOOP("DeviceError", " 扫描过程相机或电机发生问题,扫描失败!");
    if (nMask & DEVICE_ERROR_EXTERNAL_CAMERA)
        return QT_TRANSLATE_NOOP("DeviceError", " 外接单反/微单相机故障或未有效连接,扫描失败!");
    return nullptr;
}

const char *DeviceErrorPanelText(uint32_t nMask)
{
    // This function has no motor-port check, so a mask of only 0x40 still hits the 0x3F8 group
    // here.
    if (nMask & DEVICE_ERROR_CAMERA_OR_MOTOR)
        return "扫描过程相机或电机发生问题,内容可能缺失!\n";
    if (nMask & DEVICE_ERROR_EXTERNAL_CAMERA)
        return "微单/单反相机故障或未有效连接,扫描失败!\n";
    return nullptr;
}
