/*
 * Probes TCP ports with plain IPv4 connects and finds free loopback ports by binding to port 0.
 * Each probe owns its socket through SocketGuard, so every early return closes it.
 */
#include "tcp_port.h"

#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace
{

// Closes a socket however the probe ends.
struct SocketGuard {
    int fd;
    ~SocketGuard()
    {
        if (fd >= 0)
            close(fd);
    }
};

} // namespace

bool TcpPortAnswers(const std::string &strAddr, int nPort)
{
    SocketGuard s{socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)};
    sockaddr_in tAddr{};
    tAddr.sin_family = AF_INET;
    // Only numeric IPv4 addresses parse; a host name fails inet_pton and counts as not answering.
    tAddr.sin_port = htons(static_cast<uint16_t>(nPort));
    if (s.fd < 0 || inet_pton(AF_INET, strAddr.c_str(), &tAddr.sin_addr) != 1)
        return false;
    return connect(s.fd, reinterpret_cast<sockaddr *>(&tAddr), sizeof(tAddr)) == 0;
}

bool WaitForTcpPort(const std::string &strAddr, int nPort, int nTimeoutMs)
{
    auto tEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(nTimeoutMs);
    while (std::chrono::steady_clock::now() < tEnd) {
        if (TcpPortAnswers(strAddr, nPort))
            return true;
        // Polls every 10 ms. A timeout of zero or less returns false without probing.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

int FreeLoopbackPort()
{
    SocketGuard s{socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)};
    sockaddr_in tAddr{};
    tAddr.sin_family = AF_INET;
    tAddr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t nLen = sizeof(tAddr);
    // Binding port 0 makes the kernel pick an unused port, which getsockname reads back. Any
    // failure returns 0.
    if (s.fd < 0 || bind(s.fd, reinterpret_cast<sockaddr *>(&tAddr), sizeof(tAddr)) != 0 ||
        getsockname(s.fd, reinterpret_cast<sockaddr *>(&tAddr), &nLen) != 0)
        return 0;
    return ntohs(tAddr.sin_port);
}
