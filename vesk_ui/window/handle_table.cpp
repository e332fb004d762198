/*
 * Maps numeric handles to window objects under one mutex. The counter only grows, so a removed
 * handle is never handed out again and looks up as null.
 */
#include "window/handle_table.h"

#include <cstdint>
#include <mutex>
#include <unordered_map>

namespace vesk_window
{
namespace
{

struct HandleTable {
    std::mutex mutex;
    std::unordered_map<std::uintptr_t, CWnd *> windows;
    std::uintptr_t nNext = 0x10000;
};

HandleTable &Table()
{
    // Never deleted, so calls made while other statics are being destroyed still find the table.
    static HandleTable *table = new HandleTable; // lives as long as the process
    return *table;
}

} // namespace

HWND AddHandle(CWnd *pWnd)
{
    HandleTable &t = Table();
    std::lock_guard lock(t.mutex);
    std::uintptr_t n = t.nNext++;
    t.windows[n] = pWnd;
    return reinterpret_cast<HWND>(n);
}

void RemoveHandle(HWND hWnd)
{
    HandleTable &t = Table();
    std::lock_guard lock(t.mutex);
    // Erasing an unknown handle does nothing.
    t.windows.erase(reinterpret_cast<std::uintptr_t>(hWnd));
}

CWnd *LookupHandle(HWND hWnd)
{
    HandleTable &t = Table();
    std::lock_guard lock(t.mutex);
    auto it = t.windows.find(reinterpret_cast<std::uintptr_t>(hWnd));
    return it == t.windows.end() ? nullptr : it->second;
}

} // namespace vesk_window
