// The simulator's log: one line per command received and per file written,
// on standard error, safe to call from any thread.
#pragma once

void SimLog(const char *pszFormat, ...) __attribute__((format(printf, 1, 2)));
