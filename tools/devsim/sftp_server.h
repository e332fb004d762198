// The device's SFTP service: listens on the data port, runs each connection on
// a thread of its own, and can be taken down (reboot) and brought back.
#pragma once

#include "fault_plan.h"
#include "virtual_root.h"

#include <atomic>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class CSftpSession;

class CSftpServer
{
public:
    // strHostKey: the host key file, made on first use. bDropDone is shared by
    // every start of the service so that the drop fault happens once per run.
    // bNoDelay: replies are sent without Nagle's wait.
    CSftpServer(std::string strAddr, int nPort, std::string strHostKey, std::string strHome, const FaultPlan &tFaults,
                std::atomic<bool> &bDropDone, bool bNoDelay = false);
    ~CSftpServer();
    CSftpServer(const CSftpServer &) = delete;
    CSftpServer &operator=(const CSftpServer &) = delete;

    bool Start(std::string &strError);
    // The port listened on (the one taken when 0 was asked for).
    int Port() const { return m_nPort; }
    // Closes the port and cuts every connection.
    void Stop();

private:
    struct Connection {
        std::unique_ptr<CSftpSession> pSession;
        std::thread thread;
    };
    void AcceptLoop();
    void Reap(bool bAll);

    std::string m_strAddr;
    int m_nPort;
    std::string m_strHostKey;
    CVirtualRoot m_tRoot;
    const FaultPlan &m_tFaults;
    std::atomic<bool> &m_bDropDone;
    bool m_bNoDelay;
    void *m_pBind = nullptr; // ssh_bind
    std::atomic<bool> m_bStop{false};
    std::thread m_acceptThread;
    std::mutex m_mutex;
    std::list<Connection> m_lstConnections;
};

// Makes an Ed25519 host key file when it does not exist yet.
bool EnsureHostKey(const std::string &strPath, std::string &strError);
