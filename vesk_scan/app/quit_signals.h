// SIGTERM and SIGINT are how a Linux session asks a program to end (logout,
// shutdown, Ctrl-C): they run the program's quit sequence without questions
// instead of ending it on the spot, and never write a crash report.
#pragma once

#include <functional>

// Installs the handlers. Each signal calls fnQuit on a thread of its own
// (never inside the handler); when fnQuit answers false (nothing to quit
// yet) the process ends at once with exit code 0.
void InstallQuitSignals(std::function<bool()> fnQuit);
