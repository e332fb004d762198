/*
 * Keeps a fixed table of panel windows and their handles, indexed by slot, with atomic entries so
 * any thread can read them. Out-of-range slots are ignored on write and read as null.
 */
#include "app/operator_app_panels.h"

#include "window/wnd.h"

#include <array>
#include <atomic>

namespace
{

std::array<std::atomic<CWnd *>, PANEL_COUNT> g_panels{};
std::array<std::atomic<HWND>, PANEL_COUNT> g_handles{};

bool ValidSlot(int nSlot)
{
    return nSlot >= 0 && nSlot < PANEL_COUNT;
}

} // namespace

void AllocPanelTable()
{
    for (int i = 0; i < PANEL_COUNT; ++i) {
        g_panels[static_cast<size_t>(i)] = nullptr;
        g_handles[static_cast<size_t>(i)] = nullptr;
    }
}

void SetPanel(int nSlot, CWnd *pWnd)
{
    if (!ValidSlot(nSlot))
        return;
    g_panels[static_cast<size_t>(nSlot)] = pWnd;
    // The handle is stored when the panel is set, and a null panel clears both entries.
    g_handles[static_cast<size_t>(nSlot)] = pWnd ? pWnd->GetSafeHwnd() : nullptr;
}

CWnd *GetPanel(int nSlot)
{
    return ValidSlot(nSlot) ? g_panels[static_cast<size_t>(nSlot)].load() : nullptr;
}

HWND GetPanelHwnd(int nSlot)
{
    return ValidSlot(nSlot) ? g_handles[static_cast<size_t>(nSlot)].load() : nullptr;
}
