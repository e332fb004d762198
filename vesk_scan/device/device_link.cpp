/*
 * Keeps one libcurl handle per project device and lets another thread cut a running call short by
 * shutting its socket down. The open and close socket callbacks record the live socket under
 * m_socketMutex so Abort can reach it, Call runs commands one at a time under m_callMutex and,
 * once aborted, switches to the system service's bounded limits. DeviceLinkOf makes the link
 * lazily under the project lock; AbortDeviceLink aborts it from any thread.
 */
#include "device/device_link.h"

#include "app/debug_trace.h"
#include "project/project.h"
#include "project/project_lock.h"

#include <chrono>
#include <sys/socket.h>
#include <unistd.h>

CDeviceLink::CDeviceLink(std::string strUrl) : m_strUrl(std::move(strUrl)), m_pCurl(MakeCurlEasy())
{
    if (!m_pCurl)
        return;
    CURL *pCurl = m_pCurl.get();
    curl_easy_setopt(pCurl, CURLOPT_OPENSOCKETFUNCTION, &CDeviceLink::OpenSocket);
    curl_easy_setopt(pCurl, CURLOPT_OPENSOCKETDATA, this);
    curl_easy_setopt(pCurl, CURLOPT_CLOSESOCKETFUNCTION, &CDeviceLink::CloseSocket);
    curl_easy_setopt(pCurl, CURLOPT_CLOSESOCKETDATA, this);
    // One connection per command, as the device expects; it also means the
    // socket Abort reaches is always the one of the running call.
    curl_easy_setopt(pCurl, CURLOPT_FORBID_REUSE, 1L);
}

CDeviceLink::~CDeviceLink()
{
    // Taking m_callMutex first makes destruction wait until a running Call has ended.
    std::lock_guard<std::mutex> lock(m_callMutex);
    m_pCurl.reset(); // closes through CloseSocket while this object still lives
}

curl_socket_t CDeviceLink::OpenSocket(void *pUser, curlsocktype, curl_sockaddr *pAddress)
{
    auto *pLink = static_cast<CDeviceLink *>(pUser);
    // SOCK_CLOEXEC keeps the socket out of processes started later through exec.
    int nSocket = socket(pAddress->family, pAddress->socktype | SOCK_CLOEXEC, pAddress->protocol);
    if (nSocket < 0)
        return CURL_SOCKET_BAD;
    std::lock_guard<std::mutex> lock(pLink->m_socketMutex);
    pLink->m_nSocket = nSocket;
    return nSocket;
}

int CDeviceLink::CloseSocket(void *pUser, curl_socket_t nSocket)
{
    auto *pLink = static_cast<CDeviceLink *>(pUser);
    std::lock_guard<std::mutex> lock(pLink->m_socketMutex);
    // m_nSocket is cleared only when it names the socket being closed, so Abort never aims at a
    // descriptor libcurl has already released.
    if (pLink->m_nSocket == nSocket)
        pLink->m_nSocket = -1;
    return close(nSocket);
}

bool CDeviceLink::Call(const Json::Value &tRequest, Json::Value &tReply)
{
    std::lock_guard<std::mutex> lock(m_callMutex);
    // Before an abort: connect limit 5 s, no send or receive limit.
    RpcLimits tLimits = m_bAborted ? SystemServiceLimits() : RpcLimits{5000, 0, 0};
    return PostJsonCommand(m_pCurl.get(), m_strUrl, tRequest, tReply, tLimits);
}

bool CDeviceLink::Abort()
{
    std::lock_guard<std::mutex> lock(m_socketMutex);
    DebugTrace("before shutdown socket\n");
    // shutdown rather than close: the descriptor stays libcurl's to close, while the blocked
    // transfer fails at once.
    if (m_nSocket >= 0)
        shutdown(m_nSocket, SHUT_RDWR);
    DebugTrace("after shutdown socket\n");
    m_bAborted = true;
    return true;
}

std::shared_ptr<CDeviceLink> DeviceLinkOf(CProject &project)
{
    CProjectLockGuard lock(ProjectLock());
    std::shared_ptr<CDeviceLink> pLink = project.GetDeviceLink();
    if (!pLink) {
        pLink = std::make_shared<CDeviceLink>(project.GetDeviceUrl());
        project.SetDeviceLink(pLink);
    }
    return pLink;
}

bool AbortDeviceLink(CProject *pProject)
{
    CProjectLockGuard lock(ProjectLock());
    if (pProject == nullptr)
        return false;
    if (std::shared_ptr<CDeviceLink> pLink = pProject->GetDeviceLink())
        pLink->Abort();
    return true;
}

uint64_t MonotonicMs()
{
    using namespace std::chrono;
    return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}
