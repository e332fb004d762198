// Crash reports. A fatal signal (SIGSEGV, SIGFPE, SIGILL, SIGABRT, SIGBUS),
// std::terminate or a failed allocation writes "crash_<local time>_20902.dmp"
// into the current directory and ends the process at once with exit code 1,
// without any clean-up. The file is a core image of the whole process made by
// gdb (the crashing thread first, so "bt" shows the fault), or, when gdb is
// missing or fails, a text report: the reason, the faulting address, a
// backtrace of every thread that answers and the memory map. A fault while
// the report is written ends the process at once; a fatal signal that
// another process sends meanwhile is ignored, so the report is finished.
#pragma once

// Installs the handlers for the whole process and gives the calling thread a
// signal stack of its own. Call first thing at start-up; a second call only
// looks up gdb again in PATH.
void InstallCrashHandlers();

// Gives the calling thread an alternate signal stack (freed when the thread
// ends), so that a stack overflow on it still writes a report.
void PrepareThreadForCrashReport();
