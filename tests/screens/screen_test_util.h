// Helpers for the screen tests: a console start folder with its own
// configuration, modal runs with actions inside, and operator input into
// edit fields as a touch tablet delivers it (a tap, then an input method).
#pragma once

#include "dialog/vesk_dialog.h"
#include "temp_dir.h"

#include <functional>
#include <string>

class QWidget;
class CVeskOperatorDlg;

// A start folder with config.js (and optionally the extended-features
// marker), an XDG data home and a data directory, loaded as the
// configuration. Leaves the previous configuration in place when destroyed.
class ConsoleFolder
{
public:
    explicit ConsoleFolder(const std::string &strConfigJs = "{}", bool bExtendFeature = false);
    std::string StartDir() const { return m_dir.Sub("start"); }
    std::string DataDir() const { return m_dir.Sub("data"); }
    std::string ProjectRoot() const { return DataDir() + "/project"; }
    std::string LocalFile() const;
    const TempDir &Dir() const { return m_dir; }

private:
    TempDir m_dir;
};

// Runs the main screen modally as the start-up does (a hidden frame, the
// panel table, the screen's size); during runs inside the modal loop and
// must end it (VESKMSG_QUIT).
INT_PTR RunMainScreen(CVeskOperatorDlg &dlg, const std::function<void()> &during);

// Places the dialog at (x, y, cx, cy), runs it modally with during running
// inside the modal loop, and returns its result.
INT_PTR RunModal(CDialog &dlg, int x, int y, int cx, int cy, const std::function<void()> &during);

// The Qt field inside an edit control of dlg (line or multi-line).
QWidget *EditField(const CVeskDialog &dlg, int id);
// A tap on the field, then the text committed by an input method (what an
// on-screen keyboard does), replacing what the field held.
void TypeByInputMethod(const CVeskDialog &dlg, int id, const std::string &text);
// A tap in the middle of the control with that id.
void TapCtrl(const CVeskDialog &dlg, int id);

// A tap on cell k of a thumbnail grid control of dlg.
void TapGridCell(const CVeskDialog &dlg, int id, int k);
// Writes a project folder under strRoot with a project.js holding a header
// only (and nScenes scenes).
void WriteProjectFolder(const std::string &strRoot, const std::string &strGuid, const std::string &strName,
                        const std::string &strCtime, int nUploadStatus = 0, int nScenes = 1);
// Makes the test program's folder (the runtime folder with ico/) the current
// directory, as the console does at start.
void EnterRuntimeDir();
