// Scan parameter parser: the dialog templates, the configuration default and
// the rules that decide what a scan produces.
#include "project/sweep_plan.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

namespace
{

// Each field holds the expected parse output for one parameter string; the column order is given
// in the comment inside ParseCases.
struct ParseCase {
    const char *pszName;
    std::string strParam;
    const char *pszDeviceType;
    bool bThreeLevel, bSecondCamera, bAmba, bSingleExposure, bYFlag;
    int32_t nDynamicDepth, nHSweep, nPositions, nColor, nSecondCamera, nImages;
};

// A missing label records a failure and returns an empty string, so the remaining cases still run.
std::string TemplateParam(const std::string &strLabel)
{
    for (const SweepParamTemplate &t : SweepParamTemplates()) {
        if (t.strLabel == strLabel)
            return t.strParam;
    }
    ADD_FAILURE() << "no template " << strLabel;
    return {};
}

// The lower-case -c gives no device type, as in lower_case_c_is_not_type. None of the motion
// tokens carries the c that marks a capture, so every count is 0.
const char *CONFIG_DEFAULT =
    "-cauto -d1 -f1 -r -H10986,50,200,40000 -V40710,20,50,55000 -mv40,h0,h30x11,v-40,h0,h30x11,v-40,h0,h30x11";

std::vector<ParseCase> ParseCases()
{
    // The rows show that the device type is cut to 31 bytes and never mid-character. They also
    // show that a huge repeat is bounded at 360 positions, and that the last -D, or a -D without a
    // digit, decides the dynamic depth count.
    return {
        // name, param, type, 3lvl, cam2, amba, -B, -y, ddf, hsweep, pos, colour, cam2 images, images
        {"canon", TemplateParam("Canon6D Mark II"), "xtion3canonex", true, true, false, true, true, 32, 6, 18, 18, 6,
         108},
        {"sony", TemplateParam("Sony Alpha 6000"), "xtion3sonyex", true, true, false, true, true, 32, 6, 18, 18, 6,
         108},
        {"test3x24", TemplateParam("test3x24"), "xtion3", true, false, false, true, false, 0, 24, 72, 72, 0, 360},
        {"config_default", CONFIG_DEFAULT, "unknown", false, false, false, false, false, 0, 0, 0, 0, 0, 0},
        {"no_motion_program", "-B -D7,1 -Cxtion3:x", "xtion3", true, false, false, true, false, 9, 0, 0, 0, 0, 0},
        {"depth_digits_at_end", "-mhc0 -D12", "unknown", false, false, false, false, false, 1000, 1, 1, 3, 0, 6},
        {"last_depth_decides", "-D5,1 -D9", "unknown", false, false, false, false, false, 1000, 0, 0, 0, 0, 0},
        {"comma_anywhere_after", "-D9 -mhc0,hc1", "unknown", false, false, false, false, false, 11, 2, 2, 6, 0, 12},
        {"depth_without_digit", "-DXCOM2,1", "unknown", false, false, false, false, false, 0, 0, 0, 0, 0, 0},
        {"amba_three_level_colour", " -Cxtion3amba:1 -mhc0,hc90", "xtion3amba", true, false, true, false, false, 0, 2,
         6, 6, 0, 30},
        {"xtion3sony_is_amba", " -Cxtion3sony -mhc0", "xtion3sony", true, false, true, false, false, 0, 1, 3, 3, 0, 15},
        {"xtion_has_no_flags", " -Cxtion: -mhc0", "xtion", false, false, false, false, false, 0, 1, 1, 3, 0, 5},
        {"empty_device_type", " -C:xtion3 -mhc0", "", false, false, false, false, false, 0, 1, 1, 3, 0, 5},
        {"lower_case_c_is_not_type", "-cxtion3: -mhc0", "unknown", false, false, false, false, false, 0, 1, 1, 3, 0, 5},
        {"type_runs_to_end", "-mhc0 -Cimi3", "imi3", true, false, false, false, false, 0, 1, 3, 9, 0, 15},
        {"type_cut_to_31", " -Cabcdefghijklmnopqrstuvwxyz0123456789:", "abcdefghijklmnopqrstuvwxyz01234", false, false,
         false, false, false, 0, 0, 0, 0, 0, 0},
        // 20 two-byte characters: 15 fit in 31 bytes, and no lone lead byte is left.
        {"type_cut_on_a_character", "x -Céééééééééééééééééééé:1 -mhc0", "ééééééééééééééé", false, false, false, false,
         false, 0, 1, 1, 3, 0, 5},
        {"levels_overlap", " -Cobicpro3: -mhc0,vc40", "obicpro3", true, false, false, false, false, 0, 1, 4, 12, 0, 20},
        {"hostile_repeat_is_bounded", "-mhc1x99999999999999", "unknown", false, false, false, false, false, 0, 360, 360,
         1080, 0, 1800},
    };
}

// gtest prints the case name on failure instead of dumping the struct's bytes.
void PrintTo(const ParseCase &c, std::ostream *pOs)
{
    *pOs << c.pszName;
}

class SweepPlanCounts : public testing::TestWithParam<ParseCase>
{
};

TEST_P(SweepPlanCounts, FlagsAndCounts)
{
    const ParseCase &c = GetParam();
    // A null file means no key lines are written; KeyLines passes a real file to capture them.
    SweepPlan t = ParseSweepParam(c.strParam, nullptr);
    EXPECT_STREQ(t.szDeviceType, c.pszDeviceType);
    EXPECT_EQ(t.bThreeLevel, c.bThreeLevel);
    EXPECT_EQ(t.bSecondCamera, c.bSecondCamera);
    EXPECT_EQ(t.bAmba, c.bAmba);
    EXPECT_EQ(t.bSingleExposure, c.bSingleExposure);
    EXPECT_EQ(t.bYFlag, c.bYFlag);
    EXPECT_EQ(t.nCountOfDynamicDepthFrame, c.nDynamicDepth);
    EXPECT_EQ(t.nCountOfHSweep, c.nHSweep);
    EXPECT_EQ(t.nCountOfPosition, c.nPositions);
    // The stored position count must equal the set's size, so repeated positions are counted once.
    EXPECT_EQ(static_cast<int32_t>(t.setPositions.size()), c.nPositions);
    EXPECT_EQ(t.nCountOfColorImage, c.nColor);
    EXPECT_EQ(t.nCountOfSecondCameraImage, c.nSecondCamera);
    EXPECT_EQ(t.nCountOfImage, c.nImages);
}

// The name generator uses pszName, so each name must be unique and made only of letters, digits
// and underscores, as gtest requires.
INSTANTIATE_TEST_SUITE_P(Cases, SweepPlanCounts, testing::ValuesIn(ParseCases()),
                         [](const testing::TestParamInfo<ParseCase> &i) { return std::string(i.param.pszName); });

struct PositionCase {
    const char *pszName;
    const char *pszParam;
    ImagePositionSet setExpected; // (v, h)
};

void PrintTo(const PositionCase &c, std::ostream *pOs)
{
    *pOs << c.pszParam;
}

class SweepPlanPositions : public testing::TestWithParam<PositionCase>
{
};

TEST_P(SweepPlanPositions, ImagePositionSet)
{
    SweepPlan t = ParseSweepParam(GetParam().pszParam, nullptr);
    EXPECT_EQ(t.setPositions, GetParam().setExpected);
}

// hv_moves_both adds 30 to h and -20 to v twice, giving (-20,30) and (-40,60).
// absolute_v_then_relative sets v to -40, adds 40 to reach 0, then sets 7. inside_one_turn takes
// 359 - 718 = -359. amount_limited caps 9000 at 8191, which leaves 271 after full turns. hvvc10_20
// has one underscore and is dropped. The leading space makes " hc5" unrecognised, so hc6 captures
// at 6.
INSTANTIATE_TEST_SUITE_P(
    Cases, SweepPlanPositions,
    testing::Values(PositionCase{"canon_six_h_three_levels",
                                 "-Cx -Cxtion3canonex: -mhc0,hc60x5,h60 HV6x3",
                                 {{-40, 0},
                                  {-40, 60},
                                  {-40, 120},
                                  {-40, 180},
                                  {-40, 240},
                                  {-40, 300},
                                  {0, 0},
                                  {0, 60},
                                  {0, 120},
                                  {0, 180},
                                  {0, 240},
                                  {0, 300},
                                  {40, 0},
                                  {40, 60},
                                  {40, 120},
                                  {40, 180},
                                  {40, 240},
                                  {40, 300}}},
                    PositionCase{"hv_moves_both", "-mhvc30_-20x2", {{-20, 30}, {-40, 60}}},
                    PositionCase{"hv_without_underscore_ignored", "-mhvc30,hc5", {{0, 5}}},
                    PositionCase{"hvv_needs_two_underscores", "-mhvvc10_20,hvvc1_2_3", {{5, 1}}},
                    PositionCase{"absolute_v_then_relative", "-mv25,Vc-40,vc40,V7,hc0", {{-40, 0}, {0, 0}, {7, 0}}},
                    PositionCase{"negative_total_keeps_sign", "-mh-390,hc0", {{0, -30}}},
                    PositionCase{"full_turns_record_zero", "-mh720,hc0,h-1080,hc0", {{0, 0}}},
                    PositionCase{"inside_one_turn_unchanged", "-mhc359,h-718,hc0", {{0, 359}, {0, -359}}},
                    PositionCase{
                        "amount_limited_to_13_bits", "-mhc9000,Vc-99999", {{0, 8191 % 360}, {-8191, 8191 % 360}}},
                    PositionCase{"zero_repeat_adds_nothing", "-mhc10x0,hc20x-3,vc5", {{5, 0}}},
                    PositionCase{"unknown_tokens_ignored", "-ms1000,,Xc1, hc5,hc6", {{0, 6}}},
                    PositionCase{"only_first_m_starts_program", "-mhc1 -mhc2", {{0, 1}}}),
    [](const testing::TestParamInfo<PositionCase> &i) { return std::string(i.param.pszName); });

TEST(SweepPlanMotion, StepsCarryTheirFields)
{
    // The "x2" repeat expands into two identical steps, while the HVV step stays a single entry
    // and the last step is absolute.
    SweepPlan t = ParseSweepParam("-mhv30_-20x2,hvvc1_2_3x9,Vc-40", nullptr);
    ASSERT_EQ(t.vMotion.size(), 4u);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(t.vMotion[i].a, 30);
        EXPECT_EQ(t.vMotion[i].b, -20);
        EXPECT_EQ(t.vMotion[i].nKind, SWEEP_STEP_HV);
        EXPECT_FALSE(t.vMotion[i].bCapture);
    }
    // form 3 reads no repeat, so "x9" counts once
    EXPECT_EQ(t.vMotion[2].c, 3);
    EXPECT_EQ(t.vMotion[2].nKind, SWEEP_STEP_HVV);
    EXPECT_TRUE(t.vMotion[2].bCapture);
    EXPECT_TRUE(t.vMotion[3].bAbsolute);
    EXPECT_EQ(t.vMotion[3].a, -40);
}

std::string KeyLines(const std::string &strParam)
{
    // ParseSweepParam writes its key lines into a temporary file, and rewind moves back to the
    // start so they can be read back before the file is closed.
    FILE *pFile = tmpfile();
    ParseSweepParam(strParam, pFile);
    std::string strOut;
    rewind(pFile);
    for (int ch; (ch = fgetc(pFile)) != EOF;)
        strOut += static_cast<char>(ch);
    fclose(pFile);
    return strOut;
}

TEST(SweepPlanKeyLines, OneLinePerRecognisedToken)
{
    // One line is written per recognised token and holds the token's text and then its numeric
    // fields; "hc60x5" yields one line, not five. s1000 and the underscore-less hv30 write
    // nothing, and a string without -m writes no lines.
    EXPECT_EQ(KeyLines("-mhc60x5,s1000,hv30,h60 HV6x3"), "KEY : hc60x5 60 0 0 0 1 0\n"
                                                         "KEY : h60 HV6x3 60 0 0 0 0 0\n");
    EXPECT_EQ(KeyLines("-mhvvc1_-2_3,Vc-40"), "KEY : hvvc1_-2_3 1 -2 3 3 1 0\n"
                                              "KEY : Vc-40 -40 0 0 1 1 1\n");
    EXPECT_EQ(KeyLines("-B -D1,2"), "");
}

TEST(SweepPlanTemplates, DialogOffersDefaultFirst)
{
    // The dialog offers exactly four templates, with the "default" entry first.
    const std::vector<SweepParamTemplate> &v = SweepParamTemplates();
    ASSERT_EQ(v.size(), 4u);
    EXPECT_EQ(v[0].strLabel, "default:设备内参");
    EXPECT_EQ(v[0].strParam, "default");
    EXPECT_EQ(v[1].strLabel, "Canon6D Mark II");
    EXPECT_EQ(v[2].strLabel, "Sony Alpha 6000");
    EXPECT_EQ(v[3].strLabel, "test3x24");
    // the Canon and Sony strings differ only in the device part
    EXPECT_EQ(v[1].strParam.substr(v[1].strParam.find(" -D30")), v[2].strParam.substr(v[2].strParam.find(" -D30")));
}

} // namespace
