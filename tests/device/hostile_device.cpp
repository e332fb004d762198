/*
 * Serves scripted replies over plain TCP. An accept thread starts one server thread per
 * connection, and each of these reads the whole request, then writes the reply bytes (all at once
 * or one byte per drip interval), then the blank filler, and then half-closes. A connection copies
 * the reply under the mutex when it starts, so SetReply may be called while the device runs. The
 * destructor sets m_bStop, which ends the accept loop and cuts off every read, drip and fill, and
 * then it joins all threads.
 */
#include "hostile_device.h"

#include <arpa/inet.h>
#include <chrono>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{

// Reads the request head and its announced body, so that the client sees its
// request taken before the reply starts.
void ReadRequest(int nSocket, const std::atomic<bool> &bStop)
{
    std::string strIn;
    // Stays npos until the blank line ending the head has arrived; after that it is the total
    // request size.
    size_t nWanted = std::string::npos;
    char szBuf[4096];
    while (!bStop) {
        pollfd p{nSocket, POLLIN, 0};
        // The 100 ms poll timeout lets the loop see m_bStop at least every 100 ms, even from a
        // client that never sends.
        if (poll(&p, 1, 100) <= 0)
            continue;
        ssize_t n = recv(nSocket, szBuf, sizeof(szBuf), 0);
        // A closed peer or a receive error ends reading, and the reply is still attempted.
        if (n <= 0)
            return;
        strIn.append(szBuf, static_cast<size_t>(n));
        size_t nHead = strIn.find("\r\n\r\n");
        if (nHead == std::string::npos)
            continue;
        if (nWanted == std::string::npos) {
            size_t nLength = 0;
            const char *pszKey = "Content-Length:";
            size_t nAt = strIn.find(pszKey);
            // The key is only looked for before the end of the head and must match exactly;
            // without it the body counts as empty.
            if (nAt != std::string::npos && nAt < nHead)
                nLength = strtoul(strIn.c_str() + nAt + strlen(pszKey), nullptr, 10);
            // For example, a head ending at offset 120 with Content-Length: 10 needs 120 + 4 + 10
            // = 134 bytes.
            nWanted = nHead + 4 + nLength;
        }
        if (strIn.size() >= nWanted)
            return;
    }
}

bool SendAll(int nSocket, const char *p, size_t n)
{
    while (n > 0) {
        // MSG_NOSIGNAL makes a send to a closed client fail with an error instead of raising
        // SIGPIPE in the test process.
        ssize_t nSent = send(nSocket, p, n, MSG_NOSIGNAL);
        if (nSent <= 0)
            return false;
        p += nSent;
        n -= static_cast<size_t>(nSent);
    }
    return true;
}

} // namespace

HostileDevice::~HostileDevice()
{
    // The flag is set first, so the accept loop and every server loop end within one poll period
    // and the joins can return.
    m_bStop = true;
    if (m_acceptThread.joinable())
        m_acceptThread.join();
    // The accept thread is already joined here, so no new server threads are added while this loop
    // runs.
    for (std::thread &t : m_vServers)
        t.join();
    if (m_nListen >= 0)
        close(m_nListen);
}

bool HostileDevice::Start(const std::string &strAddr, int nPort)
{
    m_nListen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_nListen < 0)
        return false;
    int nOn = 1;
    // SO_REUSEADDR lets a fixed port be bound again right after an earlier test closed it.
    setsockopt(m_nListen, SOL_SOCKET, SO_REUSEADDR, &nOn, sizeof(nOn));
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(nPort));
    if (inet_pton(AF_INET, strAddr.c_str(), &a.sin_addr) != 1 ||
        bind(m_nListen, reinterpret_cast<sockaddr *>(&a), sizeof(a)) != 0 || listen(m_nListen, 16) != 0)
        return false;
    socklen_t nLen = sizeof(a);
    // When port 0 was asked for, the kernel's choice is read back here, so Port() gives the real
    // port.
    getsockname(m_nListen, reinterpret_cast<sockaddr *>(&a), &nLen);
    m_nPort = ntohs(a.sin_port);
    // The accept thread starts only after the socket listens and m_nPort is set.
    m_acceptThread = std::thread([this] { AcceptLoop(); });
    return true;
}

void HostileDevice::SetReply(const HostileReply &tReply)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_tReply = tReply;
}

std::string HostileDevice::Http(const std::string &strBody, size_t nLength)
{
    // nLength lets the head announce a size other than the body's; for example, Http("{}", 1000)
    // announces 1000 bytes but sends only 2.
    return "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
           std::to_string(nLength == std::string::npos ? strBody.size() : nLength) + "\r\nConnection: close\r\n\r\n" +
           strBody;
}

void HostileDevice::AcceptLoop()
{
    while (!m_bStop) {
        pollfd p{m_nListen, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0)
            continue;
        int nSocket = accept4(m_nListen, nullptr, nullptr, SOCK_CLOEXEC);
        if (nSocket < 0)
            continue;
        // The count is raised before the thread exists and lowered only after the socket is
        // closed, so BusyConnections never under-counts an open reply.
        ++m_nBusy;
        m_vServers.emplace_back([this, nSocket] {
            Serve(nSocket);
            close(nSocket);
            --m_nBusy;
        });
    }
}

void HostileDevice::Serve(int nSocket)
{
    // The copy keeps a later SetReply from changing a reply that is already being sent.
    HostileReply tReply;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        tReply = m_tReply;
    }
    ReadRequest(nSocket, m_bStop);
    if (tReply.nDripMs > 0) {
        for (char c : tReply.strBytes) {
            if (m_bStop || !SendAll(nSocket, &c, 1))
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(tReply.nDripMs));
        }
    } else if (!SendAll(nSocket, tReply.strBytes.data(), tReply.strBytes.size())) {
        return;
    }
    // The filler goes out in chunks of up to 64 KiB; for example, nFillBytes 100000 is sent as
    // 65536 bytes and then 34464.
    const std::string strFill(64 * 1024, ' ');
    for (size_t nLeft = tReply.nFillBytes; nLeft > 0 && !m_bStop;) {
        size_t n = std::min(nLeft, strFill.size());
        if (!SendAll(nSocket, strFill.data(), n))
            return;
        nLeft -= n;
    }
    // Half-closing tells the client the reply is complete; the connection's thread then closes the
    // socket.
    shutdown(nSocket, SHUT_WR);
}
