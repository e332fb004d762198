// Starts vesk-ossd (the object storage stand-in) on a loopback port of its own
// choosing for a test and stops it again; its request log goes to a file the
// test can read.
#pragma once

#include "tcp_port.h"

#include <string>
#include <sys/types.h>
#include <vector>

class OssdProcess
{
public:
    OssdProcess() = default;
    ~OssdProcess();
    OssdProcess(const OssdProcess &) = delete;
    OssdProcess &operator=(const OssdProcess &) = delete;

    // Runs vesk-ossd from VESK_RUNTIME_DIR with --root, --port 0 and one --key per
    // "ID:SECRET" entry, plus vExtraArgs (e.g. {"--fault", "fail-part-once:3"}).
    // Waits until it names the port it listens on; false when it does not come up.
    bool Start(const std::string &strRoot, const std::vector<std::string> &vKeys,
               const std::vector<std::string> &vExtraArgs = {});
    // SIGTERM, then waits for the process to end.
    void Stop();

    int Port() const { return m_nPort; }
    // "127.0.0.1:PORT", the form the registry's oss_endpoint takes.
    std::string Endpoint() const;
    std::string LogPath() const { return m_strLog; }
    std::string Log() const;
    // Requests the stand-in answered, whatever their status.
    int RequestsLogged() const;
    // Lines of the request log that contain the text.
    int CountLogLines(const std::string &strNeedle) const;

private:
    pid_t m_nPid = -1;
    int m_nPort = 0;
    std::string m_strLog;
};
