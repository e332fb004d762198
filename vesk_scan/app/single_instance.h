// One running console per user: a lock file held for the life of the
// process, and a local socket on which the running instance takes requests
// to show its main window. A second start asks the first through the socket
// and learns the handle of the window it showed.
//
// Files: $XDG_RUNTIME_DIR/VeskOperatorApp_Lock.{lock,sock}, or
// /tmp/VeskOperatorApp_Lock-<uid>.{lock,sock} without a runtime folder.
#pragma once

#include "app/unique_fd.h"

#include <functional>
#include <string>
#include <thread>

class CSingleInstance
{
public:
    enum Result { INSTANCE_FIRST, INSTANCE_SECOND, INSTANCE_FAILED };

    explicit CSingleInstance(std::string strName = "VeskOperatorApp_Lock");
    ~CSingleInstance();
    CSingleInstance(const CSingleInstance &) = delete;
    CSingleInstance &operator=(const CSingleInstance &) = delete;

    // Takes the lock; INSTANCE_SECOND when another process holds it.
    Result Acquire();
    // First instance: serves show requests on a thread of its own. onShow
    // runs there and returns the number of the window it showed (0: none).
    bool Listen(std::function<long()> onShow);
    // Second instance: asks the first to show its window; the handle number
    // it answered, 0 when it did not answer within nTimeoutMs.
    long AskFirstToShow(int nTimeoutMs) const;

    std::string LockPath() const { return m_strBase + ".lock"; }
    std::string SocketPath() const { return m_strBase + ".sock"; }

private:
    void Serve();
    void AnswerOne(int fd);

    std::string m_strBase;
    CUniqueFd m_lockFd;
    CUniqueFd m_listenFd;
    CUniqueFd m_wakeRead;
    CUniqueFd m_wakeWrite;
    std::function<long()> m_onShow;
    std::thread m_server;
};
