// The speed and time left of an upload, from the bytes really sent (the
// object-storage requests' bodies as curl takes them, rsync's own progress),
// for the screens and veskctl: "2.4 MB/s, 剩余 00:03:12".
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>

class CUploadRate
{
public:
    using Clock = std::chrono::steady_clock;

    // An archive of this size joins the upload.
    void AddTotal(int64_t nBytes);
    // The transfer of an archive begins or ends (ok or not: it is no longer ahead).
    void BeginArchive();
    void EndArchive(int64_t nBytes);
    // Bytes sent, from any thread.
    void AddSent(int64_t nBytes) { m_nSent += nBytes; }
    std::atomic<int64_t> &SentCounter() { return m_nSent; }

    // Bytes per second over the last few seconds; takes a sample at tNow.
    double Speed(Clock::time_point tNow = Clock::now());
    // Seconds left at that speed; -1 when there is no speed to tell by.
    int64_t SecondsLeft(double dSpeed) const;
    // "2.4 MB/s, 剩余 00:03:12"; the time left "--:--:--" while nothing moves.
    std::string Text(Clock::time_point tNow = Clock::now());

    static std::string FormatText(double dBytesPerSecond, int64_t nSecondsLeft);

private:
    std::atomic<int64_t> m_nSent{0};
    mutable std::mutex m_mutex;
    int64_t m_nTotal = 0;                                        // under m_mutex
    int64_t m_nFinished = 0;                                     // under m_mutex: bytes of archives done with
    int64_t m_nSentAtArchive = 0;                                // under m_mutex: m_nSent when the archive began
    std::deque<std::pair<Clock::time_point, int64_t>> m_samples; // under m_mutex
};
