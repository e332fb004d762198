// The message box and a pop-up menu over a screen, composed into one
// picture: both are modal, so each is captured from inside its own run and
// then closed.
#include "controls/vesk_message_box.h"
#include "controls/vesk_pop_menu.h"
#include "controls/vesk_static.h"
#include "gallery_page.h"
#include "window/app_context.h"
#include "window/dialog.h"

#include <QImage>
#include <QPainter>
#include <QTimer>
#include <QWidget>
#include <cstdio>

namespace
{

class CPopupsPage : public CGalleryPage
{
protected:
    BOOL OnPreInitCtrls(CVeskCtrlArray &t) override
    {
        _VeskCtrl r;
        r.nKind = CTRLKIND_STATIC;
        r.x = 40;
        r.y = 30;
        r.cx = 700;
        r.cy = 40;
        r.nFontSize = 28;
        t.push_back(r);
        return TRUE;
    }
    BOOL OnPostInitCtrls() override
    {
        static_cast<CVeskStatic *>(GetChild(0))->SetWindowText("消息框与弹出菜单 Message box and menu");
        return TRUE;
    }
};

// Paints the active modal window onto the picture at its place, then ends it.
void CaptureAndClose(QImage &canvas, QWidget *pPage)
{
    CDialog *pModal = CDialog::GetActiveModal();
    if (!pModal || !pModal->GetWidget())
        return;
    QWidget *w = pModal->GetWidget();
    const QPoint at = w->geometry().topLeft() - pPage->geometry().topLeft();
    QPainter p(&canvas);
    p.drawImage(at, w->grab().toImage());
    p.end();
    pModal->EndDialog(IDOK);
}

} // namespace

std::unique_ptr<CGalleryPage> MakePopupsPage(int cx, int cy)
{
    auto page = std::make_unique<CPopupsPage>();
    page->PreSetSize(0, 0, cx, cy);
    page->Create(nullptr);
    page->ShowWindow(SW_SHOW);
    return page;
}

bool CapturePopups(CGalleryPage &page, const std::string &strPath)
{
    QWidget *pPage = page.GetWidget();
    CVeskAppContext::ProcessMessages(100);
    QImage canvas = pPage->grab().toImage();
    QTimer::singleShot(300, [&] { CaptureAndClose(canvas, pPage); });
    VeskMessageBox("确定要删除已选择的项目吗?", "询问", 1, 0, nullptr);

    CVeskMenuItemArray vItems(4);
    const char *texts[] = {"打开项目", "上传项目", "删除项目 (停用)", "属性"};
    for (size_t i = 0; i < vItems.size(); ++i)
        std::snprintf(vItems[i].szMenuText, sizeof(vItems[i].szMenuText), "%s", texts[i]);
    vItems[2].bDisabled = 1;
    CPoint at(pPage->width() - 300, 120);
    QTimer::singleShot(300, [&] { CaptureAndClose(canvas, pPage); });
    // As the main screen opens its menus: default width, font size 20.
    VeskUI_PopMenu(&page, 1, vItems, 0, 0x303030, -1, &at, 20, 0);
    return canvas.save(QString::fromStdString(strPath));
}
