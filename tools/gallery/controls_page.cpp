// The display controls as the screens declare them in a control table:
// static texts, pictures, a picture grid, switches off and on, pie bars and
// progress bars at a few values, edit fields, and a push button.
#include "controls/vesk_button.h"
#include "controls/vesk_edit.h"
#include "controls/vesk_image.h"
#include "controls/vesk_multi_image.h"
#include "controls/vesk_pie_bar.h"
#include "controls/vesk_progress_bar.h"
#include "controls/vesk_static.h"
#include "controls/vesk_switch.h"
#include "gallery_page.h"

namespace
{

// Builds one control-table entry from kind, position, size, colours and font size. The defaults
// are a transparent background, white text and font size -1.
_VeskCtrl Rec(int nKind, int x, int y, int cx, int cy, COLORREF crBack = VESK_TRANSPARENT, COLORREF crText = 0xFFFFFF,
              int nFontSize = -1)
{
    _VeskCtrl r;
    r.nKind = nKind;
    r.x = x;
    r.y = y;
    r.cx = cx;
    r.cy = cy;
    r.crBack = crBack;
    r.crText = crText;
    r.nFontSize = nFontSize;
    return r;
}

// The page declares its controls in OnPreInitCtrls, then fills them in by table index in
// OnPostInitCtrls, and adds one button outside the table.
class CControlsPage : public CGalleryPage
{
protected:
    // The push_back order fixes each control's index, noted at the end of each line. Child<T>(i)
    // in OnPostInitCtrls relies on those indexes, so inserting an entry shifts every later one.
    BOOL OnPreInitCtrls(CVeskCtrlArray &t) override
    {
        t.push_back(Rec(CTRLKIND_STATIC, 40, 30, 260, 40, VESK_TRANSPARENT, 0xFFFFFF, 28));    // 0
        t.push_back(Rec(CTRLKIND_STATIC, 320, 30, 260, 40, 0x804000, 0x00FFFF, 24));           // 1
        t.push_back(Rec(CTRLKIND_SWITCH, 40, 100, 120, 60));                                   // 2
        t.push_back(Rec(CTRLKIND_SWITCH, 180, 100, 120, 60));                                  // 3
        t.push_back(Rec(CTRLKIND_IMAGE, 320, 100, 100, 100, 0x303030));                        // 4
        t.push_back(Rec(CTRLKIND_IMAGE, 440, 100, 100, 100, 0x303030));                        // 5
        t.push_back(Rec(CTRLKIND_MULTIIMAGE, 560, 100, 180, 120, 0x303030));                   // 6
        t.push_back(Rec(CTRLKIND_PIEBAR, 40, 240, 160, 160, VESK_TRANSPARENT));                // 7
        t.push_back(Rec(CTRLKIND_PIEBAR, 220, 240, 160, 160, VESK_TRANSPARENT));               // 8
        t.push_back(Rec(CTRLKIND_PROGRESS, 420, 260, 400, 24, 0x404040, 0x00C000));            // 9
        t.push_back(Rec(CTRLKIND_PROGRESS, 420, 310, 400, 24, 0x404040, 0x0080FF));            // 10
        t.push_back(Rec(CTRLKIND_EDIT, 40, 440, 360, 40, 0xFFFFFF, 0x000000, 24));             // 11
        t.push_back(Rec(CTRLKIND_EDIT_MULTILINE, 420, 440, 400, 120, 0x202020, 0xFFFFFF, 20)); // 12
        return TRUE;
    }

    BOOL OnPostInitCtrls() override
    {
        Child<CVeskStatic>(0)->SetWindowText("静态文本 Static");
        Child<CVeskStatic>(1)->SetWindowText("有背景色的文本");
        const std::string strOff = GalleryPicture("unlock.png", 0x808080, 60);
        const std::string strOn = GalleryPicture("lock.png", 0x00C000, 60);
        // Both switches share one off and one on picture; 2 is shown off, 3 on.
        for (int i : {2, 3}) {
            Child<CVeskSwitch>(i)->SetImage(strOff.c_str(), strOn.c_str());
            Child<CVeskSwitch>(i)->SetCheck(i == 3, TRUE);
        }
        Child<CVeskImage>(4)->SetImage(GalleryPicture("home2.png", 0xF0C828, 64).c_str());
        Child<CVeskImage>(5)->SetImage(GalleryPicture("setting.png", 0x288CF0, 64).c_str());
        // The grid is 2 by 3, and k / 3, k % 3 walks rows 0–1 and columns 0–2. Each item gets its
        // own tint, e.g. k = 5 gives 0x40A0E0 + 0x505000 = 0x90F0E0.
        CVeskMultiImage *pGrid = Child<CVeskMultiImage>(6);
        pGrid->SetLayout(2, 3);
        const char *pics[] = {"up.png", "down.png", "left.png", "right.png", "add.png", "dev.png"};
        for (UINT k = 0; k < 6; ++k)
            pGrid->SetItemImage(k / 3, k % 3, GalleryPicture(pics[k], 0x40A0E0 + 0x101000 * k, 48).c_str());
        // Each pie's text matches its value.
        Pie(7, "35%", 35.0f);
        Pie(8, "80%", 80.0f);
        Progress(9, 30);
        Progress(10, 75);
        Child<CVeskEdit>(11)->SetWindowText("192.168.0.118");
        Child<CVeskEdit>(12)->SetWindowText("多行编辑框\nmulti-line edit\nthird line");
        MakeButton();
        return TRUE;
    }

private:
    // A static_cast with no check: the control at index must really be a T, so the index and the
    // kind in the table must agree.
    template <typename T> T *Child(int index) { return static_cast<T *>(GetChild(index)); }
    void Pie(int index, const char *pszText, float fValue)
    {
        CVeskPieBar *pPie = Child<CVeskPieBar>(index);
        // Both pies share these colours and 20.0f; only the value and text differ.
        pPie->SetSelectedColor(0x202020, 0x00C0FF, 0x505050, fValue, 20.0f);
        pPie->SetText(pszText, TRUE);
    }
    void Progress(int index, int nPos)
    {
        CVeskProgressBar *pBar = Child<CVeskProgressBar>(index);
        // With the range 0..100, nPos reads as a percentage: bar 9 at 30, bar 10 at 75.
        pBar->SetRange32(0, 100);
        pBar->SetPos(nPos);
    }
    void MakeButton()
    {
        // The button is created directly instead of through the table, with id 2000, to the right
        // of the progress bars (x 420..820).
        auto button = std::make_unique<CVeskButton>();
        button->CreateWnd(this, CRect(860, 260, 1060, 330), 2000, WS_CHILD | WS_VISIBLE);
        button->SetColors(0xFFFFFF, 0x505050, 0x808080);
        button->SetImage(GalleryPicture("scanedit.png", 0x00C000, 40).c_str());
        button->SetWindowText("按钮 Button");
        // Moving the unique_ptr into Own keeps the button from being destroyed when MakeButton
        // returns.
        Own(std::move(button));
    }
};

} // namespace

std::unique_ptr<CGalleryPage> MakeControlsPage(int cx, int cy)
{
    // The size is set with PreSetSize before Create, and the page is shown before it is returned.
    auto page = std::make_unique<CControlsPage>();
    page->PreSetSize(0, 0, cx, cy);
    page->Create(nullptr);
    page->ShowWindow(SW_SHOW);
    return page;
}
