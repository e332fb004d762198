// Trace output: the Linux stand-in for the debugger output is standard error.
#pragma once

// printf-style; the text is cut to at most 4095 characters.
void DebugTrace(const char *pszFormat, ...) __attribute__((format(printf, 1, 2)));

// Writes "<function>()-><text>", used for the " into" / " out" lines.
void DebugTraceFn(const char *pszFunction, const char *pszText);

// Whether the environment asks for the chatty traces as well (VESK_TRACE set
// and not empty); the usual ones are always written.
bool IsTracingOn();
