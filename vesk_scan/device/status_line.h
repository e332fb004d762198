// The device's status lines ("type#code#text"), their notification texts
// ("h,v,kind words") and the device error groups.
#pragma once

#include <cstdint>
#include <string>

enum StatusLineType {
    STATUS_PROGRESS = 0, // code = percent; 100 or -100 when the scan has ended
    STATUS_INFO = 1,
    STATUS_ERROR = 2, // code = error number
    STATUS_WARNING = 3,
    STATUS_NOTIFICATION = 4, // text names an image position whose data are ready
};

struct StatusLine {
    int nType = 0;
    int nCode = 0;
    std::string strText;
};

// false unless the line has exactly three '#'-separated fields.
bool ParseStatusLine(const std::string &strLine, StatusLine &tLine);
// The text the information panel gets for the line.
std::string FormatStatusLine(const StatusLine &tLine);
bool IsFinalProgress(const StatusLine &tLine);

// Data mask of blank-separated kind words ("color depth align"); "color"
// brings the two bracket exposures unless the project takes one exposure.
uint32_t DataMaskFromWords(const std::string &strWords, bool bSingleExposure);

struct Notification {
    int16_t h = 0;
    int16_t v = 0;
    uint32_t nMask = 0;
};
// false when the text has fewer than three ','-separated fields (nFields
// then tells how many it had).
bool ParseNotification(const std::string &strText, bool bSingleExposure, Notification &tOut, int &nFields);

// Error n sets bit (n - 1) modulo 32.
uint32_t ErrorMaskBit(int nErrorNo);

constexpr uint32_t DEVICE_ERROR_MOTOR_PORT = 0x00000040;
constexpr uint32_t DEVICE_ERROR_CAMERA_OR_MOTOR = 0x000003F8;
constexpr uint32_t DEVICE_ERROR_EXTERNAL_CAMERA = 0x00780000;

// The message box text (Chinese; shown through TrText("DeviceError", ...))
// for the first group the mask hits; nullptr when none.
const char *DeviceErrorBoxText(uint32_t nMask);
// The information panel's text for the failed scan; nullptr when no group.
const char *DeviceErrorPanelText(uint32_t nMask);
