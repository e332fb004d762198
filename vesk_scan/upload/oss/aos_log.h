// The client's own log lines: "[date time.ms] thread file:line message",
// on standard error unless a log file is set.
#pragma once

#include <cstdio>

// Each source file of the client defines kAosLogSource, the name its lines carry.
#define aos_error_log(...) aos_log_format(kAosLogSource, __LINE__, __VA_ARGS__)

void aos_log_format(const char *pszSource, int nLine, const char *pszFormat, ...) __attribute__((format(printf, 3, 4)));

// nullptr returns to standard error. The caller keeps the file open.
void aos_log_set_output(FILE *pFile);
