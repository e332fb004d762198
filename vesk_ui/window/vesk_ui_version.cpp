/*
 * Returns the library's fixed version text.
 */
#include "window/vesk_ui_version.h"

const char *VeskUI_Version()
{
    return "1.0.0";
}
