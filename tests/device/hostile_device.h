// A device that answers every request with raw bytes a test scripts, on plain
// TCP: whatever a broken or hostile device might send, down to a reply that
// drips in one byte at a time or never ends.
#pragma once

#include <atomic>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct HostileReply {
    std::string strBytes;  // sent as they stand (head and body)
    size_t nFillBytes = 0; // then this many blanks (a body of any size)
    int nDripMs = 0;       // > 0: one byte of strBytes per this many ms
};

class HostileDevice
{
public:
    HostileDevice() = default;
    ~HostileDevice();
    HostileDevice(const HostileDevice &) = delete;
    HostileDevice &operator=(const HostileDevice &) = delete;

    // Listens on addr:port (port 0: any free port); false when it cannot bind.
    bool Start(const std::string &strAddr = "127.0.0.1", int nPort = 0);
    int Port() const { return m_nPort; }
    void SetReply(const HostileReply &tReply);
    // Connections whose reply is still being written (dripping, filling).
    int BusyConnections() const { return m_nBusy; }

    // An HTTP 200 head announcing nLength body bytes, then the body.
    static std::string Http(const std::string &strBody, size_t nLength = std::string::npos);

private:
    void AcceptLoop();
    void Serve(int nSocket);

    int m_nListen = -1;
    int m_nPort = 0;
    std::atomic<bool> m_bStop{false};
    std::atomic<int> m_nBusy{0};
    std::thread m_acceptThread;
    mutable std::mutex m_mutex;
    HostileReply m_tReply;
    std::vector<std::thread> m_vServers;
};
