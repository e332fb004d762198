// A real OpenSSH sshd as the upload server of a test: started inside the
// test's private network namespace on 192.168.0.200:22 with its own host key
// and configuration, for the account "vesk" (home /home/vesk), which it
// creates when missing. The private half of the account's key is written as
// the start directory's "sshkey". Stopped by pid.
#pragma once

#include "temp_dir.h"

#include <string>
#include <sys/types.h>

class SshdProcess
{
public:
    SshdProcess() = default;
    ~SshdProcess();
    SshdProcess(const SshdProcess &) = delete;
    SshdProcess &operator=(const SshdProcess &) = delete;

    // Writes the client key to strKeyFile (mode 0600). nRsyncDelaySec > 0
    // makes every rsync that the server runs wait that long first (a slow
    // server, for tests that stop a transfer). false when sshd does not come up.
    bool Start(const std::string &strKeyFile, const std::string &strAddress = "192.168.0.200", int nPort = 22,
               int nRsyncDelaySec = 0);
    // SIGTERM to the pid, then waits for it.
    void Stop();
    bool IsRunning() const { return m_nPid > 0; }

    std::string Log() const;
    // Where the upload of project strGuid lands.
    static std::string RemoteZipFolder(const std::string &strGuid);

private:
    bool EnsureUser() const;
    bool WriteConfig(const std::string &strAddress, int nPort, int nRsyncDelaySec) const;

    TempDir m_dir;
    pid_t m_nPid = -1;
};
