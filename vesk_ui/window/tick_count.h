// Millisecond tick count, with a hook so tests can drive time by hand.
#pragma once

#include "window/win_types.h"

#include <functional>

DWORD GetTickCount();
// Replaces the clock (an empty function restores the real one).
void VeskUI_SetTickSource(std::function<DWORD()> source);
