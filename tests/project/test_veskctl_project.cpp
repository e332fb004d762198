// veskctl params and project, run as the built program on temporary folders.
#include "project/json_file.h"
#include "project/sweep_plan.h"
#include "temp_dir.h"

#include <gtest/gtest.h>
#include <regex>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace
{

// nExit stays -1 when the program did not exit normally, e.g. it was killed by a signal.
struct RunResult {
    int nExit = -1;
    std::string strOut;
    std::string strErr;
};

// Wraps the argument in single quotes for the shell; each embedded quote becomes '\'' (close,
// escaped quote, reopen), e.g. it's becomes 'it'\''s'.
std::string Quoted(const std::string &strArg)
{
    std::string strOut = "'";
    for (char c : strArg)
        strOut += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return strOut + "'";
}

class Veskctl : public testing::Test
{
protected:
    // Runs the built program through the shell with stdout and stderr sent to the files out and
    // err in the temporary folder, then reads both back. Each run overwrites those files. stdin
    // comes from /dev/null, so the program cannot block waiting for input.
    RunResult Run(const std::vector<std::string> &vArgs)
    {
        std::string strCommand = Quoted(VESKCTL_PATH);
        for (const std::string &strArg : vArgs)
            strCommand += " " + Quoted(strArg);
        strCommand += " >" + Quoted(m_dir.Sub("out")) + " 2>" + Quoted(m_dir.Sub("err")) + " </dev/null";
        RunResult r;
        int nStatus = system(strCommand.c_str());
        r.nExit = WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : -1;
        r.strOut = ReadTextFile(m_dir.Sub("out"));
        r.strErr = ReadTextFile(m_dir.Sub("err"));
        return r;
    }
    // Creates a project with the required name, creator and description plus any extra options. It
    // expects exit 0 and stdout of exactly one guid line, e.g. "123456-7890-123\n", and returns
    // the guid without its newline.
    std::string Create(const std::string &strName, std::vector<std::string> vMore = {})
    {
        std::vector<std::string> vArgs = {"project",   "create", m_strData, "--name", strName,
                                          "--creator", "op",     "--desp",  "d"};
        vArgs.insert(vArgs.end(), vMore.begin(), vMore.end());
        RunResult r = Run(vArgs);
        EXPECT_EQ(r.nExit, 0) << r.strErr;
        EXPECT_TRUE(std::regex_match(r.strOut, std::regex(R"(\d{6}-\d{4}-\d{3,}\n)"))) << r.strOut;
        return r.strOut.substr(0, r.strOut.size() - 1);
    }

    TempDir m_dir;
    // Initialised from m_dir, which is declared first and so is built first.
    std::string m_strData = m_dir.Sub("data");
};

TEST_F(Veskctl, ParamsPrintsOneJsonObject)
{
    // Template 1 has to come out as one JSON object on stdout with the device type, flags, counts
    // and 18 positions below; its KEY line goes to stderr, so stdout stays parseable.
    RunResult r = Run({"params", SweepParamTemplates()[1].strParam});
    ASSERT_EQ(r.nExit, 0);
    Json::Value js;
    ASSERT_TRUE(ParseJsonText(r.strOut, js)) << r.strOut;
    EXPECT_EQ(js["device_type"].asString(), "xtion3canonex");
    EXPECT_TRUE(js["three_level"].asBool());
    EXPECT_TRUE(js["second_camera"].asBool());
    EXPECT_FALSE(js["amba"].asBool());
    EXPECT_TRUE(js["single_exposure"].asBool());
    EXPECT_TRUE(js["y_flag"].asBool());
    EXPECT_EQ(js["h_sweeps"].asInt(), 6);
    EXPECT_EQ(js["positions"].asInt(), 18);
    EXPECT_EQ(js["color_images"].asInt(), 18);
    EXPECT_EQ(js["second_camera_images"].asInt(), 6);
    EXPECT_EQ(js["dynamic_depth_frames"].asInt(), 32);
    EXPECT_EQ(js["images"].asInt(), 108);
    ASSERT_EQ(js["position_set"].size(), 18u);
    EXPECT_EQ(js["position_set"][0][0].asInt(), -40);
    EXPECT_EQ(js["position_set"][0][1].asInt(), 0);
    EXPECT_EQ(js["position_set"][17][0].asInt(), 40);
    EXPECT_EQ(js["position_set"][17][1].asInt(), 300);
    EXPECT_NE(r.strErr.find("KEY : hc60x5 60 0 0 0 1 0\n"), std::string::npos) << r.strErr;
}

TEST_F(Veskctl, UsageErrors)
{
    // Each case is a usage error: missing or extra arguments, a missing sub-command or folder,
    // missing creator and description, an unknown option, or an unknown sub-command. Each must
    // exit with 2 and print nothing on stdout.
    const std::vector<std::vector<std::string>> vCases = {
        {"params"},
        {"params", "a", "b"},
        {"project"},
        {"project", "show"},
        {"project", "create", "/tmp/x", "--name", "n"},
        {"project", "create", "/tmp/x", "--name", "n", "--creator", "c", "--desp", "d", "--bogus", "1"},
        {"project", "remove", "x"},
    };
    for (const auto &vArgs : vCases) {
        RunResult r = Run(vArgs);
        // The argument count is printed to tell which case failed.
        EXPECT_EQ(r.nExit, 2) << vArgs.size();
        EXPECT_TRUE(r.strOut.empty()) << r.strOut;
    }
}

TEST_F(Veskctl, CreateShowAndList)
{
    std::string strGuid = Create("样板间", {"--param", SweepParamTemplates()[1].strParam, "--customer", "C-9"});
    RunResult r = Run({"project", "show", m_strData + "/project/" + strGuid + "/"});
    ASSERT_EQ(r.nExit, 0) << r.strErr;
    Json::Value js;
    ASSERT_TRUE(ParseJsonText(r.strOut, js)) << r.strOut;
    EXPECT_EQ(js["header"]["guid"].asString(), strGuid);
    EXPECT_EQ(js["header"]["name"].asString(), "样板间");
    EXPECT_EQ(js["header"]["customer_project_id"].asString(), "C-9");
    EXPECT_EQ(js["header"]["hsweep_count"].asInt(), 6);
    EXPECT_EQ(js["header"]["image_count"].asInt(), 108);
    ASSERT_EQ(js["scenes"].size(), 1u);
    EXPECT_EQ(js["scenes"][0]["name"].asString(), "场景1");
    EXPECT_EQ(js["nodes"].size(), 0u);
    EXPECT_EQ(js["marks"].size(), 0u);

    // an older project written by hand, with two nodes
    ASSERT_TRUE(WriteTextFile(m_strData + "/project/old/project.js",
                              R"({"guid":"old","name":"旧","ctime":"2019-01-01 00:00:00","node_list":[1,2],)"
                              R"("node_info":[{"node_id":1},{"node_id":2,"x":5}]})"));
    // A project.js cut off in the middle must not stop the listing: list leaves it out and names
    // it on stderr.
    ASSERT_TRUE(WriteTextFile(m_strData + "/project/broken/project.js", "{\"guid\":"));
    r = Run({"project", "list", m_strData});
    ASSERT_EQ(r.nExit, 0) << r.strErr;
    // Exactly two lines, each holding guid, name, creation time and node count separated by tabs:
    // the new project with 0 nodes first, then the older one with 2.
    std::istringstream lines(r.strOut);
    std::string strFirst, strSecond, strExtra;
    std::getline(lines, strFirst);
    std::getline(lines, strSecond);
    EXPECT_FALSE(std::getline(lines, strExtra));
    EXPECT_TRUE(
        std::regex_match(strFirst, std::regex(strGuid + "\t样板间\t\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\t0")))
        << strFirst;
    EXPECT_EQ(strSecond, "old\t旧\t2019-01-01 00:00:00\t2");
    EXPECT_NE(r.strErr.find("broken"), std::string::npos);

    r = Run({"project", "show", m_strData + "/project/old"});
    ASSERT_EQ(r.nExit, 0);
    ASSERT_TRUE(ParseJsonText(r.strOut, js));
    // The second node keeps its hand-written x, and show adds a sequence of 1 that the file itself
    // does not hold.
    EXPECT_EQ(js["nodes"][1]["x"].asInt(), 5);
    EXPECT_EQ(js["nodes"][1]["sequence"].asInt(), 1);
}

TEST_F(Veskctl, CreateTakesTheConfiguredParametersByDefault)
{
    // Without --param, create takes the sweep parameter from the configuration, which gives
    // "default" and no image count.
    std::string strGuid = Create("p");
    Json::Value js;
    RunResult r = Run({"project", "show", m_strData + "/project/" + strGuid});
    ASSERT_TRUE(ParseJsonText(r.strOut, js));
    // the shipped configuration asks for the device's own parameters
    EXPECT_EQ(js["header"]["sweep_param"].asString(), "default");
    EXPECT_EQ(js["header"]["image_count"].asInt(), 0);
}

TEST_F(Veskctl, ShowOfUnreadableProjectFails)
{
    // 14 bytes: the 11 characters of {"guid":"x" followed by three NUL bytes. The explicit length
    // keeps the NULs, which a plain C string would cut off.
    ASSERT_TRUE(WriteTextFile(m_dir.Sub("bad/project.js"), std::string("{\"guid\":\"x\"\0\0\0", 14)));
    // A project.js that cannot be read and a folder that does not exist are handled the same way:
    // exit 2, nothing on stdout, and one stderr line starting "veskctl: ".
    for (const std::string &strFolder : {m_dir.Sub("bad"), m_dir.Sub("missing")}) {
        RunResult r = Run({"project", "show", strFolder});
        EXPECT_EQ(r.nExit, 2);
        EXPECT_TRUE(r.strOut.empty());
        EXPECT_TRUE(std::regex_match(r.strErr, std::regex("veskctl: [^\n]*\n"))) << r.strErr;
    }
    // Listing a data folder that does not exist is also an error exit of 2.
    RunResult r = Run({"project", "list", m_dir.Sub("nothing")});
    EXPECT_EQ(r.nExit, 2);
}

} // namespace
