// Status lines, notification texts, data masks and the device error groups.
#include "device/status_line.h"

#include <gtest/gtest.h>

// Each case parses one line into type and code, then checks the panel text FormatStatusLine builds
// from the type; an empty third field still parses, while two or four '#' fields are refused.
TEST(StatusLine, SplitsExactlyThreeFieldsAndFormatsByType)
{
    struct Case {
        const char *pszLine;
        bool bParsed;
        int nType, nCode;
        // Only compared when bParsed is true, so the refused rows leave it empty.
        const char *pszPanel;
    } cases[] = {
        {"0#35#scanning", true, 0, 35, "Progress:35,scanning\n"},
        {"1#2#motor ready", true, 1, 2, "Info::2,motor ready\n"},
        {"2#7#motor port", true, 2, 7, "Error:7,motor port\n"},
        {"3#1#low battery", true, 3, 1, "Warnning::1,low battery\n"},
        {"4#0#30,0,color depth", true, 4, 0, "Notify:30,0,color depth\n"},
        {"9#0#x", true, 9, 0, "UnkownInfo\n"},
        {"0#-100#aborted", true, 0, -100, "Progress:-100,aborted\n"},
        {"0#100#", true, 0, 100, "Progress:100,\n"},
        {"0#50", false, 0, 0, ""},
        {"0#50#a#b", false, 0, 0, ""}, // a '#' inside the text makes four fields
        {"", false, 0, 0, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pszLine);
        StatusLine t;
        ASSERT_EQ(ParseStatusLine(c.pszLine, t), c.bParsed);
        if (!c.bParsed)
            continue;
        EXPECT_EQ(t.nType, c.nType);
        EXPECT_EQ(t.nCode, c.nCode);
        EXPECT_EQ(FormatStatusLine(t), c.pszPanel);
    }
}

// A line is final only with type 0 and a code of exactly 100 or -100; type 2 with code 100 stays
// non-final.
TEST(StatusLine, OnlyProgressOfPlusOrMinusHundredIsFinal)
{
    EXPECT_TRUE(IsFinalProgress({0, 100, "Finished"}));
    EXPECT_TRUE(IsFinalProgress({0, -100, ""}));
    EXPECT_FALSE(IsFinalProgress({0, 99, ""}));
    EXPECT_FALSE(IsFinalProgress({2, 100, ""}));
}

// The rows fit one bit per kind word (color 0x01, depth 0x02, align 0x10, color2, depth2 and
// color3 together 0x2C), with bSingle false adding 0xC0 to color, so "color" gives 0xC1 and all
// six words 0xFF.
TEST(StatusLine, DataMaskFromKindWords)
{
    struct Case {
        const char *pszWords;
        bool bSingle;
        uint32_t nMask;
    } cases[] = {
        {"color", false, 0xC1},
        {"color", true, 0x01},
        {"depth align", false, 0x12},
        {"color2 depth2 color3", false, 0x2C},
        {"color  depth", true, 0x03},
        {"Color colour colors", false, 0}, // words match exactly
        {"", false, 0},
        {"color color2 depth depth2 align color3", false, 0xFF},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pszWords);
        EXPECT_EQ(DataMaskFromWords(c.pszWords, c.bSingle), c.nMask);
    }
}

TEST(StatusLine, NotificationNeedsThreeCommaFields)
{
    Notification t;
    int nFields = 0;
    // The mask comes from the third field as DataMaskFromWords reads it: color 0xC1 | depth 0x02 =
    // 0xC3, while h and v keep their signs.
    ASSERT_TRUE(ParseNotification("30,-40,color depth", false, t, nFields));
    EXPECT_EQ(t.h, 30);
    EXPECT_EQ(t.v, -40);
    EXPECT_EQ(t.nMask, 0xC3u);
    // Even when parsing is refused, nFields reports how many comma fields were found, here 2.
    EXPECT_FALSE(ParseNotification("30,0", false, t, nFields));
    EXPECT_EQ(nFields, 2);
}

TEST(StatusLine, ErrorNumbersMapToMaskBitsAndTheFirstGroupWins)
{
    // The expectations fit 1 << ((n - 1) mod 32): error 7 gives bit 6, 0x40, and error 0 wraps to
    // bit 31.
    EXPECT_EQ(ErrorMaskBit(1), 0x1u);
    EXPECT_EQ(ErrorMaskBit(7), 0x40u);
    EXPECT_EQ(ErrorMaskBit(33), 0x1u);       // modulo 32
    EXPECT_EQ(ErrorMaskBit(0), 0x80000000u); // stays a valid shift
    struct Case {
        uint32_t nMask;
        const char *pszBoxStart; // nullptr: no box
    } cases[] = {
        {0x40, " 扫描过程中检测到设备电机通讯端口故障"},
        {0x40 | 0x80000, " 扫描过程中检测到设备电机通讯端口故障"},
        {0x8, " 扫描过程相机或电机发生问题,扫描失败!"},
        {0x80000, " 外接单反/微单相机故障"},
        {0x1, nullptr},
        {0, nullptr},
    };
    // With both 0x40 and 0x80000 set, the 0x40 group's text is returned; a mask with no known
    // group gives neither box nor panel text.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.nMask);
        const char *psz = DeviceErrorBoxText(c.nMask);
        if (c.pszBoxStart == nullptr) {
            EXPECT_EQ(psz, nullptr);
            EXPECT_EQ(DeviceErrorPanelText(c.nMask), nullptr);
        } else {
            ASSERT_NE(psz, nullptr);
            // rfind from position 0 matches only at the start, so this checks that the box text
            // begins with the expected prefix.
            EXPECT_EQ(std::string(psz).rfind(c.pszBoxStart, 0), 0u);
            EXPECT_NE(DeviceErrorPanelText(c.nMask), nullptr);
        }
    }
}
