/*
 * Runs the real operator dialog against a temporary start folder, data folder and XDG data home,
 * and drives it as a user would. SetUp must run before anything reads the configuration: it
 * changes the working folder, writes the config and marker files, points the data folder at the
 * temporary one and loads the config. Run shows the screen modally with the test's actions inside,
 * then stops any dialog answers still waiting and sends the quit message. The pointer helpers turn
 * node ids into layout items and send Qt mouse events to the plan's widget. Dialog answers are
 * polling timers kept in g_vPolls, which CancelPendingAnswers stops.
 */
#include "main_screen_fixture.h"

#include "app/config.h"
#include "app/operator_app_panels.h"
#include "controls/message_box_answer.h"
#include "controls/pop_menu_dlg.h"
#include "layout/layout.h"
#include "processing/layout_view.h"
#include "project/project.h"
#include "screen_test_util.h"
#include "window/dialog.h"
#include "window_test_util.h"

#include <QCoreApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <arpa/inet.h>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

MainScreenTest::MainScreenTest(bool bExtended, std::string strConfigJs)
    : m_bExtended(bExtended), m_strConfigJs(std::move(strConfigJs))
{
}

void MainScreenTest::SetUp()
{
    // The screen's pictures ("ico/...") lie in the runtime folder.
    m_strOldCwd = std::filesystem::current_path().string();
    // TearDown sets the saved folder back, so every test starts from the folder the runner was
    // started in.
    std::filesystem::current_path(VESK_RUNTIME_FOLDER);
    ASSERT_TRUE(WriteTextFile(StartDir() + "/config.js", m_strConfigJs));
    if (m_bExtended) {
        ASSERT_TRUE(WriteTextFile(StartDir() + "/enable_extend_feature", ""));
    }
    // The LOCAL file under this data home names the data folder, which puts the project root at
    // data/project; the assertion below checks that the config picked it up.
    setenv("XDG_DATA_HOME", m_dir.Sub("xdg").c_str(), 1);
    ASSERT_TRUE(WriteTextFile(m_dir.Sub("xdg/ns/LOCAL"), "data_dir=" + m_dir.Sub("data") + "\n"));
    GetConfig().Load(StartDir());
    ASSERT_EQ(GetConfig().GetProjectRoot(), ProjectRoot());
    // Drains message-box answers queued by an earlier test and clears the recorded text, so the
    // test sees only its own boxes.
    while (VeskMessageBox_TakeNextAnswer()) {
    }
    VeskMessageBox_RecordText("");
}

void MainScreenTest::TearDown()
{
    std::filesystem::current_path(m_strOldCwd);
}

void MainScreenTest::Run(const std::function<void()> &during)
{
    // The order matters: pending answer timers are stopped before the quit, and 20 event pumps let
    // queued events finish, so nothing from this test acts on a later one.
    RunMainScreen(m_dlg, [&] {
        during();
        CancelPendingAnswers();
        PumpEvents(20);
        m_dlg.SendMessage(VESKMSG_QUIT);
    });
}

std::string MainScreenTest::MakeProject(const std::vector<std::string> &vScenes, const std::vector<TestNode> &vNodes,
                                        const std::string &strName, const std::string &strSweepParam)
{
    CProject project(ProjectRoot());
    EXPECT_TRUE(project.CreateNew(strName, "tester", "a model", strSweepParam, ""));
    // CreateNew already makes scene 0, so scene 0 is only renamed and each later scene is added
    // first; snprintf cuts a name that is too long for the buffer.
    for (size_t i = 0; i < vScenes.size(); ++i) {
        SceneInfo tScene;
        if (i > 0)
            project.AddScene(tScene);
        project.GetScene(static_cast<int32_t>(i), tScene);
        snprintf(tScene.name, sizeof(tScene.name), "%s", vScenes[i].c_str());
        project.SetScene(static_cast<int32_t>(i), tScene);
    }
    for (const TestNode &t : vNodes) {
        project.SetCurrentSceneId(t.nScene);
        NodeInfo tNode;
        // AddNode places the node itself, so x, status, type and time cost are written back from t
        // afterwards, and the parent is changed only when t names one.
        int32_t nId = project.AddNode(tNode, t.x, t.y);
        project.GetNode(nId, tNode);
        tNode.x = t.x;
        tNode.status = t.nStatus;
        tNode.type = t.nType;
        tNode.timecost = t.nTimeCost;
        if (t.nParent != -1)
            tNode.pnode_id = t.nParent;
        project.SetNode(nId, tNode);
    }
    // Scene 0 is made current again before saving, whatever scene the last node used.
    project.SetCurrentSceneId(0);
    EXPECT_TRUE(project.Save(false));
    return project.GetGuid();
}

LRESULT MainScreenTest::Load(const std::string &strGuid, int32_t nScene)
{
    // The WPARAM points into the caller's strGuid, so that string must stay alive while the
    // message is handled.
    return m_dlg.SendMessage(VESKMSG_LOAD_PROJECT, reinterpret_cast<WPARAM>(strGuid.c_str()), nScene);
}

CVeskLayout &MainScreenTest::Plan()
{
    return *m_dlg.GetLayout();
}

int MainScreenTest::ItemOf(int32_t nNode)
{
    return Plan().GetFirstItemByData(LayoutData(nNode));
}

CPoint MainScreenTest::DiscPoint(int32_t nNode)
{
    // The item's stored position plus the layout's offset, e.g. item (100, 100) with offset (20,
    // -5) gives (120, 95) in the plan's window.
    _VeskLayoutItem item;
    Plan().GetItemInfo(ItemOf(nNode), item);
    int x = 0, y = 0;
    Plan().GetItemCoordinateOffset(x, y);
    return CPoint(item.x + x, item.y + y);
}

void MainScreenTest::TapNode(int32_t nNode)
{
    ClickWindow(Plan(), DiscPoint(nNode));
}

void MainScreenTest::RightClickNode(int32_t nNode)
{
    QWidget *w = Plan().GetWidget();
    CPoint p = DiscPoint(nNode);
    QPointF local(p.x, p.y);
    // Press and release both carry the right button; on the release no button is held any more.
    QMouseEvent press(QEvent::MouseButtonPress, local, w->mapToGlobal(local), Qt::RightButton, Qt::RightButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, w->mapToGlobal(local), Qt::RightButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(w, &release);
}

void MainScreenTest::DragNode(int32_t nNode, CPoint to)
{
    QWidget *w = Plan().GetWidget();
    CPoint from = DiscPoint(nNode);
    QPointF a(from.x, from.y), b(to.x, to.y);
    QMouseEvent press(QEvent::MouseButtonPress, a, w->mapToGlobal(a), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &press);
    // The cursor is moved before the move event, so code that reads the cursor position sees the
    // drop point b.
    QCursor::setPos(w->mapToGlobal(b).toPoint());
    QMouseEvent move(QEvent::MouseMove, b, w->mapToGlobal(b), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, b, w->mapToGlobal(b), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &release);
}

void MainScreenTest::TapCtrl(int id)
{
    CWnd *p = m_dlg.GetCtrl(id);
    ASSERT_NE(p, nullptr) << id;
    CRect rc;
    p->GetClientRect(&rc);
    // The click lands at the centre of the control's client rectangle.
    ClickWindow(*p, CPoint(rc.Width() / 2, rc.Height() / 2));
}

namespace
{

// QPointer turns null once a timer is deleted, so CancelPendingAnswers skips timers that have
// already finished.
std::vector<QPointer<QTimer>> g_vPolls;

// Runs fn once a modal dialog that pred accepts and that no earlier call
// took is running (checked every few milliseconds for up to 10 s).
void WhenModal(std::function<bool(CDialog *)> pred, std::function<void(CDialog &)> fn)
{
    auto *pTimer = new QTimer();
    g_vPolls.push_back(pTimer);
    // 2000 ticks of 5 ms give up after 10 s with fn never run.
    auto nLeft = std::make_shared<int>(2000);
    QObject::connect(pTimer, &QTimer::timeout, [pTimer, nLeft, pred, fn] {
        CDialog *pDlg = CDialog::GetActiveModal();
        QWidget *w = pDlg != nullptr ? pDlg->GetWidget() : nullptr;
        // The property marks the dialog's widget as taken, so a later WhenModal waiting on the
        // same kind of dialog does not act on one that is still open.
        if (w != nullptr && !w->property("vesk_test_taken").toBool() && pred(pDlg)) {
            w->setProperty("vesk_test_taken", true);
            // The timer is stopped before fn runs, so it cannot fire again if fn runs the event
            // loop.
            pTimer->stop();
            pTimer->deleteLater();
            fn(*pDlg);
        } else if (--*nLeft <= 0) {
            pTimer->stop();
            pTimer->deleteLater();
        }
    });
    pTimer->start(5);
}

bool IsMenu(CDialog *p)
{
    return dynamic_cast<CVeskPopMenuDlg *>(p) != nullptr;
}

} // namespace

void MainScreenTest::CancelPendingAnswers()
{
    for (QPointer<QTimer> &p : g_vPolls)
        if (p)
            p->deleteLater(), p->stop();
    g_vPolls.clear();
}

void MainScreenTest::AnswerNextMenu(std::vector<std::string> &vTexts, int nChoose)
{
    // vTexts is captured by reference, so the caller's vector must outlive the wait for the menu.
    WhenModal(IsMenu, [&vTexts, nChoose](CDialog &dlg) {
        auto *pMenu = dynamic_cast<CVeskDialog *>(&dlg);
        vTexts.clear();
        // Entries are read by control id from 1 upwards until an id has no child or no index;
        // nChoose uses the same numbering, and a click at (4, 4) lands inside the entry.
        for (size_t i = 1;; ++i) {
            CWnd *pEntry = pMenu->GetChild(pMenu->CtrlId2Idx(static_cast<int>(i)));
            if (pEntry == nullptr || pMenu->CtrlId2Idx(static_cast<int>(i)) < 0)
                break;
            vTexts.push_back(pEntry->GetWindowText());
        }
        if (nChoose > 0)
            ClickWindow(*pMenu->GetChild(pMenu->CtrlId2Idx(nChoose)), CPoint(4, 4));
        else
            pMenu->EndDialog(IDCANCEL);
    });
}

void MainScreenTest::InNextDialog(const std::function<void(CDialog &)> &fn)
{
    WhenModal([](CDialog *p) { return !IsMenu(p); }, fn);
}

void MainScreenTest::InNextMenu(const std::function<void(CDialog &)> &fn)
{
    WhenModal(IsMenu, fn);
}

std::string MainScreenTest::TakeBoxText()
{
    // The text is cleared after reading, so the next call returns only a box shown after this one.
    std::string strText = VeskMessageBox_LastText();
    VeskMessageBox_RecordText("");
    return strText;
}

SilentServer::SilentServer()
{
    m_fd = socket(AF_INET, SOCK_STREAM, 0);
    // The zeroed address leaves port 0, so the system picks a free port and getsockname reads it
    // back; if any step fails, m_nPort stays 0.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t nLen = sizeof(addr);
    if (m_fd < 0 || bind(m_fd, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)) != 0 || listen(m_fd, 8) != 0 ||
        getsockname(m_fd, reinterpret_cast<sockaddr *>(&addr), &nLen) != 0)
        return;
    m_nPort = ntohs(addr.sin_port);
}

SilentServer::~SilentServer()
{
    Close();
}

bool SilentServer::WaitForClient(int nTimeoutMs)
{
    pollfd tPoll{m_fd, POLLIN, 0};
    // On a listening socket POLLIN means a connection waits in the backlog; a timeout, an error or
    // a closed socket give false.
    return m_fd >= 0 && poll(&tPoll, 1, nTimeoutMs) == 1;
}

void SilentServer::Close()
{
    if (m_fd >= 0)
        close(m_fd);
    // m_fd is reset, so Close can be called again, as the destructor does, without closing a
    // descriptor twice.
    m_fd = -1;
}
