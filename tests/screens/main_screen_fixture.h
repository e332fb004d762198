// The real main screen for tests: its own start folder and data folders,
// modal runs with the test's actions inside, projects made on disk, and
// real taps, right clicks and drags on the floor plan.
#pragma once

#include "project/project_types.h"
#include "screens/vesk_operator_dlg.h"
#include "temp_dir.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

class CVeskLayout;
class CVeskDialog;

struct TestNode {
    int32_t nScene = 0;
    int32_t x = 100, y = 100; // stored as given (AddNode's shift taken back)
    int32_t nStatus = NODE_STATUS_DONE;
    int32_t nParent = -1; // pnode_id; -1 keeps what AddNode gave
    int32_t nType = NODE_TYPE_NORMAL;
    int32_t nTimeCost = 0;
};

class MainScreenTest : public ::testing::Test
{
protected:
    // Extended features on (the marker file in the start folder).
    explicit MainScreenTest(bool bExtended = false, std::string strConfigJs = "{}");
    void SetUp() override;
    void TearDown() override;

    // Runs the main screen modally as the start-up does; during runs inside,
    // then the quit message ends the run.
    void Run(const std::function<void()> &during);
    // A project on disk with the scenes (names) and nodes given; its guid.
    std::string MakeProject(const std::vector<std::string> &vScenes, const std::vector<TestNode> &vNodes,
                            const std::string &strName = "model", const std::string &strSweepParam = "");
    // VESKMSG_LOAD_PROJECT as the project manager sends it.
    LRESULT Load(const std::string &strGuid, int32_t nScene = 0);
    CProject &Project() { return *m_dlg.GetProject(); }

    CVeskLayout &Plan();
    // The node's item on the plan, and the point of its disc in the plan's window.
    int ItemOf(int32_t nNode);
    CPoint DiscPoint(int32_t nNode);
    void TapNode(int32_t nNode);
    void RightClickNode(int32_t nNode);
    // Press on the node, release at p (plan window coordinates) with the
    // pointer there.
    void DragNode(int32_t nNode, CPoint p);
    void TapCtrl(int id);

    // Forgets the menus and dialogs still awaited (Run does it at its end).
    static void CancelPendingAnswers();
    // The texts of the next pop-up menu that opens, then entry nChoose
    // (from 1) is clicked, or the menu is closed without a choice when 0.
    void AnswerNextMenu(std::vector<std::string> &vTexts, int nChoose);
    // The next modal dialog other than a pop-up menu: fn runs inside it and
    // must end it.
    void InNextDialog(const std::function<void(CDialog &)> &fn);
    // The same for the next pop-up menu or info box.
    void InNextMenu(const std::function<void(CDialog &)> &fn);
    // The text of the last message box, then cleared.
    std::string TakeBoxText();

    std::string StartDir() const { return m_dir.Sub("start"); }
    std::string ProjectRoot() const { return m_dir.Sub("data/project"); }

    TempDir m_dir;
    CVeskOperatorDlg m_dlg;
    bool m_bExtended;
    std::string m_strConfigJs;
    std::string m_strOldCwd;
};

// A listening loopback socket that accepts connections into its backlog and
// never answers: a device or SFTP server that has stopped talking.
class SilentServer
{
public:
    SilentServer();
    ~SilentServer();
    int Port() const { return m_nPort; }
    // true once a client waits in the backlog (within nTimeoutMs).
    bool WaitForClient(int nTimeoutMs);
    // Closes the socket: pending connections are reset.
    void Close();

private:
    int m_fd = -1;
    int m_nPort = 0;
};
