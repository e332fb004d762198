// CSiteCheckPanel: "现场检查", the left-hand panel that tells
// the crew, before it packs up, whether each scene of the open project is
// ready to leave: each scene's six rules with a level icon and word, and
// under each rule the nodes it names. Tapping a node's row selects it on
// the plan; while the panel is open the plan outlines every red node in red.
// It alternates with the scan control menu, as the pre-edit menu does; the
// main screen owns it and opens it on VESKMSG_SITE_CHECK_OPEN.
#pragma once

#include "dialog/vesk_dialog.h"
#include "project/site_check.h"

#include <memory>
#include <vector>

class CVeskImageList;

// To the main screen: outline these nodes red on the plan (lParam: a
// const std::vector<int32_t> * of node ids; null takes every outline off).
constexpr UINT VESKMSG_SITE_CHECK_OUTLINE = 0x450;
// To the main screen: select node wParam on the plan (switching to its
// scene) and bring it into view. Answers nonzero when it did.
constexpr UINT VESKMSG_SITE_CHECK_SELECT = 0x451;
// To the main screen: check the open project and show the panel.
constexpr UINT VESKMSG_SITE_CHECK_OPEN = 0x452;

class CSiteCheckPanel : public CVeskDialog
{
public:
    enum {
        IDC_BACK = 100,
        IDC_VERDICT = 101,
        IDC_LIST = 102,
        IDC_RECHECK = 103,
    };

    explicit CSiteCheckPanel(CWnd *pParent = nullptr);
    ~CSiteCheckPanel() override;

    CWnd *GetCtrl(int id) const;
    // In place of the scan control menu: checks the open project and shows.
    void Open();
    // Back to the scan control menu; the plan's outlines go.
    void Close();
    // Checks the main screen's open project again and fills the list.
    void Refresh();

    const SiteCheck &GetCheck() const { return m_check; }
    // The list row that names the node under the rule of the scene; -1 when none does.
    int RowOfIssue(int32_t nSceneId, SiteRule eRule, int32_t nNodeId) const;

protected:
    BOOL OnPreInitCtrls(CVeskCtrlArray &table) override;
    BOOL OnPostInitCtrls() override;
    void OnStnClicked(int id) override;
    void OnListClicked(int id, int index) override;
    // The window system's close never ends the program.
    void OnClose() override {}

private:
    struct Row {
        int32_t nSceneId = -1;
        int nRule = -1;      // SiteRule, -1 for a scene's heading
        int32_t nNodeId = 0; // the node an issue row names
    };
    void AddRow(const std::string &strText, int nIcon, const Row &tRow);
    void ShowVerdict();

    SiteCheck m_check;
    std::vector<Row> m_vRows;
    std::vector<int32_t> m_vRed;
    std::unique_ptr<CVeskImageList> m_pIcons;
};
