// One SFTP connection to the device: key exchange, the fixed account's
// password, the "sftp" subsystem, and the file requests on the virtual root.
#pragma once

#include "fault_plan.h"
#include "virtual_root.h"

#include <atomic>
#include <libssh/libssh.h>
#include <libssh/server.h>
#include <libssh/sftp.h>
#include <map>
#include <memory>
#include <string>

// Device account of the SFTP service.
constexpr const char *SFTP_USER = "vesk";
constexpr const char *SFTP_PASSWORD = "7kvarn";

class CSftpSession
{
public:
    // Takes the accepted session. pDropDone makes the drop fault happen once
    // per simulator run, across connections.
    CSftpSession(ssh_session pSession, const CVirtualRoot &tRoot, const FaultPlan &tFaults,
                 std::atomic<bool> &bDropDone);
    ~CSftpSession();
    CSftpSession(const CSftpSession &) = delete;
    CSftpSession &operator=(const CSftpSession &) = delete;

    // Serves the connection until the client leaves or the connection is cut.
    void Run();
    // From another thread: ends the connection at once.
    void Cut();
    bool Finished() const { return m_bFinished; }

private:
    struct OpenHandle;
    enum class Outcome { Next, Drop };

    bool Authenticate();
    ssh_channel OpenSftpChannel();
    void Serve(sftp_session pSftp);
    Outcome Handle(sftp_session pSftp, sftp_client_message pMsg);
    void Open(sftp_session pSftp, sftp_client_message pMsg);
    void OpenDir(sftp_session pSftp, sftp_client_message pMsg);
    Outcome Read(sftp_client_message pMsg, OpenHandle &h);
    void ReadDir(sftp_client_message pMsg, OpenHandle &h);
    void Write(sftp_client_message pMsg, OpenHandle &h);
    void Close(sftp_session pSftp, sftp_client_message pMsg);
    void Stat(sftp_client_message pMsg, bool bLink);
    void Change(sftp_client_message pMsg);
    OpenHandle *Find(sftp_session pSftp, sftp_client_message pMsg);

    ssh_session m_pSession;
    int m_fd;
    const CVirtualRoot &m_tRoot;
    const FaultPlan &m_tFaults;
    std::atomic<bool> &m_bDropDone;
    std::atomic<bool> m_bFinished{false};
    bool m_bDropped = false;
    std::map<void *, std::unique_ptr<OpenHandle>> m_mapHandles;
};
