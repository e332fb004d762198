// The checks and the question before an upload starts: nothing starts for a
// project with an unscanned node, an unknown node, or when the operator
// does not confirm the network.
#include "temp_dir.h"
#include "upload/headless_upload.h"
#include "upload/oss_credentials.h"
#include "upload_test_env.h"

#include <gtest/gtest.h>

namespace
{

constexpr const char *kRefused = "禁止上传:部分采集点尚未扫描或数据不完整!";
constexpr const char *kNetworkQuestion = "请确认是否已连接至上传网络? 如已经连接,点击确认进行上传!";

struct RequestCase {
    const char *pszName;
    int nUnscannedIndex; // -1: every node scanned
    int32_t nNodeId;     // what is asked for (-1: all)
    int nAnswer;
    std::vector<std::string> vBoxes;
};

void PrintTo(const RequestCase &c, std::ostream *pOut)
{
    *pOut << c.pszName;
}

class UploadRequest : public ::testing::TestWithParam<RequestCase>
{
};

TEST_P(UploadRequest, DoesNotStart)
{
    const RequestCase &c = GetParam();
    UploadTestEnv env;
    env.SetUploadUrl("192.168.0.200");
    CProject &p = env.MakeProject(2);
    if (c.nUnscannedIndex >= 0)
        p.SetNodeStatus(p.GetNodeList()[c.nUnscannedIndex].node_id, NODE_STATUS_FAILED);
    CHeadlessUpload upload;
    upload.Open(&p);
    upload.SetAnswer(c.nAnswer);
    EXPECT_FALSE(upload.Upload(c.nNodeId, 2000));
    EXPECT_EQ(upload.BoxTexts(), c.vBoxes);
    EXPECT_EQ(p.GetActivity(), PROJECT_ACTIVITY_IDLE);
    EXPECT_EQ(p.GetProjectInfo().upload_status, 0);
    EXPECT_TRUE(env.LocalArchives().empty()) << "something was packed";
}

INSTANTIATE_TEST_SUITE_P(Upload, UploadRequest,
                         ::testing::Values(RequestCase{"UnscannedNode", 1, -1, IDOK, {kRefused}},
                                           RequestCase{"UnknownNode", -1, 77, IDOK, {kRefused}},
                                           RequestCase{"NetworkNotConfirmed", -1, -1, IDCANCEL, {kNetworkQuestion}}),
                         [](const auto &info) { return std::string(info.param.pszName); });

// No key pair is built into the program: without one in the registry file an
// upload to object storage is refused before anything is packed or sent.
TEST(UploadRequestKeys, ObjectStorageWithoutTheKeyPairIsRefused)
{
    UploadTestEnv env;
    env.SetUploadUrl("oss");
    TempDir tDir;
    WriteTextFile(tDir.Sub("registry.conf"), "oss_endpoint=127.0.0.1:9\noss_access_key_id=only-the-id\n");
    setenv("VESK_REGISTRY_FILE", tDir.Sub("registry.conf").c_str(), 1);
    CProject &p = env.MakeProject(1);
    CHeadlessUpload upload;
    upload.Open(&p);
    EXPECT_FALSE(upload.Upload(-1, 2000));
    unsetenv("VESK_REGISTRY_FILE");
    EXPECT_EQ(upload.BoxTexts(), std::vector<std::string>{OSS_NO_CREDENTIALS_TEXT});
    EXPECT_EQ(p.GetActivity(), PROJECT_ACTIVITY_IDLE);
    EXPECT_TRUE(env.LocalArchives().empty()) << "something was packed";
}

TEST(UploadRequestBusy, NothingStartsWhileTheProjectIsScanning)
{
    UploadTestEnv env;
    env.SetUploadUrl("192.168.0.200");
    CProject &p = env.MakeProject(1);
    p.SetActivity(PROJECT_ACTIVITY_SCANNING);
    CHeadlessUpload upload;
    upload.Open(&p);
    EXPECT_FALSE(upload.Upload(-1, 2000));
    EXPECT_TRUE(upload.BoxTexts().empty());
    EXPECT_EQ(p.GetActivity(), PROJECT_ACTIVITY_SCANNING);
}

} // namespace
