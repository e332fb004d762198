// Project ids and time stamps.
#pragma once

#include <string>

// Local time as "%Y-%m-%d %H:%M:%S".
std::string NowText();

// "YYMMDD-HHMM-NNN": the local time and a counter kept in strIdFile (the
// program's current directory by default) as one 4-byte little-endian integer.
// Each call reads it (0 when missing or unreadable), adds 1 and writes it back
// atomically. Three digits are a minimum width, not a limit.
std::string MakeProjectGuid(const std::string &strIdFile = "id.tmp");
