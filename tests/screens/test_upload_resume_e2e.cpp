// The console killed in the middle of a two-node upload and started again.
// The real program (its own start, main screen, project manager and upload
// threads) runs as a child process: the operator opens the project, taps the
// upload button and confirms; the test SIGKILLs the console once part of
// the upload is on the target. At the next start the console asks whether
// to resume; the operator taps OK, the upload completes sending only what
// was missing, and "veskctl project verify --remote" finds every hop ok.
// Both routes: object storage (vesk-ossd) and rsync to a real sshd.
//
// The child is this binary, hard-linked into the test's start directory as
// the program and started with VESK_RESUME_CHILD set to the test's pid; its
// operator's taps run from a timer that a Qt start-up function installs.
#include "app/operator_app.h"
#include "app/operator_app_panels.h"
#include "controls/message_box_answer.h"
#include "controls/message_box_dlg.h"
#include "device/node_journey.h"
#include "netns_env.h"
#include "project/json_file.h"
#include "project/project_file.h"
#include "screen_test_util.h"
#include "screens/project_ctrl_menu.h"
#include "screens/project_mngr.h"
#include "screens/upload_mngr.h"
#include "screens/vesk_operator_dlg.h"
#include "upload_test_env.h"
#include "veskctl_process.h"
#include "window/dialog.h"
#include "window/win_api.h"
#include "window_test_util.h"

#include <QCoreApplication>
#include <QTimer>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>

extern char **environ;

namespace
{

namespace fs = std::filesystem;

constexpr const char *kChildVariable = "VESK_RESUME_CHILD";
// "upload": the operator starts the upload; "resume": answers the start's question.
constexpr const char *kStepVariable = "VESK_RESUME_STEP";
// What the child's operator says (after "operator: ").
constexpr const char *kUploadingLine = "the upload runs";
constexpr const char *kResumeLine = "asked to resume";
constexpr const char *kRowsLine = "rows ";

const char *const kNetworkQuestion = "请确认是否已连接至上传网络? 如已经连接,点击确认进行上传!";
const char *const kResumeQuestion = "有未完成的上传，是否继续?";
const char *const kAllDone = " 全部处理完毕，请检查状态是否正常，如存错误请重新上传！";
// The fixture's pictures are alike: opening the project warns of it (OK only).
const char *const kSimilarNotice = "检测到相似图像";

// ---- The child: the operator inside the real program ----

// The operator looks at the screen ten times a second and acts on what it
// shows; a tap runs from a timer of its own, since a tap that opens a box
// returns only when the box closes.
class COperator
{
public:
    explicit COperator(bool bResume) : m_bResume(bResume) {}

    void Look()
    {
        CDialog *pModal = CDialog::GetActiveModal();
        if (auto *pBox = dynamic_cast<CVeskMessageBoxDlg *>(pModal))
            return AnswerBox(*pBox);
        if (m_bResume)
            return WatchResume(dynamic_cast<CUploadMngr *>(pModal));
        StartUpload();
    }

private:
    static void Say(const std::string &strText) { fprintf(stderr, "operator: %s\n", strText.c_str()); }
    static void Quit() { ::PostMessage(GetPanelHwnd(PANEL_OPERATOR_DLG), VESKMSG_QUIT, QUIT_WITHOUT_QUESTIONS, 0); }
    static void TapSoon(CWnd *pWnd)
    {
        if (pWnd == nullptr)
            return;
        RunSoon([pWnd] {
            CRect rc;
            pWnd->GetClientRect(&rc);
            ClickWindow(*pWnd, CPoint(rc.Width() / 2, rc.Height() / 2));
        });
    }

    void AnswerBox(CVeskMessageBoxDlg &box)
    {
        if (&box == m_pAnswered)
            return;
        m_pAnswered = &box;
        const std::string strText = VeskMessageBox_LastText();
        const bool bExpected =
            strText.find(kSimilarNotice) != std::string::npos ||
            (m_bResume ? strText == kResumeQuestion || strText == kAllDone : strText == kNetworkQuestion);
        if (!bExpected) {
            Say("unexpected box: " + strText);
            return Quit();
        }
        if (strText == kAllDone)
            m_bAllDone = true;
        if (strText == kResumeQuestion)
            Say(kResumeLine);
        TapSoon(box.GetChild(box.CtrlId2Idx(2))); // OK
        if (strText == kNetworkQuestion)
            Say(kUploadingLine);
    }

    // The project from the list, then the scan control menu's upload button.
    void StartUpload()
    {
        auto *pMngr = dynamic_cast<CProjectMngr *>(GetPanel(PANEL_PROJECT_MNGR));
        auto *pMenu = dynamic_cast<CProjectCtrlMenu *>(GetPanel(PANEL_PROJECT_CTRL_MENU));
        auto *pDlg = dynamic_cast<CVeskOperatorDlg *>(GetPanel(PANEL_OPERATOR_DLG));
        if (pMngr == nullptr || pMenu == nullptr || pDlg == nullptr || CDialog::GetActiveModal() != pDlg)
            return;
        if (!m_bOpened && pMngr->IsWindowVisible() && !pMngr->IsListLoading()) {
            m_bOpened = true;
            TapGridCell(*pMngr, CProjectMngr::IDC_GRID, 1); // cell 0 makes a new project
            return;
        }
        CWnd *pUpload = pMenu->GetCtrl(CProjectCtrlMenu::IDC_UPLOAD);
        if (!m_bTapped && m_bOpened && pDlg->GetProject() != nullptr && pMenu->IsWindowVisible() &&
            pUpload != nullptr && pUpload->IsWindowEnabled()) {
            m_bTapped = true;
            TapSoon(pUpload);
        }
    }

    // After the all-done box: the rows' states, then the quit.
    void WatchResume(CUploadMngr *pMngr)
    {
        if (pMngr == nullptr || !m_bAllDone || pMngr->GetCurrentIndex() != -1 || m_bQuitting)
            return;
        m_bQuitting = true;
        std::string strRows;
        for (int i = 0; i < UPLOAD_MNGR_MAX_PROJECTS && !pMngr->GetRowStatus(i).empty(); ++i)
            strRows += "[" + pMngr->GetRowStatus(i) + "]";
        Say(kRowsLine + strRows);
        Quit();
    }

    const bool m_bResume;
    CDialog *m_pAnswered = nullptr;
    bool m_bOpened = false;
    bool m_bTapped = false;
    bool m_bAllDone = false;
    bool m_bQuitting = false;
};

void ScheduleOperator()
{
    if (getenv(kChildVariable) == nullptr)
        return;
    const char *pszStep = getenv(kStepVariable);
    auto *pOperator = new COperator(pszStep != nullptr && std::string(pszStep) == "resume");
    auto *pTimer = new QTimer(QCoreApplication::instance());
    QObject::connect(pTimer, &QTimer::timeout, [pOperator] { pOperator->Look(); });
    pTimer->start(100);
}
Q_COREAPP_STARTUP_FUNCTION(ScheduleOperator)

// ---- The test ----

int CountParts(const std::string &strLog, const std::string &strName)
{
    int n = 0;
    for (size_t nPos = 0; (nPos = strLog.find(strName, nPos)) != std::string::npos; ++nPos) {
        const size_t nEnd = strLog.find('\n', nPos);
        if (strLog.substr(nPos, nEnd - nPos).find(" 200 UploadPart") != std::string::npos)
            ++n;
    }
    return n;
}

ino_t Inode(const std::string &strPath)
{
    struct stat st {
    };
    return stat(strPath.c_str(), &st) == 0 ? st.st_ino : 0;
}

bool PlaceFile(const fs::path &from, const fs::path &to)
{
    std::error_code ec;
    fs::create_hard_link(from, to, ec);
    if (ec)
        fs::copy_file(from, to, ec);
    return !ec;
}

struct Route {
    const char *pszName;
    const char *pszTo;
    bool bOss;
};

void PrintTo(const Route &r, std::ostream *pOut)
{
    *pOut << r.pszName;
}

class UploadResume : public ::testing::TestWithParam<Route>
{
protected:
    void SetUp() override
    {
        if (!InDeviceNetwork())
            GTEST_SKIP() << "needs the private network of the upload server (scripts/netns-run)";
        const Route &r = GetParam();
        m_env.SetUploadUrl(r.pszTo);
        // Slow enough that the kill finds the upload in its middle.
        ASSERT_TRUE(r.bOss ? m_env.StartOssd({"--fault", "slow:150"}) : m_env.StartOssd());
        if (!r.bOss) {
            ASSERT_TRUE(m_env.StartSshd(1));
        }
        CProject &p = m_env.MakeProject(2);
        WriteTextFile(m_env.NodeFolder("depth", 0) + "/big.raw", RandomBytes(kParts * 0x80000 - 4096, 5));
        for (const NodeInfo &tNode : p.GetNodeList()) {
            WriteDeviceSummary(p, tNode.node_id);
            ASSERT_TRUE(RecordNodeDownload(p, tNode.node_id, true, ""));
        }
        m_strFolder = p.GetProjectFolder();
        m_strGuid = p.GetGuid();
        // The start directory is the program's folder: config.js and sshkey lie there.
        const fs::path self = fs::read_symlink("/proc/self/exe");
        ASSERT_TRUE(PlaceFile(self, Program()));
        ASSERT_TRUE(PlaceFile(self.parent_path() / "libVeskControls.so", Dir() + "/libVeskControls.so"));
        for (const char *pszFolder : {"ico", "projection", "device"})
            if (fs::exists(self.parent_path() / pszFolder) && !fs::exists(Dir() + "/" + pszFolder))
                fs::create_directory_symlink(self.parent_path() / pszFolder, Dir() + "/" + pszFolder);
        // The data directory holds the project root the fixture made.
        ASSERT_TRUE(WriteTextFile(Dir() + "/xdg/ns/LOCAL", "data_dir=" + Dir() + "\n"));
        fs::create_directories(Dir() + "/run");
        chmod((Dir() + "/run").c_str(), 0700);
    }
    void TearDown() override
    {
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }

    std::string Dir() const { return m_env.StartDir(); }
    std::string Program() const { return Dir() + "/VeskOperator"; }
    std::string ConsoleLog() const { return ReadTextFile(Dir() + "/console.log"); }

    void StartConsole(const char *pszStep)
    {
        std::vector<std::string> vEnv;
        for (char **pp = environ; *pp != nullptr; ++pp) {
            const std::string strVar = *pp;
            if (strVar.rfind("QT_QPA_PLATFORM=", 0) != 0 && strVar.rfind("XDG_RUNTIME_DIR=", 0) != 0)
                vEnv.push_back(strVar);
        }
        vEnv.push_back(std::string(kChildVariable) + "=" + std::to_string(getpid()));
        vEnv.push_back(std::string(kStepVariable) + "=" + pszStep);
        vEnv.push_back(std::string("QT_QPA_PLATFORM=offscreen:configfile=") + VESK_SCREEN_CONFIG);
        vEnv.push_back("XDG_RUNTIME_DIR=" + Dir() + "/run");
        std::vector<char *> vEnvp;
        for (std::string &s : vEnv)
            vEnvp.push_back(s.data());
        vEnvp.push_back(nullptr);
        std::string strProgram = Program();
        char *argv[] = {strProgram.data(), nullptr};
        const std::string strLog = Dir() + "/console.log";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, strLog.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        if (posix_spawn(&m_pid, strProgram.c_str(), &actions, nullptr, argv, vEnvp.data()) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
    }

    // Waits for fnDone while the console runs; false when it ended or the time is up.
    bool WaitWhileRunning(const std::function<bool()> &fnDone, int nSeconds)
    {
        const auto tEnd = std::chrono::steady_clock::now() + std::chrono::seconds(nSeconds);
        while (std::chrono::steady_clock::now() < tEnd) {
            if (fnDone())
                return true;
            if (waitpid(m_pid, nullptr, WNOHANG) == m_pid) {
                m_pid = -1;
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    // The exit code, or -1 when the console still runs after nSeconds.
    int WaitConsoleExit(int nSeconds)
    {
        const auto tEnd = std::chrono::steady_clock::now() + std::chrono::seconds(nSeconds);
        do {
            int nStatus = 0;
            if (waitpid(m_pid, &nStatus, WNOHANG) == m_pid) {
                m_pid = -1;
                return WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : 128 + WTERMSIG(nStatus);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        } while (std::chrono::steady_clock::now() < tEnd);
        return -1;
    }

    Json::Value Queue() const
    {
        Json::Value js;
        ReadJsonFile(Dir() + "/xdg/ns/uploads.json", js);
        return js["uploads"];
    }

    static constexpr int kParts = 16;
    UploadTestEnv m_env;
    std::string m_strFolder;
    std::string m_strGuid;
    pid_t m_pid = -1;
};

TEST_P(UploadResume, AKilledConsoleResumesWhenAskedAndSendsOnlyWhatIsMissing)
{
    const Route &r = GetParam();
    const std::string strBig = m_env.NodeArchive("depth", 0);
    const std::string strFirst = m_env.NodeArchive("align", 0);
    StartConsole("upload");
    ASSERT_GT(m_pid, 0);
    // In the middle: part of the big archive sent, or the first archive on the server.
    const bool bMiddle = WaitWhileRunning(
        [&] {
            return r.bOss ? CountParts(m_env.Oss().Ossd().Log(), strBig) >= 5 : !m_env.RemoteArchive(strFirst).empty();
        },
        180);
    ASSERT_TRUE(bMiddle) << ConsoleLog();
    ASSERT_EQ(kill(m_pid, SIGKILL), 0);
    waitpid(m_pid, nullptr, 0);
    m_pid = -1;
    ASSERT_NE(ConsoleLog().find(std::string("operator: ") + kUploadingLine), std::string::npos) << ConsoleLog();
    const int nSentBefore = CountParts(m_env.Oss().Ossd().Log(), strBig);
    const ino_t nFirstInode = Inode(SshdProcess::RemoteZipFolder(m_strGuid) + "/" + strFirst);
    const Json::Value jsQueue = Queue();
    ASSERT_EQ(jsQueue.size(), 1u) << CompactJsonText(jsQueue);
    EXPECT_EQ(jsQueue[0]["folder"].asString(), m_strFolder);
    EXPECT_EQ(jsQueue[0]["target"].asString(), r.pszTo);

    StartConsole("resume");
    ASSERT_GT(m_pid, 0);
    EXPECT_EQ(WaitConsoleExit(600), 0) << ConsoleLog();
    const std::string strLog = ConsoleLog();
    EXPECT_NE(strLog.find(std::string("operator: ") + kResumeLine), std::string::npos) << strLog;
    EXPECT_NE(strLog.find(std::string("operator: ") + kRowsLine + "[已完成]\n"), std::string::npos) << strLog;
    if (r.bOss) {
        ASSERT_LT(nSentBefore, kParts) << "the upload ended before the kill";
        // A part in flight at the kill may have to go again.
        EXPECT_LE(CountParts(m_env.Oss().Ossd().Log(), strBig) - nSentBefore, kParts - nSentBefore + 1);
    } else {
        // rsync writes a new file when it sends one: the same inode was left alone.
        EXPECT_NE(nFirstInode, 0u);
        EXPECT_EQ(Inode(SshdProcess::RemoteZipFolder(m_strGuid) + "/" + strFirst), nFirstInode);
    }
    EXPECT_EQ(Queue().size(), 0u) << CompactJsonText(Queue());
    ProjectInfo tInfo;
    ASSERT_TRUE(ReadProjectSummary(m_strFolder + "/project.js", tInfo));
    EXPECT_EQ(tInfo.upload_status, 2);
    const std::string strVerifyLog = Dir() + "/verify.log";
    EXPECT_EQ(WaitExit(StartVeskctl({"project", "verify", m_strFolder, "--remote"}, strVerifyLog)), 0)
        << ReadTextFile(strVerifyLog);
}

const Route kRoutes[] = {
    {"oss", "oss", true},
    {"rsync", "192.168.0.200", false},
};

INSTANTIATE_TEST_SUITE_P(Routes, UploadResume, ::testing::ValuesIn(kRoutes),
                         [](const ::testing::TestParamInfo<Route> &info) { return info.param.pszName; });

} // namespace

int main(int argc, char **argv)
{
    if (const char *pszParent = getenv(kChildVariable)) {
        // A test that dies (a time-out) leaves no console behind.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != static_cast<pid_t>(std::atol(pszParent)))
            return 2;
        CVeskOperatorApp app(argc, argv);
        app.InitInstance();
        return app.GetExitCode();
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
