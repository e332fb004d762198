/*
 * A worker thread, started by the constructor, sleeps on the condition variable until the earliest
 * pending file is due, then writes it with the lock released. WriteLater queues an entry and wakes
 * the worker, so a sooner deadline is noticed. The destructor sets the quit flag and joins, so
 * entries still pending at that point are never written.
 */
#include "delayed_writer.h"

#include "file_drop.h"
#include "sim_log.h"

#include <algorithm>

CDelayedWriter::CDelayedWriter(std::string strStaging) : m_strStaging(std::move(strStaging))
{
    m_thread = std::thread([this] { Run(); });
}

CDelayedWriter::~CDelayedWriter()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bQuit = true;
    }
    m_cv.notify_all();
    m_thread.join();
}

void CDelayedWriter::WriteLater(const std::string &strPath, std::string strBytes, double dSeconds)
{
    auto tDue = std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                       std::chrono::duration<double>(dSeconds));
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_vPending.push_back({tDue, strPath, std::move(strBytes)});
    }
    m_cv.notify_all();
}

void CDelayedWriter::DropPending()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_vPending.clear();
}

void CDelayedWriter::Run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_bQuit) {
        if (m_vPending.empty()) {
            m_cv.wait(lock);
            continue;
        }
        auto it = std::min_element(m_vPending.begin(), m_vPending.end(),
                                   [](const Pending &a, const Pending &b) { return a.tDue < b.tDue; });
        if (std::chrono::steady_clock::now() < it->tDue) {
            // The wait ends early when WriteLater notifies; the loop then picks the earliest entry
            // again.
            m_cv.wait_until(lock, it->tDue);
            continue;
        }
        Pending tDue = std::move(*it);
        m_vPending.erase(it);
        // Writing without the lock keeps WriteLater and DropPending from waiting on the disk. An
        // entry already taken here is no longer reached by DropPending.
        lock.unlock();
        bool bOk = DropFile(m_strStaging, tDue.strPath, tDue.strBytes);
        SimLog("file %s %s (%zu bytes, late)", bOk ? "written" : "NOT written", tDue.strPath.c_str(),
               tDue.strBytes.size());
        lock.lock();
    }
}
