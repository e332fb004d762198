/*
 * Gives the screen tests their shared setup and input. ConsoleFolder writes a start folder and
 * loads it as the global configuration. The run helpers queue the action with RunSoon before
 * DoModal blocks, so the action runs inside the modal loop. The tap and typing helpers find the Qt
 * widget behind a control id and drive it with QTest clicks and input-method events.
 */
#include "screen_test_util.h"

#include "app/config.h"
#include "app/operator_app_panels.h"
#include "screens/dialog_kit.h"
#include "screens/vesk_operator_dlg.h"
#include "window_test_util.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <system_error>

ConsoleFolder::ConsoleFolder(const std::string &strConfigJs, bool bExtendFeature)
{
    WriteTextFile(StartDir() + "/config.js", strConfigJs);
    if (bExtendFeature)
        WriteTextFile(StartDir() + "/enable_extend_feature", "");
    // The final 1 overwrites any value already in the environment; it is set before Load so the
    // configuration loaded next sees the temporary folder.
    setenv("XDG_DATA_HOME", m_dir.Sub("xdg").c_str(), 1);
    GetConfig().Load(StartDir());
    // Written only after Load, because LocalFile asks the loaded configuration for its path;
    // Reload then reads data_dir from it.
    WriteTextFile(LocalFile(), "data_dir=" + DataDir() + "\n");
    GetConfig().Reload();
}

std::string ConsoleFolder::LocalFile() const
{
    return GetConfig().GetLocalFilePath();
}

INT_PTR RunMainScreen(CVeskOperatorDlg &dlg, const std::function<void()> &during)
{
    CWnd frame;
    frame.CreateWnd(nullptr, CRect(0, 0, 0, 0), 0, WS_OVERLAPPEDWINDOW);
    AllocPanelTable();
    dlg.PreSetMainScreenSize();
    // Queued first, because DoModal does not return until the dialog ends, so during must end it.
    RunSoon(during);
    return dlg.DoModal();
}

INT_PTR RunModal(CDialog &dlg, int x, int y, int cx, int cy, const std::function<void()> &during)
{
    // Only CVeskDialog can be given a size in advance; other dialogs ignore x, y, cx and cy.
    if (auto *pVesk = dynamic_cast<CVeskDialog *>(&dlg))
        pVesk->PreSetSize(x, y, cx, cy);
    RunSoon(during);
    return dlg.DoModal();
}

QWidget *EditField(const CVeskDialog &dlg, int id)
{
    CWnd *pEdit = CtrlById(dlg, id);
    if (!pEdit || !pEdit->GetWidget())
        return nullptr;
    if (auto *pLine = pEdit->GetWidget()->findChild<QLineEdit *>())
        return pLine;
    if (auto *pMulti = pEdit->GetWidget()->findChild<QPlainTextEdit *>())
        return pMulti;
    // Null when the control holds neither field type.
    return nullptr;
}

namespace
{

// Through Qt's test input, which marks the events as coming from the window
// system, so that the tapped field takes the focus as on the tablet.
void Tap(QWidget *w, QPoint p)
{
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, p);
}

} // namespace

void TypeByInputMethod(const CVeskDialog &dlg, int id, const std::string &text)
{
    QWidget *pField = EditField(dlg, id);
    if (!pField)
        return;
    if (auto *pLine = qobject_cast<QLineEdit *>(pField))
        pLine->clear();
    else if (auto *pMulti = qobject_cast<QPlainTextEdit *>(pField))
        pMulti->clear();
    QWidget *pTarget = pField;
    // A plain text edit takes mouse input on its viewport, so the tap goes there.
    if (auto *pMulti = qobject_cast<QPlainTextEdit *>(pField))
        pTarget = pMulti->viewport();
    pField->window()->activateWindow();
    // Lets activation settle so the tap can move the focus.
    PumpEvents(5);
    Tap(pTarget, pTarget->rect().center());
    // The input method talks to the widget that has the focus.
    QWidget *pFocus = QApplication::focusWidget() ? QApplication::focusWidget() : pField;
    // A preedit before the commit, as an on-screen keyboard composes.
    QInputMethodEvent preedit(QString::fromUtf8("…"), {});
    QApplication::sendEvent(pFocus, &preedit);
    QInputMethodEvent commit;
    commit.setCommitString(QString::fromStdString(text));
    QApplication::sendEvent(pFocus, &commit);
}

void TapCtrl(const CVeskDialog &dlg, int id)
{
    CWnd *pCtrl = CtrlById(dlg, id);
    if (!pCtrl)
        return;
    CRect rc;
    pCtrl->GetClientRect(&rc);
    // A 200 x 60 client area is clicked at (100, 30).
    ClickWindow(*pCtrl, CPoint(rc.Width() / 2, rc.Height() / 2));
}

void TapGridCell(const CVeskDialog &dlg, int id, int k)
{
    CWnd *pGrid = CtrlById(dlg, id);
    auto *pView = pGrid && pGrid->GetWidget() ? pGrid->GetWidget()->findChild<QListWidget *>() : nullptr;
    // A missing grid or an out-of-range k leaves silently.
    if (!pView || !pView->item(k))
        return;
    // Scrolled first so the item's rectangle lies inside the viewport.
    pView->scrollToItem(pView->item(k));
    Tap(pView->viewport(), pView->visualItemRect(pView->item(k)).center());
}

void WriteProjectFolder(const std::string &strRoot, const std::string &strGuid, const std::string &strName,
                        const std::string &strCtime, int nUploadStatus, int nScenes)
{
    std::string strScenes;
    // With nScenes 2 this gives two objects, scene_id 0 and 1, with a comma only before the
    // second; with 0 the list stays empty.
    for (int i = 0; i < nScenes; ++i)
        strScenes += std::string(i ? "," : "") + "{\"scene_id\":" + std::to_string(i) + ",\"name\":\"s\"}";
    WriteTextFile(strRoot + "/" + strGuid + "/project.js",
                  "{\"guid\":\"" + strGuid + "\",\"name\":\"" + strName + "\",\"ctime\":\"" + strCtime +
                      "\",\"upload_status\":" + std::to_string(nUploadStatus) + ",\"scene_count\":" +
                      std::to_string(nScenes) + ",\"scene_list\":[" + strScenes + "],\"node_list\":[]}\n");
}

void EnterRuntimeDir()
{
    std::error_code ec;
    // With the error_code overloads a failure throws nothing and leaves the current directory as
    // it was.
    std::filesystem::current_path(std::filesystem::read_symlink("/proc/self/exe", ec).parent_path(), ec);
}
