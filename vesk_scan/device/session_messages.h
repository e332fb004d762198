// Message ids of the scan session: thread messages of the scan and worker
// threads, and the main screen's window messages the session sends or posts.
#pragma once

#include "window/win_types.h"

// Thread messages (both loops accept 0x400-0x40C).
constexpr UINT VESKMSG_THREAD_FIRST = 0x400;
constexpr UINT VESKMSG_THREAD_LAST = 0x40C;
constexpr UINT VESKMSG_QUIT_THREAD = 0x401;
constexpr UINT VESKMSG_DOWNLOAD_METADATA = 0x402;
constexpr UINT VESKMSG_VERIFY_DATA = 0x403;
constexpr UINT MSG_BUILD_LAYOUT_FILE = 0x405;
constexpr UINT VESKMSG_ASYNCSTART_SCAN = 0x408;

// Window messages of the main screen: the side menus, the project manager,
// the layout editing, the upload task and the scan session all reach it
// through these rather than by calls.
constexpr UINT VESKMSG_DEVICE_ERROR = 0x409;
constexpr UINT VESKMSG_SYSTEM_SETTING = 0x428;
constexpr UINT VESKMSG_QUIT = 0x429; // runs the quit sequence
constexpr UINT VESKMSG_SHOW_INFO_PANEL = 0x42C;
constexpr UINT VESKMSG_NET_STATE = 0x42E; // also sent on to the scan control menu
constexpr UINT VESKMSG_PROGRESS =
    0x42F; // forwarded unchanged to the scan control menu; upload: wParam 0, lParam the percent
constexpr UINT VESKMSG_UPLOAD_TEXT = 0x431;  // sent; wParam the text (valid during the call), lParam the generation
constexpr UINT VESKMSG_LOAD_PROJECT = 0x432; // wParam = guid text, lParam = scene id
constexpr UINT VESKMSG_CLOSE_PROJECT = 0x433;
constexpr UINT VESKMSG_NEW_PROJECT = 0x434;
constexpr UINT VESKMSG_UPLOAD_REQUEST = 0x435;
constexpr UINT VESKMSG_UPLOAD_STOP = 0x436;
constexpr UINT VESKMSG_UPLOAD_FINISHED = 0x437; // posted; lParam the generation of the upload that ended
constexpr UINT VESKMSG_PROJECT_CTRL = 0x438;
constexpr UINT VESKMSG_PROJECT_PROP = 0x43A;
constexpr UINT VESKMSG_NEW_NODE = 0x43B;
constexpr UINT VESKMSG_DELETE_NODE = 0x43C;
constexpr UINT VESKMSG_PROJECT_NAME = 0x43E; // to the scan control menu; lParam = name, valid during the call
constexpr UINT VESKMSG_NODE_EVENT = 0x43F;
constexpr UINT VESKMSG_ADD_SCENE = 0x444;
constexpr UINT VESKMSG_EDIT_SCENE = 0x445;
constexpr UINT VESKMSG_SWITCH_SCENE = 0x447;
constexpr UINT VESKMSG_SCENE_MENU = 0x448;
constexpr UINT VESKMSG_REFRESH_PREVIEW = 0x449;
// Sent to the main screen; wParam a std::string * that gets the running
// upload's "2.4 MB/s, 剩余 00:03:12". Returns 1 while an upload runs.
constexpr UINT VESKMSG_UPLOAD_RATE = 0x44A;

// wParam of VESKMSG_PROGRESS.
constexpr WPARAM PROGRESS_SCAN = 2;     // lParam = (percent << 16) | elapsed seconds
constexpr WPARAM PROGRESS_DOWNLOAD = 3; // lParam = percent
constexpr WPARAM PROGRESS_RESET = 4;

// wParam of VESKMSG_NODE_EVENT (lParam = node id).
enum NodeEvent {
    NODE_EVENT_ADDED = 0,
    NODE_EVENT_START_ASKED = 1,
    NODE_EVENT_STOP_ASKED = 2,
    NODE_EVENT_NOT_STARTED = 3,
    NODE_EVENT_STARTED = 4,
    NODE_EVENT_FINISHED = 5,
    NODE_EVENT_DOWNLOAD_FAILED = 6,
    NODE_EVENT_STOPPED = 7,
    NODE_EVENT_LAYOUT_BUILT = 8,
    NODE_EVENT_UPLOAD_ENDED = 10,
    NODE_EVENT_VERIFIED = 11,
    NODE_EVENT_PROJECTION_FAILED = 12,
};

// Timers of the main screen.
constexpr UINT TMEVT_NET_STATE = 100;
constexpr UINT TMEVT_SCANNING = 101;
constexpr UINT TMEVT_SCANNINGSTOP_VERIFY = 102;
