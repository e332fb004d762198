// Writes files some seconds from now (the "late file" fault) on a thread of
// its own, so that a scan can end while its late files are still to come.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CDelayedWriter
{
public:
    explicit CDelayedWriter(std::string strStaging);
    ~CDelayedWriter();
    CDelayedWriter(const CDelayedWriter &) = delete;
    CDelayedWriter &operator=(const CDelayedWriter &) = delete;

    void WriteLater(const std::string &strPath, std::string strBytes, double dSeconds);
    // Forgets what is still pending (a reboot loses it).
    void DropPending();

private:
    struct Pending {
        std::chrono::steady_clock::time_point tDue;
        std::string strPath;
        std::string strBytes;
    };
    void Run();

    std::string m_strStaging;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::vector<Pending> m_vPending;
    bool m_bQuit = false;
    std::thread m_thread;
};
