// Requests for the worker thread to fetch a node's files from the device.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

enum DownloadRequestKind {
    DOWNLOAD_KIND_SUMMARY = 1,  // the node's summary file
    DOWNLOAD_KIND_POSITION = 2, // the files of one image position
};

// Data mask bits of a position request.
constexpr uint32_t DOWNLOAD_BIT_COLOR = 0x1;
constexpr uint32_t DOWNLOAD_BIT_DEPTH = 0x2;
constexpr uint32_t DOWNLOAD_BIT_COLOR2 = 0x4;
constexpr uint32_t DOWNLOAD_BIT_DEPTH2 = 0x8;
constexpr uint32_t DOWNLOAD_BIT_ALIGN = 0x10;
constexpr uint32_t DOWNLOAD_BIT_COLOR3 = 0x20;
constexpr uint32_t DOWNLOAD_BIT_COLOR_2 = 0x40; // second bracketed exposure
constexpr uint32_t DOWNLOAD_BIT_COLOR_3 = 0x80; // third bracketed exposure

struct DownloadRequest {
    int32_t nKind = DOWNLOAD_KIND_POSITION;
    int32_t nNodeId = 0;
    uint32_t nDataMask = 0; // 0 for a summary request
    int16_t h = 0;
    int16_t v = 0;
};

// FIFO with a lock of its own, independent of the project lock.
class CDownloadQueue
{
public:
    void Append(const DownloadRequest &tRequest);
    // Moves the whole contents to the caller (replacing vOut) and leaves the
    // queue empty; false when there was nothing.
    bool TakeAll(std::vector<DownloadRequest> &vOut);
    void ReplaceAll(std::vector<DownloadRequest> vRequests);
    void Clear();
    bool IsEmpty() const;

private:
    mutable std::mutex m_mutex;
    std::vector<DownloadRequest> m_vRequests;
};
