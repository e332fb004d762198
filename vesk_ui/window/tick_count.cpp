/*
 * Supplies millisecond ticks from a replaceable source: GetTickCount copies the installed function
 * under a mutex and falls back to the steady clock when none is set.
 */
#include "window/tick_count.h"

#include <chrono>
#include <mutex>

namespace
{

std::mutex g_mutex;
std::function<DWORD()> g_source;

DWORD SteadyTicks()
{
    using namespace std::chrono;
    return static_cast<DWORD>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

} // namespace

DWORD GetTickCount()
{
    std::function<DWORD()> source;
    {
        std::lock_guard lock(g_mutex);
        // The copy lets a slow source run without holding g_mutex.
        source = g_source;
    }
    return source ? source() : SteadyTicks();
}

void VeskUI_SetTickSource(std::function<DWORD()> source)
{
    std::lock_guard lock(g_mutex);
    g_source = std::move(source);
}
