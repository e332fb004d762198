// The simulator's command line: options, fault specs, node path, and the
// SFTP account's path rules.
#include "devsim_options.h"
#include "node_path.h"
#include "status_log.h"
#include "virtual_root.h"

#include <gtest/gtest.h>

namespace
{

// Prepends the program name as argv[0], since ParseDevsimOptions reads a full command line. The
// pointers point into the by-value vArgs, which lives until the call returns. 0 means accepted and
// -1 refused, as the tests below check.
int Parse(std::vector<std::string> vArgs, DevsimOptions &tOptions, std::string &strError)
{
    vArgs.insert(vArgs.begin(), "vesk-devsim");
    std::vector<char *> vArgv;
    for (std::string &s : vArgs)
        vArgv.push_back(s.data());
    return ParseDevsimOptions(static_cast<int>(vArgv.size()), vArgv.data(), tOptions, strError);
}

TEST(DevsimOptions, ReadsValuesInBothForms)
{
    DevsimOptions o;
    std::string strError;
    // Values are given both as separate arguments and in --name=value form. Faults accumulate:
    // error:7@30 lands in vErrors while start-refuse sets a flag.
    ASSERT_EQ(
        Parse({"--root", "/r", "--scan-port=5000", "--image-size", "64x48", "--depth-size=32x24", "--scan-seconds",
               "2.5", "--fault", "error:7@30", "--fault=start-refuse", "--color3", "--sftp-nodelay"},
              o, strError),
        0)
        << strError;
    EXPECT_EQ(o.strRoot, "/r");
    EXPECT_EQ(o.nScanPort, 5000);
    EXPECT_EQ(o.nColorWidth, 64);
    EXPECT_EQ(o.nDepthHeight, 24);
    EXPECT_DOUBLE_EQ(o.dScanSeconds, 2.5);
    ASSERT_EQ(o.tFaults.vErrors.size(), 1u);
    EXPECT_EQ(o.tFaults.vErrors[0].nErrorNo, 7);
    EXPECT_TRUE(o.tFaults.bRefuseStart);
    EXPECT_TRUE(o.bColor3);
    EXPECT_TRUE(o.bSftpNoDelay);
    // Options not given keep their defaults: the default device parameter, no sensor effects, no
    // clutter and no mirror.
    EXPECT_EQ(o.strDevParam, DefaultDevParam());
    EXPECT_FALSE(o.tEffects.SensorEffects());
    EXPECT_EQ(o.tEffects.nClutter, 0);
    EXPECT_TRUE(o.tEffects.strMirror.empty());

    DevsimOptions e;
    // The scene-effect options are parsed into tEffects, with the seed 42 compared as unsigned.
    ASSERT_EQ(Parse({"--root", "/r", "--depth-noise", "0.02", "--depth-outliers=0.1", "--clutter", "8", "--mirror",
                     "hall-west", "--seed", "42"},
                    e, strError),
              0)
        << strError;
    EXPECT_DOUBLE_EQ(e.tEffects.dNoise, 0.02);
    EXPECT_DOUBLE_EQ(e.tEffects.dOutliers, 0.1);
    EXPECT_EQ(e.tEffects.nClutter, 8);
    EXPECT_EQ(e.tEffects.strMirror, "hall-west");
    EXPECT_EQ(e.tEffects.nSeed, 42u);
}

TEST(DevsimOptions, RefusesBadCommandLines)
{
    // Each command line must be refused with -1 and a non-empty error. The cases cover a missing
    // root, out-of-range ports, malformed or too-small image sizes, a negative duration, unknown
    // options and faults, and zero dynamic frames. They also cover out-of-range noise and outlier
    // rates, non-numeric clutter, a mirror name it rejects, a negative seed and a missing value.
    const std::vector<std::vector<std::string>> vCases = {
        {},                                    // no --root
        {"--root", "/r", "--scan-port", "-1"}, // 0 is "any free port"
        {"--root", "/r", "--scan-port", "70000"},
        {"--root", "/r", "--image-size", "64"},
        {"--root", "/r", "--image-size", "64x48x2"},
        {"--root", "/r", "--image-size", "4x4"},
        {"--root", "/r", "--scan-seconds", "-1"},
        {"--root", "/r", "--bogus"},
        {"--root", "/r", "--fault", "explode"},
        {"--root", "/r", "--max-dynamic-frames", "0"},
        {"--root", "/r", "--depth-noise", "-0.1"},
        {"--root", "/r", "--depth-outliers", "1.5"},
        {"--root", "/r", "--clutter", "x"},
        {"--root", "/r", "--mirror", "living-up"},
        {"--root", "/r", "--seed", "-3"},
        {"--root"}, // value missing
    };
    for (const auto &vArgs : vCases) {
        DevsimOptions o;
        std::string strError;
        EXPECT_EQ(Parse(vArgs, o, strError), -1) << ::testing::PrintToString(vArgs);
        EXPECT_FALSE(strError.empty());
    }
}

TEST(DevsimOptions, HelpNamesEveryOption)
{
    std::string strHelp = DevsimHelpText();
    // Each option name must appear preceded by two spaces, and each fault kind's prefix must
    // appear somewhere in the help.
    for (const std::string &strName : DevsimOptionNames())
        EXPECT_NE(strHelp.find("  " + strName), std::string::npos) << strName;
    for (const char *pszFault : {"error:", "abort@", "no-finished", "status-hold@", "status-refuse@", "start-refuse",
                                 "sftp-drop:", "missing:", "wrong-size:", "late:", "slow:", "upgrade-refuse"})
        EXPECT_NE(strHelp.find(pszFault), std::string::npos) << pszFault;
}

TEST(DevsimFaultSpec, ReadsEachKind)
{
    FaultPlan p;
    std::string e;
    // All the specs accumulate into one FaultPlan, and the checks after the loop read the combined
    // result.
    for (const char *psz :
         {"error:21@50", "abort@70", "no-finished", "status-hold@10:2.5", "status-refuse@20",
          "sftp-drop:color/h0_v0_color.jpg@1000", "missing:h0_v0_align.jpg", "wrong-size:h60_v0_color.jpg",
          "late:depth/h0_v0_depth_0.png:4", "slow:250", "upgrade-refuse", "start-refuse"})
        ASSERT_TRUE(ParseFault(psz, p, e)) << psz << ": " << e;
    EXPECT_EQ(p.vErrors[0].nErrorNo, 21);
    EXPECT_EQ(p.vErrors[0].nPercent, 50);
    EXPECT_EQ(p.nAbortPercent, 70);
    EXPECT_TRUE(p.bNoFinished);
    EXPECT_EQ(p.nHoldPercent, 10);
    EXPECT_DOUBLE_EQ(p.dHoldSeconds, 2.5);
    EXPECT_EQ(p.nRefusePercent, 20);
    // status-refuse@20 gives no seconds, so dRefuseSeconds stays 0, while status-hold@10:2.5 sets
    // both percent and seconds.
    EXPECT_DOUBLE_EQ(p.dRefuseSeconds, 0);
    EXPECT_EQ(p.strDropName, "color/h0_v0_color.jpg");
    EXPECT_EQ(p.nDropBytes, 1000);
    EXPECT_DOUBLE_EQ(p.mapLate["depth/h0_v0_depth_0.png"], 4);
    EXPECT_EQ(p.nSlowMs, 250);
    EXPECT_TRUE(p.bRefuseUpgrade && p.bRefuseStart);
    // A fault name with a folder matches only in that folder; a bare file name matches in any
    // folder.
    EXPECT_TRUE(FaultNamesFile("color/h0_v0_color.jpg", "color", "h0_v0_color.jpg"));
    EXPECT_FALSE(FaultNamesFile("color/h0_v0_color.jpg", "color2", "h0_v0_color.jpg"));
    EXPECT_TRUE(FaultNamesFile("h0_v0_color.jpg", "color2", "h0_v0_color.jpg"));
}

TEST(DevsimFaultSpec, RefusesMalformedSpecs)
{
    // Each spec here must fail with an explanation. The cases include error number 0, percent 100,
    // missing or extra fields, text trailing a kind name and the empty string.
    for (const char *psz : {"error:7", "error:x@5", "error:0@5", "error:7@100", "abort@", "abort@50:3",
                            "no-finished-now", "status-hold@x", "status-hold@10:-1", "sftp-drop:", "sftp-drop:a@0",
                            "missing:", "late:a:x", "slow:0", "slow:abc", "upgrade-refuse!", ""}) {
        FaultPlan p;
        std::string e;
        EXPECT_FALSE(ParseFault(psz, p, e)) << psz;
        EXPECT_FALSE(e.empty()) << psz;
    }
}

TEST(DevsimNodePath, ParsesPosesAndWrapsNodes)
{
    std::vector<NodePose> v;
    std::string e;
    // A trailing semicolon is allowed, and each stop is x,y with an optional yaw that defaults to
    // 0. PoseForNode counts nodes from 1 and wraps past the last stop.
    ASSERT_TRUE(ParseNodePath("1,2;3.5,4,90;", v, e)) << e;
    ASSERT_EQ(v.size(), 2u);
    EXPECT_DOUBLE_EQ(v[1].x, 3.5);
    EXPECT_DOUBLE_EQ(v[1].dYawDeg, 90);
    EXPECT_DOUBLE_EQ(v[0].dYawDeg, 0);
    EXPECT_DOUBLE_EQ(PoseForNode(v, 1).x, 1);
    EXPECT_DOUBLE_EQ(PoseForNode(v, 2).x, 3.5);
    EXPECT_DOUBLE_EQ(PoseForNode(v, 3).x, 1) << "node 3 of a two-stop path wraps to the first";
    for (const char *psz : {"", ";", "1", "1,2,3,4", "a,b", "1,2,x"})
        EXPECT_FALSE(ParseNodePath(psz, v, e)) << psz;
}

TEST(DevsimVirtualRoot, KeepsClientPathsInsideTheRoot)
{
    // Normalize collapses repeated slashes, dots and .. without climbing above the root. Of these
    // cases, only paths strictly inside /upgrade are writable, and each RealPath starts with the
    // real root.
    const struct {
        const char *pszClient, *pszVirtual;
        bool bWritable;
    } vCases[] = {
        {".", "/", false},
        {"", "/", false},
        {"/project/g/input", "/project/g/input", false},
        {"project//g/./input/", "/project/g/input", false},
        {"../../etc/passwd", "/etc/passwd", false},
        {"/upgrade/../project/x", "/project/x", false},
        {"/upgrade", "/upgrade", false},
        {"upgrade/abc.gpg", "/upgrade/abc.gpg", true},
        {"/upgrade/../../upgrade/a", "/upgrade/a", true},
    };
    CVirtualRoot tRoot("/srv/dev/home");
    for (const auto &c : vCases) {
        EXPECT_EQ(CVirtualRoot::Normalize(c.pszClient), c.pszVirtual) << c.pszClient;
        EXPECT_EQ(CVirtualRoot::Writable(c.pszClient), c.bWritable) << c.pszClient;
        std::string strReal = tRoot.RealPath(c.pszClient);
        EXPECT_EQ(strReal.rfind("/srv/dev/home", 0), 0u) << strReal;
    }
}

TEST(DevsimStatusLog, ReadsLinesAfterAnOffset)
{
    // Append stores code, percent and text as one code#percent#text line. From returns the lines
    // at and after a zero-based offset and sets nNew to the total line count.
    CStatusLog tLog;
    tLog.Append(1, 0, "started");
    tLog.Append(4, 0, "0,0,color depth");
    tLog.Append(0, 50, "half");
    int64_t nNew = 0;
    EXPECT_EQ(tLog.From(0, nNew), (std::vector<std::string>{"1#0#started", "4#0#0,0,color depth", "0#50#half"}));
    EXPECT_EQ(nNew, 3);
    EXPECT_EQ(tLog.From(2, nNew), (std::vector<std::string>{"0#50#half"}));
    EXPECT_TRUE(tLog.From(3, nNew).empty());
    EXPECT_TRUE(tLog.From(99, nNew).empty());
    EXPECT_EQ(nNew, 3);
    // A negative offset returns nothing rather than the whole log.
    EXPECT_TRUE(tLog.From(-1, nNew).empty());
}

} // namespace
