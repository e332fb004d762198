/*
 * Keeps, under one mutex, a queue of answers that the next message boxes take in the order they
 * were queued, along with the text of the last box asked for.
 */
#include "controls/message_box_answer.h"

#include <deque>
#include <mutex>

namespace
{

std::mutex g_mutex;
std::deque<int> g_answers;
std::string g_lastText;

} // namespace

void VeskMessageBox_SetNextAnswer(int nAnswer)
{
    std::lock_guard lock(g_mutex);
    g_answers.push_back(nAnswer);
}

std::optional<int> VeskMessageBox_TakeNextAnswer()
{
    std::lock_guard lock(g_mutex);
    if (g_answers.empty())
        return std::nullopt;
    int n = g_answers.front();
    g_answers.pop_front();
    return n;
}

std::string VeskMessageBox_LastText()
{
    std::lock_guard lock(g_mutex);
    return g_lastText;
}

void VeskMessageBox_RecordText(const std::string &text)
{
    std::lock_guard lock(g_mutex);
    g_lastText = text;
}
