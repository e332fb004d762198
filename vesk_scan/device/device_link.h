// The device link of an open project: the one HTTP client through which the
// scan thread sends the scan commands to the device's scan port, and the scan
// fields that go with it (node being scanned, status offset, start time).
#pragma once

#include "device/device_rpc.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

class CProject;

class CDeviceLink
{
public:
    explicit CDeviceLink(std::string strUrl);
    ~CDeviceLink();
    CDeviceLink(const CDeviceLink &) = delete;
    CDeviceLink &operator=(const CDeviceLink &) = delete;

    const std::string &GetUrl() const { return m_strUrl; }

    // One command; calls never overlap. Connect limit 5 s and no receive
    // limit: a device that accepts and never answers blocks until Abort.
    // After an abort (until ClearAborted) calls get the system service's
    // send and receive limits, so a device that hangs cannot hold the scan
    // thread again while the stop is sent.
    bool Call(const Json::Value &tRequest, Json::Value &tReply);

    // Shuts the connection of a running call down in both directions (the
    // call then fails at once) and sets the aborted flag. Any thread.
    bool Abort();
    bool IsAborted() const { return m_bAborted; }
    void ClearAborted() { m_bAborted = false; }

    // -1 when idle.
    int32_t GetScanningNode() const { return m_nScanningNode; }
    void SetScanningNode(int32_t nNode) { m_nScanningNode = nNode; }
    int64_t GetStatusOffset() const { return m_nStatusOffset; }
    void SetStatusOffset(int64_t nOffset) { m_nStatusOffset = nOffset; }
    // Milliseconds of the monotonic clock at the scan's start.
    uint64_t GetStartTime() const { return m_nStartMs; }
    void SetStartTime(uint64_t nMs) { m_nStartMs = nMs; }

private:
    static curl_socket_t OpenSocket(void *pUser, curlsocktype eType, curl_sockaddr *pAddress);
    static int CloseSocket(void *pUser, curl_socket_t nSocket);

    const std::string m_strUrl;
    std::mutex m_callMutex; // one call at a time on the handle
    CurlEasyHandle m_pCurl;
    std::mutex m_socketMutex; // guards m_nSocket against a close during Abort
    int m_nSocket = -1;
    std::atomic<bool> m_bAborted{false};
    std::atomic<int32_t> m_nScanningNode{-1};
    std::atomic<int64_t> m_nStatusOffset{0};
    std::atomic<uint64_t> m_nStartMs{0};
};

// The project's link, made on first use for the project's device URL.
std::shared_ptr<CDeviceLink> DeviceLinkOf(CProject &project);

// Under the project lock: aborts the open project's device link (see
// CDeviceLink::Abort), with the debug lines around the shutdown. false when
// there is no project.
bool AbortDeviceLink(CProject *pProject);

// Milliseconds of a monotonic clock (what GetTickCount gives on Windows).
uint64_t MonotonicMs();
