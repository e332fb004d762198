/*
 * Builds the left panel of an open project, with a layout that shrinks with the panel's height,
 * and keeps its displays in step with messages from the main screen. WindowProc sends those
 * messages on to the status line, the progress controls, the upload row, the project name and the
 * disk line. Taps become messages to the main screen: most go out through SendMessage and act on
 * the reply, while the scan press is posted and then locked out by a one-shot timer.
 * OnPreInitCtrls sets m_bCompact, which OnPostInitCtrls reads. m_strStatus holds the uncentred
 * status text that scan progress checks against. The upload-rate timer runs from the first
 * positive upload progress until the upload finishes or the rate query fails.
 */
#include "screens/project_ctrl_menu.h"

#include "app/config.h"
#include "app/operator_app_panels.h"
#include "app/ui_text.h"
#include "controls/vesk_image.h"
#include "controls/vesk_message_box.h"
#include "controls/vesk_pie_bar.h"
#include "controls/vesk_progress_bar.h"
#include "controls/vesk_static.h"
#include "device/session_messages.h"
#include "device/subnet_check.h"
#include "dialog/ui_functions.h"
#include "screens/dialog_kit.h"
#include "screens/main_screen_layout.h"
#include "screens/site_check_panel.h"

#include <algorithm>
#include <cstdio>

namespace
{

constexpr COLORREF kBlack = 0x000000;
constexpr COLORREF kWhite = 0xFFFFFF;
constexpr COLORREF kLightText = 0xC8C8C8;
// Text buttons: dark text on a light face.
constexpr COLORREF kButtonText = 0x1E1E1E;
constexpr COLORREF kButtonBack = 0xDCDCDC;
constexpr COLORREF kBackButtonBack = 0xFFC488;
constexpr COLORREF kStopButtonBack = 0x8080FF;
// The pie: centre, filled part, rest, ring width.
constexpr COLORREF kPieCentre = 0xFFC488;
constexpr COLORREF kPieFilled = 0x864300;
constexpr COLORREF kPieRest = 0x808080;
constexpr float kPieRing = 60.0f;
constexpr COLORREF kBarColour = 0xFFC488;
constexpr COLORREF kBarBack = 0x404040;

// Indexed by the node event number: a null entry leaves the status line as it is, and an event
// past the last entry clears it.
const char *const kStatusTexts[] = {
    QT_TRANSLATE_NOOP("CProjectCtrlMenu", "扫描就绪"),                    // 0
    QT_TRANSLATE_NOOP("CProjectCtrlMenu", "连接中...,请等待"),            // 1
    QT_TRANSLATE_NOOP("CProjectCtrlMenu", "停止中...,请等待"),            // 2
    QT_TRANSLATE_NOOP("CProjectCtrlMenu", "连接失败,按下重扫"),           // 3
    QT_TRANSLATE_NOOP("CProjectCtrlMenu", "扫描中..."),                   // 4
    QT_TRANSLATE_NOOP("CProjectCtrlMenu", "数据下载/校验中..."),          // 5
    QT_TRANSLATE_NOOP("CProjectCtrlMenu", "下载终止或内容缺失,按下重扫"), // 6
    QT_TRANSLATE_NOOP("CProjectCtrlMenu", "扫描终止或失败,按下重扫"),     // 7
    QT_TRANSLATE_NOOP("CProjectCtrlMenu", "扫描完成"),                    // 8
    nullptr,                                                              // 9: unchanged
    nullptr,                                                              // 10: unchanged
    QT_TRANSLATE_NOOP("CProjectCtrlMenu", "配准中..."),                   // 11
    QT_TRANSLATE_NOOP("CProjectCtrlMenu", "配准失败"),                    // 12
};
// Must match entry 4 exactly, because OnProgress looks for this text in the current status to
// decide whether to append the elapsed time.
constexpr const char *kScanning = QT_TRANSLATE_NOOP("CProjectCtrlMenu", "扫描中...");

std::string LeftTrimmed(const std::string &strText)
{
    // Only leading blanks are removed; a string made only of blanks gives an empty string.
    size_t nStart = strText.find_first_not_of(' ');
    return nStart == std::string::npos ? std::string() : strText.substr(nStart);
}

std::string Percent(int nValue)
{
    char szText[32];
    // The percent sign is passed as an argument so the format holds no literal one, for example 42
    // gives "42%" and -100 gives "-100%".
    std::snprintf(szText, sizeof(szText), "%d%s", nValue, "%");
    return szText;
}

} // namespace

CProjectCtrlMenu::CProjectCtrlMenu(CWnd *pParent) : CVeskDialog(pParent), m_fnDiskSpace(StatvfsDiskSpace)
{
    SetBackColor(kBlack);
}

void CProjectCtrlMenu::SetDiskSpaceSource(DiskSpaceSource fnSource)
{
    // An empty function brings back the statvfs reader, so UpdateDiskUsage always has a source to
    // call.
    m_fnDiskSpace = fnSource ? std::move(fnSource) : DiskSpaceSource(StatvfsDiskSpace);
}

CWnd *CProjectCtrlMenu::GetCtrl(int id) const
{
    int nIndex = CtrlId2Idx(id);
    return nIndex < 0 ? nullptr : GetChild(nIndex);
}

std::string CProjectCtrlMenu::GetCtrlText(int id) const
{
    CWnd *pCtrl = GetCtrl(id);
    // A missing control reads as an empty string, the same as a control with no text.
    return pCtrl != nullptr ? pCtrl->GetWindowText() : std::string();
}

std::string CProjectCtrlMenu::GetStatusLine() const
{
    return LeftTrimmed(GetCtrlText(IDC_STATUS));
}

std::string CProjectCtrlMenu::GetScanText() const
{
    std::string strText;
    // Empty when the scan control is missing or is not a pie.
    if (auto *pPie = dynamic_cast<CVeskPieBar *>(GetCtrl(IDC_SCAN)))
        pPie->GetText(strText);
    return strText;
}

// The controls flow from the top, spaced for a 1080-pixel-high panel and
// closer on lower ones; the device and disk lines sit at the bottom. Touch
// targets never get lower than 48 pixels.
BOOL CProjectCtrlMenu::OnPreInitCtrls(CVeskCtrlArray &table)
{
    CRect rc;
    GetClientRect(&rc);
    const int W = rc.Width();
    const int H = rc.Height();
    // The scale is the height over 1080, capped at 1: at 720 pixels it is about 0.67, so Gap(20)
    // gives 13, while Target(52) gives 34, which is raised to the 48-pixel minimum. A zero or
    // negative height keeps the full scale.
    const double f = H > 0 ? std::min(1.0, H / 1080.0) : 1.0;
    auto Gap = [f](int n) { return static_cast<int>(n * f); };
    auto Target = [f](int h) { return std::max(48, static_cast<int>(h * f)); };
    auto Text = [&](int id, int x, int y, int cx, int cy, int nFont, COLORREF crBack, COLORREF crText) {
        table.push_back({.nKind = CTRLKIND_STATIC,
                         .nID = id,
                         .x = x,
                         .y = y,
                         .cx = cx,
                         .cy = cy,
                         .nFontSize = nFont,
                         .crBack = crBack,
                         .crText = crText});
    };
    auto Image = [&](int id, int x, int y, int cx, int cy) {
        table.push_back({.nKind = CTRLKIND_IMAGE, .nID = id, .x = x, .y = y, .cx = cx, .cy = cy});
    };
    auto Bar = [&](int id, int x, int y, int cx, int cy) {
        table.push_back({.nKind = CTRLKIND_PROGRESS,
                         .nID = id,
                         .x = x,
                         .y = y,
                         .cx = cx,
                         .cy = cy,
                         .crBack = kBarBack,
                         .crText = kBarColour});
    };

    // The back label starts with two line breaks: its bar keeps the full
    // 80 pixels on every screen, or the label is cut. Under 700 pixels the
    // column does not fit so: the bar is a row high and its label has no
    // breaks, the scan label sits beside the pie, the gaps are small.
    m_bCompact = H > 0 && H < 700;
    const int nBackHeight = m_bCompact ? 48 : 80;
    // On a compact panel every gap is capped at 4 pixels.
    auto Space = [&](int n) { return m_bCompact ? std::min(4, Gap(n)) : Gap(n); };
    int y = 0;
    Text(IDC_BACK, 0, y, W, nBackHeight, 20, kBackButtonBack, kButtonText);
    y += nBackHeight + Space(10);
    const int nNameHeight = m_bCompact ? 36 : 48;
    Text(IDC_PROJECT_NAME, 0, y, W, nNameHeight, 24, VESK_TRANSPARENT, kWhite);
    y += nNameHeight + Space(6);
    // On a tall panel the scan label has its own line above the pie; a compact panel places it
    // beside the pie further down.
    if (!m_bCompact) {
        Text(IDC_SCAN_LABEL, 0, y, W, 30, 20, VESK_TRANSPARENT, kLightText);
        y += 30 + Gap(6);
    }
    // The pie takes what the other controls leave (with the marks row on a
    // low screen it is smaller), so that the state lines stay clear below.
    const bool bMarks = GetConfig().IsExtendFeature();
    const int nRowHeight = Target(52);
    // nStep is one row plus the gap after it: 52 + 20 = 72 at 1080 pixels, and 48 + 4 = 52 on a
    // compact panel.
    const int nStep = nRowHeight + (m_bCompact ? 4 : std::max(8, Gap(20)));
    const int nLine = m_bCompact ? 44 : std::max(52, 40 + Gap(20));
    constexpr int kRateLine = 28; // the upload's speed under its bar
    const int nMinPie = m_bCompact ? 64 : 80;
    auto BelowPie = [&](int nRows) {
        // Adds up, in the order they are laid out below, everything under the pie: the gap, the
        // status line, the gap, the download row, the gap, nRows command rows (the last, the
        // upload row, without its step), the upload bar line, the rate line, a margin, the two
        // bottom lines and 2 spare pixels.
        return Space(16) + 32 + Space(12) + 30 + Space(24) + (nRows - 1) * nStep + nRowHeight + 4 + 30 + kRateLine +
               (m_bCompact ? 4 : 8) + 2 * nLine + 2;
    };
    // Where a row more would leave the pie under its minimum (a low screen
    // with the marks row), the marks and the site check share one row.
    const bool bShared = bMarks && H - y - BelowPie(5) < nMinPie;
    const int nBelowPie = BelowPie(bMarks && !bShared ? 5 : 4);
    // At 1080 pixels y is 180 and BelowPie(5) is 646, which leaves 254, clamped down to 240 when
    // the panel is at least 280 wide. The pie is never wider than the panel minus 40.
    const int nPie = std::clamp(H - y - nBelowPie, nMinPie, std::min(W - 40, static_cast<int>(240 * f)));
    if (m_bCompact)
        Text(IDC_SCAN_LABEL, 0, y + (nPie - 30) / 2, (W - nPie) / 2, 30, 20, VESK_TRANSPARENT, kLightText);
    table.push_back({.nKind = CTRLKIND_PIEBAR,
                     .nID = IDC_SCAN,
                     .x = (W - nPie) / 2,
                     .y = y,
                     .cx = nPie,
                     .cy = nPie,
                     .nFontSize = 20,
                     .crBack = kBlack,
                     .crText = kButtonText});
    y += nPie + Space(16);
    Text(IDC_STATUS, 0, y, W, 32, 20, VESK_TRANSPARENT, kWhite);
    y += 32 + Space(12);
    // The download bar runs from 24 pixels in to 100 short of the right edge, and its percent text
    // takes the last 88.
    Bar(IDC_DOWNLOAD_BAR, 24, y + 8, W - 24 - 100, 16);
    Text(IDC_DOWNLOAD_PERCENT, W - 88, y, 80, 30, 18, VESK_TRANSPARENT, kLightText);
    y += 30 + Space(24);

    // Command rows: picture on the left, text button on the right.
    const int nButtonFont = W >= 300 ? 26 : 20;
    // Text buttons start at 84, after the 48-pixel picture at 24 and a 12-pixel gap, and end 24
    // pixels before the right edge.
    const int cxButton = W - 84 - 24;
    auto Row = [&](int idImage, int idButton, int cx) {
        // The 48-pixel picture is centred on the row's height.
        Image(idImage, 24, y + (nRowHeight - 48) / 2, 48, 48);
        Text(idButton, 84, y, cx, nRowHeight, nButtonFont, kButtonBack, kButtonText);
    };
    if (bShared) {
        // Two half-width buttons with an 8-pixel gap between them: at a width of 300 each is 122
        // wide, the mark button at 24 and the site check at 154.
        const int cxHalf = (W - 48 - 8) / 2;
        // The pictures are created with no size so that lookups by id still find them.
        Image(IDC_MARK_IMAGE, 0, 0, 0, 0);
        Image(IDC_SITE_CHECK_IMAGE, 0, 0, 0, 0);
        Text(IDC_MARK, 24, y, cxHalf, nRowHeight, nButtonFont, kButtonBack, kButtonText);
        Text(IDC_SITE_CHECK, W - 24 - cxHalf, y, cxHalf, nRowHeight, nButtonFont, kButtonBack, kButtonText);
        y += nStep;
    } else if (bMarks) {
        Row(IDC_MARK_IMAGE, IDC_MARK, cxButton);
        y += nStep;
    }
    Row(IDC_NEW_NODE_IMAGE, IDC_NEW_NODE, cxButton);
    y += nStep;
    Row(IDC_SCENE_IMAGE, IDC_SCENE, cxButton);
    y += nStep;
    if (!bShared) {
        Row(IDC_SITE_CHECK_IMAGE, IDC_SITE_CHECK, cxButton);
        y += nStep;
    }
    // At a width of 300 the button column is 192 wide, so stop is 64 wide at 212 and the upload
    // button keeps 120, leaving an 8-pixel gap.
    const int cxStop = std::min(96, cxButton / 3);
    Row(IDC_UPLOAD_IMAGE, IDC_UPLOAD, cxButton - cxStop - 8);
    Text(IDC_UPLOAD_STOP, W - 24 - cxStop, y, cxStop, nRowHeight, nButtonFont, kStopButtonBack, kButtonText);
    y += nRowHeight + 4;
    // The bar ends 100 pixels before the right edge, 8 pixels before the 68-pixel percent text.
    Bar(IDC_UPLOAD_BAR, 84, y + 9, cxButton - 76, 12);
    Text(IDC_UPLOAD_PERCENT, W - 24 - 68, y, 68, 30, 18, VESK_TRANSPARENT, kLightText);
    Text(IDC_UPLOAD_RATE, 24, y + 30, W - 48, kRateLine, 18, VESK_TRANSPARENT, kLightText);
    if (!bMarks) {
        // Present for whoever looks them up, never shown.
        Image(IDC_MARK_IMAGE, 0, 0, 0, 0);
        Text(IDC_MARK, 0, 0, 0, 0, nButtonFont, kButtonBack, kButtonText);
    }

    // Device and disk state at the bottom. On a narrow panel a state wraps
    // (" 未连接" and its tabbed "<!>"): each line has room for two lines.
    Image(IDC_NET_IMAGE, 24, H - 2 * nLine, 40, 40);
    Text(IDC_NET_STATE, 72, H - 2 * nLine - 2, W - 76, nLine - 4, 16, VESK_TRANSPARENT, kLightText);
    Image(IDC_DISK_IMAGE, 24, H - nLine, 40, 40);
    Text(IDC_DISK_USAGE, 72, H - nLine - 2, W - 76, nLine - 4, 16, VESK_TRANSPARENT, kLightText);
    return TRUE;
}

BOOL CProjectCtrlMenu::OnPostInitCtrls()
{
    // The compact bar is one row high, so its label has no leading line breaks.
    SetText(IDC_BACK,
            m_bCompact ? TrText("CProjectCtrlMenu", " < 返回主页") : TrText("CProjectCtrlMenu", "\n\n < 返回主页"));
    SetCentred(IDC_SCAN_LABEL, TrText("CProjectCtrlMenu", "扫描"));
    SetText(IDC_MARK, TrText("CProjectCtrlMenu", " 窗镜标记"));
    SetText(IDC_NEW_NODE, TrText("CProjectCtrlMenu", " 新建采集点"));
    SetText(IDC_SCENE, TrText("CProjectCtrlMenu", " 场景选择"));
    SetText(IDC_SITE_CHECK, TrText("CProjectCtrlMenu", " 现场检查"));
    SetText(IDC_UPLOAD, TrText("CProjectCtrlMenu", " 上传"));
    SetText(IDC_UPLOAD_STOP, TrText("CProjectCtrlMenu", " 停止"));
    const struct {
        int id;
        const char *pszPicture;
    } pictures[] = {
        {IDC_MARK_IMAGE, "ico/scanedit.png"},
        {IDC_NEW_NODE_IMAGE, "ico/add.png"},
        {IDC_SCENE_IMAGE, "ico/scene.png"},
        {IDC_UPLOAD_IMAGE, "ico/upload.png"},
        {IDC_NET_IMAGE, "ico/dev.png"},
        {IDC_DISK_IMAGE, "ico/diskstat.png"},
        {IDC_SITE_CHECK_IMAGE, "ico/sitecheck.png"},
    };
    for (const auto &p : pictures)
        if (auto *pImage = dynamic_cast<CVeskImage *>(GetCtrl(p.id)))
            pImage->SetImage(p.pszPicture);
    // Only these controls take taps; the labels, status, progress and device lines do not.
    for (int id :
         {IDC_BACK, IDC_PROJECT_NAME, IDC_SCAN, IDC_MARK, IDC_NEW_NODE, IDC_SCENE, IDC_UPLOAD, IDC_UPLOAD_STOP,
          IDC_NEW_NODE_IMAGE, IDC_SCENE_IMAGE, IDC_UPLOAD_IMAGE, IDC_MARK_IMAGE, IDC_SITE_CHECK, IDC_SITE_CHECK_IMAGE})
        if (auto *pCtrl = dynamic_cast<CVeskStnCtrl *>(GetCtrl(id)))
            pCtrl->EnableStnClick(TRUE);
    for (int id : {IDC_DOWNLOAD_BAR, IDC_UPLOAD_BAR})
        if (auto *pBar = dynamic_cast<CVeskProgressBar *>(GetCtrl(id)))
            pBar->SetRange32(1, 100);
    // Without the extended feature the mark controls are also hidden here, in addition to the zero
    // size they get in layout.
    if (!GetConfig().IsExtendFeature()) {
        for (int id : {IDC_MARK_IMAGE, IDC_MARK})
            if (CWnd *pCtrl = GetCtrl(id))
                pCtrl->ShowWindow(SW_HIDE);
    }
    // Stop stays hidden until the main screen accepts an upload request.
    if (CWnd *pStop = GetCtrl(IDC_UPLOAD_STOP))
        pStop->ShowWindow(SW_HIDE);
    ResetProgress();
    UpdateDiskUsage();
    return TRUE;
}

void CProjectCtrlMenu::SetText(int id, const std::string &strText)
{
    // An id with no control is ignored.
    if (CWnd *pCtrl = GetCtrl(id)) {
        pCtrl->SetWindowText(strText);
        pCtrl->Invalidate();
    }
}

void CProjectCtrlMenu::SetCentred(int id, const std::string &strText)
{
    if (CWnd *pCtrl = GetCtrl(id)) {
        VeskUI_FillStringCenterAligned(pCtrl, strText);
        pCtrl->Invalidate();
    }
}

void CProjectCtrlMenu::SetStatus(const std::string &strText)
{
    // The plain text is kept, apart from the centred copy, so that scan progress can search it.
    m_strStatus = strText;
    SetCentred(IDC_STATUS, strText);
}

LRESULT CProjectCtrlMenu::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case VESKMSG_DISK_USAGE:
        UpdateDiskUsage();
        return 0;
    case VESKMSG_NET_STATE:
        // Only wParam 1 reads as connected; any other value shows the not-connected text.
        SetText(IDC_NET_STATE,
                wParam == 1 ? TrText("CProjectCtrlMenu", " 已连接") : TrText("CProjectCtrlMenu", " 未连接\t\t<!>"));
        return 0;
    case VESKMSG_PROGRESS:
        OnProgress(wParam, lParam);
        return 0;
    case VESKMSG_UPLOAD_REQUEST:
        OnUploadRequest(wParam, lParam);
        return 0;
    case VESKMSG_UPLOAD_FINISHED:
        // Clearing the rate line matters: the next upload's first positive progress only restarts
        // the timer while this line is empty.
        if (CWnd *pStop = GetCtrl(IDC_UPLOAD_STOP))
            pStop->ShowWindow(SW_HIDE);
        KillTimer(TIMER_UPLOAD_RATE);
        SetText(IDC_UPLOAD_RATE, "");
        return 0;
    case VESKMSG_PROJECT_NAME:
        // One line, cut with "…" on a narrow panel; a tap shows it whole.
        SetCentred(IDC_PROJECT_NAME, TextFittingCtrl(GetCtrl(IDC_PROJECT_NAME),
                                                     lParam != 0 ? reinterpret_cast<const char *>(lParam) : ""));
        // A newly shown project name also resets the status line as an added node.
        OnNodeEvent(NODE_EVENT_ADDED);
        return 0;
    case VESKMSG_NODE_EVENT:
        OnNodeEvent(wParam);
        return 0;
    default:
        break;
    }
    return CVeskDialog::WindowProc(msg, wParam, lParam);
}

void CProjectCtrlMenu::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent == TIMER_UPLOAD_RATE) {
        ShowUploadRate();
        return;
    }
    if (nIDEvent != TIMER_SCAN_LOCK) {
        CVeskDialog::OnTimer(nIDEvent);
        return;
    }
    // The lock is one-shot: the timer is killed before the scan button is turned on again.
    KillTimer(TIMER_SCAN_LOCK);
    if (CWnd *pScan = GetCtrl(IDC_SCAN))
        pScan->EnableWindow(TRUE);
}

void CProjectCtrlMenu::OnNodeEvent(WPARAM nEvent)
{
    // Progress is cleared before the status is set for this event.
    if (nEvent == NODE_EVENT_START_ASKED)
        ResetProgress();
    // WPARAM is unsigned, so any value outside the table, negative ones included, clears the
    // status.
    if (nEvent >= std::size(kStatusTexts)) {
        SetStatus("");
        return;
    }
    if (kStatusTexts[nEvent] != nullptr)
        SetStatus(TrText("CProjectCtrlMenu", kStatusTexts[nEvent]));
    // Besides its status text, a built layout also refreshes the disk line.
    if (nEvent == NODE_EVENT_LAYOUT_BUILT)
        UpdateDiskUsage();
}

void CProjectCtrlMenu::OnProgress(WPARAM nKind, LPARAM lParam)
{
    switch (nKind) {
    case 0: { // upload: lParam is the percent
        const int nPercent = static_cast<int>(lParam);
        if (auto *pBar = dynamic_cast<CVeskProgressBar *>(GetCtrl(IDC_UPLOAD_BAR))) {
            pBar->SetPos(nPercent);
            pBar->Invalidate();
        }
        SetText(IDC_UPLOAD_PERCENT, Percent(nPercent));
        // The first progress of an upload starts the line; it ends with the upload.
        if (nPercent > 0 && GetCtrlText(IDC_UPLOAD_RATE).empty()) {
            ShowUploadRate();
            SetTimer(TIMER_UPLOAD_RATE, 1000);
        }
        return;
    }
    case PROGRESS_SCAN: {
        // The high 16 bits hold the signed percent, shifted arithmetically so -100 stays negative,
        // and the low 16 bits hold the seconds. For example 0x00320E10 gives 50 percent and 3600
        // seconds, shown as " 01:00:00".
        const int nPercent = static_cast<int>(static_cast<int32_t>(lParam) >> 16);
        const int nSeconds = static_cast<int>(lParam & 0xFFFF);
        const std::string strScanning = TrText("CProjectCtrlMenu", kScanning);
        // The time is appended only while the status is the scanning text, and it is rebuilt from
        // that text each time, so it never stacks.
        if (m_strStatus.find(strScanning) != std::string::npos) {
            char szTime[32];
            // Hours do not wrap; the largest value, 65535 seconds, shows as 18:12:15.
            std::snprintf(szTime, sizeof(szTime), " %02d:%02d:%02d", nSeconds / 3600, nSeconds / 60 % 60,
                          nSeconds % 60);
            SetStatus(strScanning + szTime);
        }
        if (auto *pPie = dynamic_cast<CVeskPieBar *>(GetCtrl(IDC_SCAN))) {
            float fValue = static_cast<float>(nPercent);
            // 0 and -100 both draw an empty ring, but the pie text still shows the number, for
            // example "-100%".
            if (nPercent == 0 || nPercent == -100)
                fValue = 0.0f;
            pPie->SetSelectedColor(kPieCentre, kPieFilled, kPieRest, fValue, kPieRing);
            pPie->SetText(Percent(nPercent), TRUE);
        }
        return;
    }
    case PROGRESS_DOWNLOAD:
        if (auto *pBar = dynamic_cast<CVeskProgressBar *>(GetCtrl(IDC_DOWNLOAD_BAR))) {
            // lParam here is the percent itself, not packed.
            pBar->SetPos(static_cast<int>(lParam));
            pBar->Invalidate();
        }
        SetText(IDC_DOWNLOAD_PERCENT, Percent(static_cast<int>(lParam)));
        return;
    case PROGRESS_RESET:
        ResetProgress();
        return;
    default:
        return;
    }
}

void CProjectCtrlMenu::ShowUploadRate()
{
    std::string strRate;
    // The main screen fills strRate through the pointer during the synchronous send. A zero reply,
    // or no main window, stops the timer and clears the line.
    if (SendToMain(VESKMSG_UPLOAD_RATE, reinterpret_cast<WPARAM>(&strRate)) == 0) {
        KillTimer(TIMER_UPLOAD_RATE);
        SetText(IDC_UPLOAD_RATE, "");
        return;
    }
    SetText(IDC_UPLOAD_RATE, strRate);
}

void CProjectCtrlMenu::ResetProgress()
{
    // Clears the percent texts, both bars and the pie's fill and text.
    SetText(IDC_DOWNLOAD_PERCENT, "");
    SetText(IDC_UPLOAD_PERCENT, "");
    for (int id : {IDC_DOWNLOAD_BAR, IDC_UPLOAD_BAR})
        if (auto *pBar = dynamic_cast<CVeskProgressBar *>(GetCtrl(id))) {
            pBar->SetPos(0);
            pBar->Invalidate();
        }
    if (auto *pPie = dynamic_cast<CVeskPieBar *>(GetCtrl(IDC_SCAN))) {
        pPie->SetSelectedColor(kPieCentre, kPieFilled, kPieRest, 0.0f, kPieRing);
        pPie->SetText("", TRUE);
    }
}

void CProjectCtrlMenu::UpdateDiskUsage()
{
    // A drive that cannot be read leaves the line as it was.
    std::optional<DiskSpace> tSpace = m_fnDiskSpace(GetConfig().GetProjectRoot());
    if (!tSpace)
        return;
    std::string strText = FormatDiskUsage(*tSpace);
    // An empty formatted text also leaves the line as it was.
    if (!strText.empty())
        SetText(IDC_DISK_USAGE, strText);
}

LRESULT CProjectCtrlMenu::SendToMain(UINT msg, WPARAM wParam, LPARAM lParam)
{
    HWND hMain = GetPanelHwnd(PANEL_OPERATOR_DLG);
    return hMain != nullptr ? ::SendMessage(hMain, msg, wParam, lParam) : 0;
}

void CProjectCtrlMenu::OnUploadRequest(WPARAM wParam, LPARAM lParam)
{
    // Forwards the arguments unchanged, both for the message and for a tap with 0, 0. The stop
    // button appears only when the main screen replies non-zero, and it is hidden again when the
    // upload finishes.
    if (SendToMain(VESKMSG_UPLOAD_REQUEST, wParam, lParam) == 0)
        return;
    if (CWnd *pStop = GetCtrl(IDC_UPLOAD_STOP))
        pStop->ShowWindow(SW_SHOW);
}

void CProjectCtrlMenu::OnScanClicked()
{
    if (!IsDeviceOnLocalSubnet(GetConfig().GetDeviceAddress(), kSubnetMask)) {
        VeskMessageBox(TrText("CProjectCtrlMenu", "网络未连接或已断开或连接至错误的AP，请重连!").c_str(), "警告", 0, 0,
                       nullptr);
        return;
    }
    // One request per press: the button stays off until timer 10.
    if (CWnd *pScan = GetCtrl(IDC_SCAN))
        pScan->EnableWindow(FALSE);
    // Posted, so the tap returns before the main screen acts. The button stays locked for
    // kScanLockMs (5000 ms) whatever the outcome.
    if (HWND hMain = GetPanelHwnd(PANEL_OPERATOR_DLG))
        ::PostMessage(hMain, VESKMSG_PROJECT_CTRL, 0, 0);
    SetTimer(TIMER_SCAN_LOCK, kScanLockMs);
}

void CProjectCtrlMenu::OnBackClicked()
{
    // A zero reply means the main screen kept the project open, and this panel stays as it is.
    if (SendToMain(VESKMSG_CLOSE_PROJECT) == 0)
        return;
    // Going back shows the main menu and the project manager, then hides this panel and the main
    // screen.
    for (int nSlot : {PANEL_MAIN_MENU, PANEL_PROJECT_MNGR})
        if (CWnd *pPanel = GetPanel(nSlot))
            pPanel->ShowWindow(SW_SHOW);
    ShowWindow(SW_HIDE);
    if (CWnd *pMain = GetPanel(PANEL_OPERATOR_DLG))
        pMain->ShowWindow(SW_HIDE);
}

void CProjectCtrlMenu::OnStnClicked(int id)
{
    switch (id) {
    case IDC_BACK:
        OnBackClicked();
        break;
    case IDC_PROJECT_NAME:
        SendToMain(VESKMSG_PROJECT_PROP);
        break;
    case IDC_SCAN:
        OnScanClicked();
        break;
    case IDC_MARK:
    case IDC_MARK_IMAGE:
        // wParam 1 starts the main screen's mark mode; only a non-zero reply swaps this panel for
        // the pre-edit menu, whose back bar later sends 0.
        if (SendToMain(VESKMSG_SHOW_PROJECT_MARK, 1, 0) != 0) {
            if (CWnd *pPreEdit = GetPanel(PANEL_PRE_EDIT_MENU))
                pPreEdit->ShowWindow(SW_SHOW);
            ShowWindow(SW_HIDE);
        }
        break;
    case IDC_NEW_NODE:
    case IDC_NEW_NODE_IMAGE:
        SendToMain(VESKMSG_NEW_NODE);
        break;
    case IDC_SCENE:
    case IDC_SCENE_IMAGE:
        SendToMain(VESKMSG_SCENE_MENU);
        break;
    case IDC_SITE_CHECK:
    case IDC_SITE_CHECK_IMAGE:
        SendToMain(VESKMSG_SITE_CHECK_OPEN);
        break;
    case IDC_UPLOAD:
    case IDC_UPLOAD_IMAGE:
        OnUploadRequest(0, 0);
        break;
    case IDC_UPLOAD_STOP:
        // The stop button stays visible until the upload-finished message arrives.
        SendToMain(VESKMSG_UPLOAD_STOP);
        break;
    default:
        break;
    }
}
