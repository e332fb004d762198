/*
 * Turns a scanner's sweep parameter string into a SweepPlan: a dynamic-depth frame count, exposure
 * and flip switches, motion steps read from the -m program, the device type from -C and its flags,
 * then the head positions reached by capturing steps and the image counts derived from them.
 * ParseSweepParam runs these steps in a fixed order over one plan; SweepParamTemplates supplies
 * ready-made parameter strings.
 */
#include "project/sweep_plan.h"

#include "app/ui_text.h"
#include "project/fixed_text.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string_view>

namespace
{

// Decimal integer as atoi reads it (blanks, sign, digits), but saturating
// instead of overflowing.
int64_t ReadNumber(std::string_view sv)
{
    // Example: "  -12abc" yields -12; digits stop at the first non-digit, and the magnitude stops
    // growing at 2^40 so long digit runs cannot overflow.
    size_t i = 0;
    while (i < sv.size() &&
           (sv[i] == ' ' || sv[i] == '\t' || sv[i] == '\n' || sv[i] == '\r' || sv[i] == '\v' || sv[i] == '\f'))
        ++i;
    bool bNegative = false;
    if (i < sv.size() && (sv[i] == '+' || sv[i] == '-'))
        bNegative = sv[i++] == '-';
    int64_t nValue = 0;
    for (; i < sv.size() && sv[i] >= '0' && sv[i] <= '9'; ++i)
        nValue = std::min<int64_t>(nValue * 10 + (sv[i] - '0'), INT64_C(1) << 40);
    return bNegative ? -nValue : nValue;
}

int32_t ReadAmount(std::string_view sv)
{
    return static_cast<int32_t>(std::clamp<int64_t>(ReadNumber(sv), -SWEEP_MAX_AMOUNT, SWEEP_MAX_AMOUNT));
}

int64_t ReadRepeat(std::string_view sv)
{
    // Clamping to 0 means "x" with no digits or "x-3" gives zero repeats, and the step is not
    // added at all.
    return std::clamp<int64_t>(ReadNumber(sv), 0, SWEEP_MAX_STEPS);
}

std::string_view After(std::string_view sv, size_t nPos)
{
    // Empty when nPos is npos or the last character, so readers get 0 instead of reading past the
    // end.
    return nPos == std::string_view::npos || nPos >= sv.size() ? std::string_view() : sv.substr(nPos + 1);
}

void CountDynamicDepthFrames(const std::string &strParam, SweepPlan &tPlan)
{
    size_t nLast = std::string::npos;
    // Only a "-D" followed by a digit counts and the last such one wins; "-DXCOM2" is skipped.
    for (size_t nPos = strParam.find("-D"); nPos != std::string::npos; nPos = strParam.find("-D", nPos + 1)) {
        if (nPos + 2 < strParam.size() && strParam[nPos + 2] >= '0' && strParam[nPos + 2] <= '9')
            nLast = nPos;
    }
    if (nLast == std::string::npos)
        return;
    // The comma is searched anywhere after that -D, not only within its option; "-D30,0,4850,1"
    // reads 30 and stores 32, and with no comma after it the count is 1000.
    if (strParam.find(',', nLast) == std::string::npos) {
        tPlan.nCountOfDynamicDepthFrame = 1000;
        return;
    }
    int64_t nCount = ReadNumber(std::string_view(strParam).substr(nLast + 2)) + 2;
    tPlan.nCountOfDynamicDepthFrame = static_cast<int32_t>(std::min<int64_t>(nCount, INT32_MAX));
}

// nForm picks the token's shape: 0 a single amount, 1 an amount with an optional xN repeat, 2
// amounts a_b with optional xN, 3 amounts a_b_c with no repeat.
struct TokenRule {
    const char *pszLetters;
    int32_t nKind;
    bool bCapture;
    bool bAbsolute;
    int nForm;
};

// First matching row wins, so longer prefixes come first.
constexpr TokenRule s_aTokenRules[] = {
    {"hvvc", SWEEP_STEP_HVV, true, false, 3}, {"hvv", SWEEP_STEP_HVV, false, false, 3},
    {"hvc", SWEEP_STEP_HV, true, false, 2},   {"hv", SWEEP_STEP_HV, false, false, 2},
    {"vc", SWEEP_STEP_V, true, false, 1},     {"hc", SWEEP_STEP_H, true, false, 1},
    {"Vc", SWEEP_STEP_V, true, true, 0},      {"v", SWEEP_STEP_V, false, false, 1},
    {"h", SWEEP_STEP_H, false, false, 1},     {"V", SWEEP_STEP_V, false, true, 0},
};

// Reads the numbers of a token by its form; false when the token must be ignored.
bool ReadTokenNumbers(std::string_view svToken, size_t nLetters, int nForm, SweepStep &tStep, int64_t &nRepeat)
{
    std::string_view svNumbers = svToken.substr(nLetters);
    nRepeat = 1;
    if (nForm == 0) {
        tStep.a = ReadAmount(svNumbers);
    } else if (nForm == 1) {
        // The x is searched in the whole token, so "hc60x5" gives a = 60 and five repeats.
        size_t nX = svToken.find('x');
        tStep.a = ReadAmount(svNumbers);
        if (nX != std::string_view::npos)
            nRepeat = ReadRepeat(After(svToken, nX));
    } else {
        // Forms 2 and 3 need an underscore; a token such as "hv30" without one is dropped.
        size_t nUnderscore = svToken.find('_');
        if (nUnderscore == std::string_view::npos)
            return false;
        tStep.a = ReadAmount(svNumbers);
        std::string_view svRest = After(svToken, nUnderscore);
        if (nForm == 2) {
            // ReadAmount stops at the underscore or x, so "hv10_20x2" gives a = 10, b = 20 and two
            // repeats.
            tStep.b = ReadAmount(svRest);
            size_t nX = svToken.find('x');
            if (nX != std::string_view::npos)
                nRepeat = ReadRepeat(After(svToken, nX));
        } else {
            size_t nSecond = svRest.find('_');
            if (nSecond == std::string_view::npos)
                return false;
            tStep.b = ReadAmount(svRest);
            tStep.c = ReadAmount(After(svRest, nSecond));
        }
    }
    return true;
}

void ReadToken(std::string_view svToken, SweepPlan &tPlan, FILE *pKeyOut)
{
    for (const TokenRule &tRule : s_aTokenRules) {
        size_t nLetters = strlen(tRule.pszLetters);
        // Tokens matching no row, such as "s1000" in the test template, are dropped without a KEY
        // line.
        if (svToken.substr(0, nLetters) != tRule.pszLetters)
            continue;
        SweepStep tStep;
        tStep.nKind = tRule.nKind;
        tStep.bCapture = tRule.bCapture;
        tStep.bAbsolute = tRule.bAbsolute;
        int64_t nRepeat = 1;
        if (!ReadTokenNumbers(svToken, nLetters, tRule.nForm, tStep, nRepeat))
            return;
        if (pKeyOut != nullptr)
            fprintf(pKeyOut, "KEY : %.*s %d %d %d %d %d %d\n", static_cast<int>(svToken.size()), svToken.data(),
                    tStep.a, tStep.b, tStep.c, tStep.nKind, tStep.bCapture ? 1 : 0, tStep.bAbsolute ? 1 : 0);
        // Repeats stop once the plan holds SWEEP_MAX_STEPS steps in total, across all tokens.
        for (int64_t i = 0; i < nRepeat && tPlan.vMotion.size() < SWEEP_MAX_STEPS; ++i)
            tPlan.vMotion.push_back(tStep);
        return;
    }
}

void ReadMotionProgram(const std::string &strParam, SweepPlan &tPlan, FILE *pKeyOut)
{
    // Only the first "-m" starts the program, and its last token runs to the end of the string, so
    // options written after the program become part of that token.
    size_t nStart = strParam.find("-m");
    if (nStart == std::string::npos)
        return;
    std::string_view svRest = std::string_view(strParam).substr(nStart + 2);
    while (true) {
        size_t nComma = svRest.find(',');
        ReadToken(svRest.substr(0, nComma), tPlan, pKeyOut);
        if (nComma == std::string_view::npos)
            break;
        svRest.remove_prefix(nComma + 1);
    }
}

void ReadDeviceType(const std::string &strParam, SweepPlan &tPlan)
{
    // The leading space means a -C at the very start of the string is not found.
    size_t nStart = strParam.find(" -C");
    if (nStart == std::string::npos)
        return;
    nStart += 3;
    // A name with neither ':' nor ' ' after it runs to the end of the text.
    size_t nEnd = strParam.find_first_of(": ", nStart);
    std::string strType = strParam.substr(nStart, nEnd == std::string::npos ? std::string::npos : nEnd - nStart);
    CopyFixedText(tPlan.szDeviceType, strType);
}

struct DeviceFlags {
    const char *pszType;
    bool bThreeLevel;
    bool bSecondCamera;
    bool bAmba;
};

constexpr DeviceFlags s_aDeviceFlags[] = {
    {"xtion3", true, false, false},    {"xtion3sonyex", true, true, false}, {"xtion3canonex", true, true, false},
    {"obicpro3", true, false, false},  {"obicpro3amba", true, false, true}, {"obicfhd3", true, false, false},
    {"xtion3amba", true, false, true}, {"xtion3sony", true, false, true},   {"imi3", true, false, false},
};

void SetDeviceFlags(SweepPlan &tPlan)
{
    // An unlisted device type leaves the three flags at the plan's initial values.
    for (const DeviceFlags &tFlags : s_aDeviceFlags) {
        if (strcmp(tPlan.szDeviceType, tFlags.pszType) == 0) {
            tPlan.bThreeLevel = tFlags.bThreeLevel;
            tPlan.bSecondCamera = tFlags.bSecondCamera;
            tPlan.bAmba = tFlags.bAmba;
            return;
        }
    }
}

void RunMotionProgram(SweepPlan &tPlan)
{
    int32_t H = 0;
    int32_t V = 0;
    for (const SweepStep &tStep : tPlan.vMotion) {
        if (tStep.nKind == SWEEP_STEP_H) {
            H += tStep.a;
        } else if (tStep.nKind == SWEEP_STEP_V) {
            // Absolute V steps set the tilt outright, others add to it; an HVV step adds both b
            // and c to V.
            V = tStep.bAbsolute ? tStep.a : V + tStep.a;
        } else if (tStep.nKind == SWEEP_STEP_HV) {
            H += tStep.a;
            V += tStep.b;
        } else {
            H += tStep.a;
            V += tStep.b + tStep.c;
        }
        if (!tStep.bCapture)
            continue;
        // Example: H = 420 gives 60, while H = -60 stays -60, a different heading value from 300.
        int32_t h = H % 360; // C++ division truncates: the sign of H is kept
        tPlan.setPositions.insert({V, h});
        if (tPlan.bThreeLevel) {
            tPlan.setPositions.insert({V + 40, h});
            tPlan.setPositions.insert({V - 40, h});
        }
    }
}

void ComputeCounts(SweepPlan &tPlan)
{
    const int32_t N = static_cast<int32_t>(tPlan.setPositions.size());
    // On three-level devices N / 3 counts headings, taking each capture to have added three
    // positions.
    tPlan.nCountOfHSweep = tPlan.bThreeLevel ? N / 3 : N;
    tPlan.nCountOfPosition = N;
    tPlan.nCountOfSecondCameraImage = tPlan.bSecondCamera ? tPlan.nCountOfHSweep : 0;
    // Canon template: captures at H 0, 60, ..., 300 on a three-level device give N = 18, six
    // sweeps, six second-camera images, 18 colour images since -B is set, and 108 images since
    // -D30 gave a nonzero frame count.
    tPlan.nCountOfColorImage = tPlan.bSingleExposure ? N : 3 * N;
    if (tPlan.bThreeLevel && tPlan.bAmba)
        tPlan.nCountOfColorImage /= 3;
    tPlan.nCountOfImage = tPlan.nCountOfDynamicDepthFrame != 0 ? 6 * N : 5 * N;
}

} // namespace

SweepPlan ParseSweepParam(const std::string &strParam, FILE *pKeyOut)
{
    SweepPlan tPlan;
    CountDynamicDepthFrames(strParam, tPlan);
    // Plain substring tests: a "-B" or "-y" anywhere, even inside another option, sets the switch.
    tPlan.bSingleExposure = strParam.find("-B") != std::string::npos;
    tPlan.bYFlag = strParam.find("-y") != std::string::npos;
    ReadMotionProgram(strParam, tPlan, pKeyOut);
    ReadDeviceType(strParam, tPlan);
    // Order matters: the device flags must be set before RunMotionProgram adds three-level
    // positions, and ComputeCounts reads every earlier result.
    SetDeviceFlags(tPlan);
    RunMotionProgram(tPlan);
    ComputeCounts(tPlan);
    return tPlan;
}

const std::vector<SweepParamTemplate> &SweepParamTemplates()
{
    static const std::vector<SweepParamTemplate> s_vTemplates = [] {
        const std::string strCommon = " -D30,0,4850,1 -DXCOM2 -M1 -B -y -d1,1 -A -w0.93,0.96,0.93,0.96,0.93,0.96 "
                                      "-f30,1280,1024 -fd30,320,240 -e80,20,180 -P1 -r -H24000,300,500,50000 "
                                      "-V4800,80,50,45000 -mhc0,hc60x5,h60 HV6x3";
        std::string strTest = "-chauto,none -Cxtion3:$2,$0,$1 -DXCOM2 -M1 -B -d1,1 -A "
                              "-w0.93,0.96,0.93,0.96,0.93,0.96 -f30,1280,1024 -fd30,320,240 -e80,20,180 -P1 -r "
                              "-H24000,300,500,50000 -V4800,80,50,45000 -m";
        // 24 groups of a capture, a 15-unit turn and an ignored s token, then a closing capture;
        // that last capture lands at H = 360, which RunMotionProgram folds to heading 0.
        for (int i = 0; i < 24; ++i)
            strTest += "hc0,h15,s1000,";
        strTest += "hc0";
        return std::vector<SweepParamTemplate>{
            {QT_TRANSLATE_NOOP("SweepPlan", "default:设备内参"), SWEEP_PARAM_DEFAULT},
            {"Canon6D Mark II", "-chauto,none -Cxtion3canonex:$2,$0,$1,1@0@0@1@0@0" + strCommon},
            {"Sony Alpha 6000", "-chauto,none -Cxtion3sonyex:$2,$0,$1,7@0@0@1@0@1000" + strCommon},
            {"test3x24", strTest},
        };
    }();
    return s_vTemplates;
}
