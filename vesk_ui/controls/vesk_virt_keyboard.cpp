/*
 * Gives no keyboard instance, and both show calls do nothing.
 */
#include "controls/vesk_virt_keyboard.h"

CVeskVirtKeyboard *CVeskVirtKeyboard::GetInstance()
{
    return nullptr;
}

void CVeskVirtKeyboard::Show(BOOL)
{
}

void CVeskVirtKeyboard::AnimationShow(const CPoint &, const CPoint &, int, int, int)
{
}
