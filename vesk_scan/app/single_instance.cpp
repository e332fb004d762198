/*
 * Keeps one console per user. Acquire takes a nonblocking exclusive flock on the lock file, which
 * stays held while m_lockFd is open. The first instance then calls Listen, which binds a Unix
 * socket and starts a server thread that answers each "show" line with the number onShow returns.
 * A second instance calls AskFirstToShow to send that line and read the number back. A wake pipe
 * lets the destructor stop the server thread's poll and join it before the socket file is removed.
 */
#include "app/single_instance.h"

#include "app/debug_trace.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace
{

std::string BasePath(const std::string &strName)
{
    // Without XDG_RUNTIME_DIR, the uid in the name keeps users who share /tmp apart.
    const char *runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime)
        return std::string(runtime) + "/" + strName;
    return "/tmp/" + strName + "-" + std::to_string(getuid());
}

bool FillAddress(const std::string &strPath, sockaddr_un &addr)
{
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    // A path that does not fit in sun_path together with its terminating zero is refused; the
    // memset above supplies that zero.
    if (strPath.size() >= sizeof addr.sun_path)
        return false;
    std::memcpy(addr.sun_path, strPath.c_str(), strPath.size());
    return true;
}

// Reads one line of at most 63 bytes within the time left; empty on failure.
std::string ReadLine(int fd, int nTimeoutMs)
{
    std::string line;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(nTimeoutMs);
    while (line.size() < 64) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd p{fd, POLLIN, 0};
        // Each byte waits only for what is left of the overall deadline, so a peer that sends
        // slowly still times out after nTimeoutMs in total.
        if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0)
            return "";
        char c = 0;
        if (read(fd, &c, 1) != 1)
            return "";
        if (c == '\n')
            return line;
        line += c;
    }
    return "";
}

bool WriteAll(int fd, const std::string &s)
{
    // MSG_NOSIGNAL keeps a peer that has already closed from raising SIGPIPE; a short send counts
    // as failure.
    return send(fd, s.data(), s.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(s.size());
}

} // namespace

CSingleInstance::CSingleInstance(std::string strName) : m_strBase(BasePath(strName))
{
}

CSingleInstance::~CSingleInstance()
{
    // Any byte on the wake pipe makes Serve return. The thread is joined before the descriptors
    // and m_onShow it uses are destroyed.
    if (m_server.joinable()) {
        char c = 'q';
        (void)!write(m_wakeWrite.Get(), &c, 1);
        m_server.join();
    }
    // Only an object whose Listen created the listening socket removes the socket file, so a
    // second instance leaves the first one's socket in place.
    if (m_listenFd.Valid())
        unlink(SocketPath().c_str());
}

CSingleInstance::Result CSingleInstance::Acquire()
{
    m_lockFd.Reset(open(LockPath().c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!m_lockFd.Valid()) {
        DebugTrace("single instance: cannot open %s: %s\n", LockPath().c_str(), std::strerror(errno));
        return INSTANCE_FAILED;
    }
    if (flock(m_lockFd.Get(), LOCK_EX | LOCK_NB) == 0)
        return INSTANCE_FIRST;
    // EWOULDBLOCK means another process holds the lock; any other flock error is a failure.
    if (errno == EWOULDBLOCK)
        return INSTANCE_SECOND;
    return INSTANCE_FAILED;
}

bool CSingleInstance::Listen(std::function<long()> onShow)
{
    sockaddr_un addr;
    if (!FillAddress(SocketPath(), addr))
        return false;
    unlink(SocketPath().c_str()); // left over by a crashed instance; we hold the lock
    m_listenFd.Reset(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!m_listenFd.Valid() || bind(m_listenFd.Get(), reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 ||
        listen(m_listenFd.Get(), 4) != 0) {
        DebugTrace("single instance: cannot listen on %s: %s\n", SocketPath().c_str(), std::strerror(errno));
        return false;
    }
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        return false;
    m_wakeRead.Reset(pipeFds[0]);
    m_wakeWrite.Reset(pipeFds[1]);
    m_onShow = std::move(onShow);
    // m_onShow and the wake pipe are set before the thread starts, so Serve never sees them unset.
    m_server = std::thread([this] { Serve(); });
    return true;
}

void CSingleInstance::Serve()
{
    for (;;) {
        pollfd fds[2] = {{m_listenFd.Get(), POLLIN, 0}, {m_wakeRead.Get(), POLLIN, 0}};
        // An interrupted poll leaves every revents at zero, so the loop simply polls again.
        if (poll(fds, 2, -1) < 0 && errno != EINTR)
            return;
        // Any event on the wake pipe, hangup included, ends the thread before another client is
        // taken.
        if (fds[1].revents)
            return;
        if (fds[0].revents & POLLIN) {
            // Clients are answered one at a time on this thread, and a silent client holds it for
            // at most the one-second ReadLine limit.
            CUniqueFd client(accept4(m_listenFd.Get(), nullptr, nullptr, SOCK_CLOEXEC));
            if (client.Valid())
                AnswerOne(client.Get());
        }
    }
}

void CSingleInstance::AnswerOne(int fd)
{
    // Anything other than exactly "show" closes the connection without an answer.
    if (ReadLine(fd, 1000) != "show")
        return;
    long nHandle = m_onShow ? m_onShow() : 0;
    WriteAll(fd, std::to_string(nHandle) + "\n");
}

long CSingleInstance::AskFirstToShow(int nTimeoutMs) const
{
    sockaddr_un addr;
    if (!FillAddress(SocketPath(), addr))
        return 0;
    // The first instance may still be starting: try again for a while.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(nTimeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        CUniqueFd fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        if (fd.Valid() && connect(fd.Get(), reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0) {
            if (!WriteAll(fd.Get(), "show\n"))
                return 0;
            std::string answer = ReadLine(fd.Get(), nTimeoutMs);
            // The first successful connection ends the loop. ReadLine gets the full nTimeoutMs
            // again, not what is left of it. An empty or non-numeric answer gives 0 through
            // strtol.
            return answer.empty() ? 0 : std::strtol(answer.c_str(), nullptr, 10);
        }
        // A failed connect, for example before the first instance has bound its socket, is retried
        // every 50 ms until the deadline.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return 0;
}
