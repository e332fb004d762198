// TCP probes for tests that start servers: wait for a port, find a free one.
#pragma once

#include <string>

// True when a TCP connection to addr:port is accepted right now.
bool TcpPortAnswers(const std::string &strAddr, int nPort);
// True once something accepts TCP connections on addr:port, within nTimeoutMs.
bool WaitForTcpPort(const std::string &strAddr, int nPort, int nTimeoutMs);
// A loopback TCP port that nothing listens on right now.
int FreeLoopbackPort();
