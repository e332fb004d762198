#pragma once

// The library's version text, for the about line and for checking that the
// program loaded the library it was built with.
const char *VeskUI_Version();
