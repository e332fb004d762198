/*
 * The device's SFTP listener. Start makes sure a host key exists, binds the address and starts one
 * accept thread. That thread polls the listening socket every 100 ms, checks the stop flag, and
 * gives each accepted session a thread of its own in a mutex-guarded list. Reap joins sessions
 * whose Run has ended. Stop sets the flag, joins the accept thread, cuts and joins every session,
 * then frees the bind; Start and Stop are both no-ops when already in the state asked for.
 */
#include "sftp_server.h"

#include "sftp_session.h"
#include "sim_log.h"

#include <arpa/inet.h>
#include <libssh/libssh.h>
#include <libssh/server.h>
#include <memory>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{

// Lets a unique_ptr free the generated key on every return path of EnsureHostKey.
struct KeyDeleter {
    void operator()(ssh_key p) const { ssh_key_free(p); }
};

// m_pBind is kept untyped in the class; this turns it back into the libssh handle.
ssh_bind Bind(void *p)
{
    return static_cast<ssh_bind>(p);
}

} // namespace

bool EnsureHostKey(const std::string &strPath, std::string &strError)
{
    // An existing readable file is used as it is; its contents are not checked here.
    if (access(strPath.c_str(), R_OK) == 0)
        return true;
    ssh_key pRaw = nullptr;
    if (ssh_pki_generate(SSH_KEYTYPE_ED25519, 0, &pRaw) != SSH_OK) {
        strError = "cannot make a host key";
        return false;
    }
    std::unique_ptr<ssh_key_struct, KeyDeleter> pKey(pRaw);
    // Written with no passphrase, so the service can load it again without a prompt.
    if (ssh_pki_export_privkey_file(pKey.get(), nullptr, nullptr, nullptr, strPath.c_str()) != SSH_OK) {
        strError = "cannot write the host key " + strPath;
        return false;
    }
    SimLog("file %s written (host key)", strPath.c_str());
    return true;
}

CSftpServer::CSftpServer(std::string strAddr, int nPort, std::string strHostKey, std::string strHome,
                         const FaultPlan &tFaults, std::atomic<bool> &bDropDone, bool bNoDelay)
    : m_strAddr(std::move(strAddr)), m_nPort(nPort), m_strHostKey(std::move(strHostKey)), m_tRoot(std::move(strHome)),
      m_tFaults(tFaults), m_bDropDone(bDropDone), m_bNoDelay(bNoDelay)
{
}

CSftpServer::~CSftpServer()
{
    Stop();
}

bool CSftpServer::Start(std::string &strError)
{
    // Already listening: no second bind and no second accept thread.
    if (m_pBind)
        return true;
    if (!EnsureHostKey(m_strHostKey, strError))
        return false;
    ssh_bind pBind = ssh_bind_new();
    unsigned int nPort = static_cast<unsigned int>(m_nPort);
    ssh_bind_options_set(pBind, SSH_BIND_OPTIONS_BINDADDR, m_strAddr.c_str());
    ssh_bind_options_set(pBind, SSH_BIND_OPTIONS_BINDPORT, &nPort);
    ssh_bind_options_set(pBind, SSH_BIND_OPTIONS_HOSTKEY, m_strHostKey.c_str());
    // On failure the bind is freed and m_pBind stays null, so a later Start can try again.
    if (ssh_bind_listen(pBind) != SSH_OK) {
        strError = "sftp: cannot listen on " + m_strAddr + ":" + std::to_string(m_nPort) + ": " + ssh_get_error(pBind);
        ssh_bind_free(pBind);
        return false;
    }
    if (m_nPort == 0) {
        // Any free port was asked for: keep the one taken, so a restart (reboot
        // fault) comes back on it.
        sockaddr_storage tAddr{};
        socklen_t nLen = sizeof(tAddr);
        // If getsockname fails, m_nPort stays 0 and a restart asks for any free port again.
        if (getsockname(ssh_bind_get_fd(pBind), reinterpret_cast<sockaddr *>(&tAddr), &nLen) == 0)
            m_nPort = ntohs(reinterpret_cast<sockaddr_in *>(&tAddr)->sin_port);
    }
    m_pBind = pBind;
    // Cleared before the thread starts, because a Stop before a restart left it set and the new
    // loop would exit at once.
    m_bStop = false;
    m_acceptThread = std::thread([this] { AcceptLoop(); });
    SimLog("sftp: listening on %s:%d", m_strAddr.c_str(), m_nPort);
    return true;
}

void CSftpServer::Stop()
{
    if (!m_pBind)
        return;
    m_bStop = true;
    // The accept thread is joined before Reap(true), so no connection can be added after all of
    // them have been cut.
    m_acceptThread.join();
    Reap(true);
    ssh_bind_free(Bind(m_pBind));
    m_pBind = nullptr;
    SimLog("sftp: port %d closed", m_nPort);
}

void CSftpServer::AcceptLoop()
{
    struct pollfd tPoll {
        static_cast<int>(ssh_bind_get_fd(Bind(m_pBind))), POLLIN, 0
    };
    while (!m_bStop) {
        Reap(false);
        tPoll.revents = 0;
        // The 100 ms timeout bounds how long Stop waits for the loop to see m_bStop. It also makes
        // finished sessions get reaped even when no client connects.
        if (poll(&tPoll, 1, 100) <= 0)
            continue;
        ssh_session pSession = ssh_new();
        if (ssh_bind_accept(Bind(m_pBind), pSession) != SSH_OK) {
            SimLog("sftp: accept failed: %s", ssh_get_error(Bind(m_pBind)));
            ssh_free(pSession);
            continue;
        }
        SimLog("sftp: connection accepted");
        // libssh sends each reply on its own, so the EOF replies that end a
        // file go out as small segments one after another: with Nagle on, the
        // second one waits for the client's delayed ACK.
        if (m_bNoDelay) {
            int nOne = 1;
            setsockopt(ssh_get_fd(pSession), IPPROTO_TCP, TCP_NODELAY, &nOne, sizeof(nOne));
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        m_lstConnections.push_back({std::make_unique<CSftpSession>(pSession, m_tRoot, m_tFaults, m_bDropDone), {}});
        CSftpSession *pRaw = m_lstConnections.back().pSession.get();
        // The raw pointer stays valid for the thread's life because Reap joins the thread before
        // erasing the entry that owns the session.
        m_lstConnections.back().thread = std::thread([pRaw] { pRaw->Run(); });
    }
}

void CSftpServer::Reap(bool bAll)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto it = m_lstConnections.begin(); it != m_lstConnections.end();) {
        // Cut shuts the socket so a session blocked in libssh returns from Run, which makes the
        // join below finish.
        if (bAll)
            it->pSession->Cut();
        // A session still serving is left in place; Finished turns true only at the end of its
        // Run.
        if (!bAll && !it->pSession->Finished()) {
            ++it;
            continue;
        }
        it->thread.join();
        it = m_lstConnections.erase(it);
    }
}
