// CProjectCtrlMenu: the left-hand panel of an open project (panel slot 1).
// It carries the round scan button with the scan progress, the node status
// line, the project name, the project's commands (back, properties, new
// node, scene selection, the site check, upload and stop, window/door/mirror
// marks), the
// device network state and the disk usage of the data drive.
//
// It does no work of its own: every command is a message to the main screen
// (panel slot 2) and every display follows a message of the main screen or
// of the upload task.
#pragma once

#include "dialog/vesk_dialog.h"
#include "screens/disk_space.h"

#include <functional>
#include <string>

// Recompute the disk usage line.
constexpr UINT VESKMSG_DISK_USAGE = 0x42B;

class CProjectCtrlMenu : public CVeskDialog
{
public:
    enum {
        IDC_BACK = 100,
        IDC_PROJECT_NAME = 101,
        IDC_SCAN_LABEL = 102,
        IDC_SCAN = 103,
        IDC_STATUS = 104,
        IDC_MARK_IMAGE = 106,
        IDC_MARK = 107,
        IDC_NEW_NODE_IMAGE = 108,
        IDC_NEW_NODE = 109,
        IDC_SCENE_IMAGE = 110,
        IDC_SCENE = 111,
        IDC_UPLOAD_IMAGE = 112,
        IDC_UPLOAD = 113,
        IDC_UPLOAD_PERCENT = 114,
        IDC_UPLOAD_STOP = 115,
        IDC_NET_STATE = 116,
        IDC_NET_IMAGE = 117,
        IDC_DISK_USAGE = 118,
        IDC_DISK_IMAGE = 119,
        IDC_DOWNLOAD_BAR = 120,
        IDC_DOWNLOAD_PERCENT = 121,
        IDC_UPLOAD_BAR = 122,
        IDC_UPLOAD_RATE = 123,
        IDC_SITE_CHECK_IMAGE = 124,
        IDC_SITE_CHECK = 125,
    };
    // Re-enables the scan button after a press.
    static constexpr UINT_PTR TIMER_SCAN_LOCK = 10;
    static constexpr UINT_PTR TIMER_UPLOAD_RATE = 11;
    static constexpr UINT kScanLockMs = 5000;
    static constexpr const char *kSubnetMask = "255.255.255.0";

    explicit CProjectCtrlMenu(CWnd *pParent = nullptr);

    // Where the disk usage line reads the data drive (default: statvfs).
    void SetDiskSpaceSource(DiskSpaceSource fnSource);

    // The control with this id, or null.
    CWnd *GetCtrl(int id) const;
    std::string GetCtrlText(int id) const;
    // The status line and the pie's text without the centring blanks.
    std::string GetStatusLine() const;
    std::string GetScanText() const;

    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

protected:
    BOOL OnPreInitCtrls(CVeskCtrlArray &table) override;
    BOOL OnPostInitCtrls() override;
    void OnStnClicked(int id) override;
    void OnTimer(UINT_PTR nIDEvent) override;
    // The window system's close never ends the program.
    void OnClose() override {}

private:
    void OnNodeEvent(WPARAM nEvent);
    void OnProgress(WPARAM nKind, LPARAM lParam);
    void ResetProgress();
    // Speed and time left of the running upload, asked of the main screen each second.
    void ShowUploadRate();
    void UpdateDiskUsage();
    void SetStatus(const std::string &strText);
    void SetCentred(int id, const std::string &strText);
    void SetText(int id, const std::string &strText);
    void OnScanClicked();
    void OnBackClicked();
    void OnUploadRequest(WPARAM wParam, LPARAM lParam);
    static LRESULT SendToMain(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);

    DiskSpaceSource m_fnDiskSpace;
    std::string m_strStatus;
    // A screen under 700 pixels (1024 x 600): a low back bar, the scan label
    // beside the pie, tighter rows.
    bool m_bCompact = false;
};
