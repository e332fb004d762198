/*
 * Turns bytes sent and bytes expected into an upload's speed and time left. m_nSent is atomic, so
 * transfer callbacks add to it from any thread; the totals and the sample window are under
 * m_mutex. Speed keeps samples over about the last three seconds. SecondsLeft subtracts finished
 * archives and the current archive's sent bytes from the total.
 */
#include "upload/upload_rate.h"

#include "app/ui_text.h"

#include <cstdio>

namespace
{

// Long enough to smooth rsync's and curl's bursts, short enough to follow a
// change of link within seconds.
constexpr auto kWindow = std::chrono::seconds(3);

} // namespace

void CUploadRate::AddTotal(int64_t nBytes)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_nTotal += nBytes;
}

void CUploadRate::BeginArchive()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_nSentAtArchive = m_nSent;
}

void CUploadRate::EndArchive(int64_t nBytes)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_nFinished += nBytes;
    // The archive's full size counts as finished whatever was sent, and the baseline moves so its
    // sent bytes are not counted twice.
    m_nSentAtArchive = m_nSent;
}

double CUploadRate::Speed(Clock::time_point tNow)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_samples.emplace_back(tNow, m_nSent.load());
    // At least two samples stay. The front goes while the second is already older than the window,
    // so the span is at least three seconds: for example, samples at 0, 1, 2 and 3.5 s keep all
    // four, a span of 3.5 s.
    while (m_samples.size() > 2 && tNow - m_samples[1].first >= kWindow)
        m_samples.pop_front();
    const auto &tFirst = m_samples.front();
    const double dSeconds = std::chrono::duration<double>(tNow - tFirst.first).count();
    // The first call has one sample and a span of 0, so it reports 0.
    if (dSeconds < 0.2)
        return 0.0;
    return static_cast<double>(m_samples.back().second - tFirst.second) / dSeconds;
}

int64_t CUploadRate::SecondsLeft(double dSpeed) const
{
    if (dSpeed <= 0.0)
        return -1;
    std::lock_guard<std::mutex> lock(m_mutex);
    // For example, a total of 100 MB with 40 finished and 10 sent of the current archive leaves 50
    // MB; at 2 MB/s that is 25 s.
    const int64_t nLeft = m_nTotal - m_nFinished - (m_nSent - m_nSentAtArchive);
    return nLeft <= 0 ? 0 : static_cast<int64_t>(static_cast<double>(nLeft) / dSpeed + 0.5);
}

std::string CUploadRate::Text(Clock::time_point tNow)
{
    const double dSpeed = Speed(tNow);
    return FormatText(dSpeed, SecondsLeft(dSpeed));
}

std::string CUploadRate::FormatText(double dBytesPerSecond, int64_t nSecondsLeft)
{
    char szSpeed[32];
    // For example, 2,516,582 B/s prints "2.4 MB/s" and 500,000 B/s prints "488 KB/s".
    if (dBytesPerSecond >= 1024.0 * 1024.0)
        snprintf(szSpeed, sizeof(szSpeed), "%.1f MB/s", dBytesPerSecond / (1024.0 * 1024.0));
    else
        snprintf(szSpeed, sizeof(szSpeed), "%.0f KB/s", dBytesPerSecond / 1024.0);
    char szLeft[32] = "--:--:--";
    if (nSecondsLeft >= 0) {
        // 359999 s is 99:59:59, so the hours stay two digits.
        const int64_t nCapped = nSecondsLeft > 359999 ? 359999 : nSecondsLeft;
        snprintf(szLeft, sizeof(szLeft), "%02lld:%02lld:%02lld", static_cast<long long>(nCapped / 3600),
                 static_cast<long long>(nCapped / 60 % 60), static_cast<long long>(nCapped % 60));
    }
    return std::string(szSpeed) + TrText("UploadRate", ", 剩余 ") + szLeft;
}
