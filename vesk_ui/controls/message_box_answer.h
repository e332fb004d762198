// A hook for tests and headless runs: answers queued here are taken by the
// next message boxes, which then return at once without showing anything.
#pragma once

#include <optional>
#include <string>

void VeskMessageBox_SetNextAnswer(int nAnswer);
// The next queued answer, taken out of the queue; none when empty.
std::optional<int> VeskMessageBox_TakeNextAnswer();
// The text of the last message box asked for (shown or answered).
std::string VeskMessageBox_LastText();
void VeskMessageBox_RecordText(const std::string &text);
