/*
 * Serves one SSH connection on its own thread. Run goes through key exchange, a password login and
 * the opening of an "sftp" subsystem channel, then Serve reads requests and Handle dispatches each
 * one to a handler. Handlers map virtual paths to real ones through CVirtualRoot, and writes and
 * changes are allowed only where CVirtualRoot::Writable says. Open files and folders live in
 * m_mapHandles, keyed by the same pointer registered with sftp_handle_alloc, so Find turns a
 * client's handle back into its OpenHandle. The drop fault in Read ends Serve early, and the
 * destructor then resets the connection instead of closing it.
 */
#include "sftp_session.h"

#include "sim_log.h"

#include <chrono>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Holds either an fd (file) or a pDir (folder), never both. Its destructor closes whichever is
// set, so erasing it from m_mapHandles releases the descriptor.
struct CSftpSession::OpenHandle {
    int fd = -1;
    DIR *pDir = nullptr;
    // Set once readdir has run out, so every later READDIR answers end of folder.
    bool bListed = false;
    std::string strVirtual, strReal;
    ~OpenHandle()
    {
        if (fd >= 0)
            close(fd);
        if (pDir)
            closedir(pDir);
    }
};

namespace
{

// Upper bound on one READ reply; a client asking for more gets a shorter reply and reads on from
// the new offset.
constexpr uint32_t MAX_READ = 64 * 1024;

// Owner and group are reported as 1000 whatever the file has. Anything that is not a directory,
// including a symlink seen by lstat, is reported as a regular file.
void FillAttributes(const struct stat &st, sftp_attributes_struct &a)
{
    memset(&a, 0, sizeof(a));
    a.flags =
        SSH_FILEXFER_ATTR_SIZE | SSH_FILEXFER_ATTR_UIDGID | SSH_FILEXFER_ATTR_PERMISSIONS | SSH_FILEXFER_ATTR_ACMODTIME;
    a.type = S_ISDIR(st.st_mode) ? SSH_FILEXFER_TYPE_DIRECTORY : SSH_FILEXFER_TYPE_REGULAR;
    a.size = static_cast<uint64_t>(st.st_size);
    a.uid = 1000;
    a.gid = 1000;
    a.permissions = st.st_mode;
    a.atime = static_cast<uint32_t>(st.st_atime);
    a.atime64 = static_cast<uint64_t>(st.st_atime);
    a.mtime = static_cast<uint32_t>(st.st_mtime);
    a.mtime64 = static_cast<uint64_t>(st.st_mtime);
}

// Builds an "ls -l" style line for READDIR. Only the d/- flag, the size, the local modification
// time and the name come from the file; the permission text and owner are fixed.
std::string LongName(const std::string &strName, const struct stat &st)
{
    char szTime[32];
    struct tm tLocal {
    };
    localtime_r(&st.st_mtime, &tLocal);
    strftime(szTime, sizeof(szTime), "%b %d %H:%M", &tLocal);
    char szLine[512];
    snprintf(szLine, sizeof(szLine), "%crw-r--r--    1 vesk     vesk     %10lld %s %s", S_ISDIR(st.st_mode) ? 'd' : '-',
             static_cast<long long>(st.st_size), szTime, strName.c_str());
    return szLine;
}

// Any errno not listed here becomes the generic SSH_FX_FAILURE.
uint32_t StatusOfErrno(int nErr)
{
    switch (nErr) {
    case ENOENT:
    case ENOTDIR:
        return SSH_FX_NO_SUCH_FILE;
    case EACCES:
    case EPERM:
        return SSH_FX_PERMISSION_DENIED;
    case EEXIST:
        return SSH_FX_FILE_ALREADY_EXISTS;
    default:
        return SSH_FX_FAILURE;
    }
}

void ReplyErrno(sftp_client_message pMsg, int nErr)
{
    sftp_reply_status(pMsg, StatusOfErrno(nErr), strerror(nErr));
}

// A missing filename becomes "" so that Normalize and RealPath always get a string.
const char *Filename(sftp_client_message pMsg)
{
    const char *psz = sftp_client_message_get_filename(pMsg);
    return psz ? psz : "";
}

} // namespace

CSftpSession::CSftpSession(ssh_session pSession, const CVirtualRoot &tRoot, const FaultPlan &tFaults,
                           std::atomic<bool> &bDropDone)
    : m_pSession(pSession), m_fd(ssh_get_fd(pSession)), m_tRoot(tRoot), m_tFaults(tFaults), m_bDropDone(bDropDone)
{
}

CSftpSession::~CSftpSession()
{
    // Handles are closed first, while the session still exists.
    m_mapHandles.clear();
    if (m_bDropped) {
        // A reset, not a goodbye: the client sees the network fail mid-transfer.
        // The socket is swapped for /dev/null so that libssh's own close and
        // any last write go nowhere.
        struct linger tLinger {
            1, 0
        };
        // A zero linger makes closing the socket send a reset. dup2 then closes the real socket
        // (with that reset) and leaves m_fd pointing at /dev/null for libssh's later close and
        // writes.
        setsockopt(m_fd, SOL_SOCKET, SO_LINGER, &tLinger, sizeof(tLinger));
        int fdNull = open("/dev/null", O_RDWR | O_CLOEXEC);
        if (fdNull >= 0) {
            dup2(fdNull, m_fd);
            close(fdNull);
        }
    } else if (ssh_is_connected(m_pSession)) {
        ssh_disconnect(m_pSession);
    }
    ssh_free(m_pSession);
}

void CSftpSession::Cut()
{
    // Only shuts the socket down without closing it, so it is safe to call from another thread and
    // the destructor can still use m_fd.
    shutdown(m_fd, SHUT_RDWR);
}

bool CSftpSession::Authenticate()
{
    ssh_set_auth_methods(m_pSession, SSH_AUTH_METHOD_PASSWORD);
    // Only failed password attempts count toward the limit of 6. Other requests, such as a client
    // asking which methods exist, are answered with the password method and do not count. A null
    // message means the connection ended.
    for (int nFailures = 0; nFailures < 6;) {
        ssh_message pMsg = ssh_message_get(m_pSession);
        if (!pMsg)
            return false;
        bool bPassword =
            ssh_message_type(pMsg) == SSH_REQUEST_AUTH && ssh_message_subtype(pMsg) == SSH_AUTH_METHOD_PASSWORD;
        const char *pszUser = bPassword ? ssh_message_auth_user(pMsg) : nullptr;
        const char *pszPassword = bPassword ? ssh_message_auth_password(pMsg) : nullptr;
        if (pszUser && pszPassword && strcmp(pszUser, SFTP_USER) == 0 && strcmp(pszPassword, SFTP_PASSWORD) == 0) {
            ssh_message_auth_reply_success(pMsg, 0);
            ssh_message_free(pMsg);
            SimLog("sftp: %s logged in", SFTP_USER);
            return true;
        }
        if (bPassword) {
            ++nFailures;
            SimLog("sftp: login refused for \"%s\"", pszUser ? pszUser : "");
        }
        ssh_message_auth_set_methods(pMsg, SSH_AUTH_METHOD_PASSWORD);
        ssh_message_reply_default(pMsg);
        ssh_message_free(pMsg);
    }
    return false;
}

ssh_channel CSftpSession::OpenSftpChannel()
{
    ssh_channel pChannel = nullptr;
    while (true) {
        ssh_message pMsg = ssh_message_get(m_pSession);
        if (!pMsg)
            return nullptr;
        int nType = ssh_message_type(pMsg), nSub = ssh_message_subtype(pMsg);
        // Only the first session channel is accepted. The subsystem request is honoured only after
        // that channel exists and only for "sftp"; everything else gets the default refusal.
        if (!pChannel && nType == SSH_REQUEST_CHANNEL_OPEN && nSub == SSH_CHANNEL_SESSION) {
            pChannel = ssh_message_channel_request_open_reply_accept(pMsg);
        } else if (pChannel && nType == SSH_REQUEST_CHANNEL && nSub == SSH_CHANNEL_REQUEST_SUBSYSTEM &&
                   strcmp(ssh_message_channel_request_subsystem(pMsg), "sftp") == 0) {
            ssh_message_channel_request_reply_success(pMsg);
            ssh_message_free(pMsg);
            return pChannel;
        } else {
            // No shell, no commands: the account is for file transfer only.
            ssh_message_reply_default(pMsg);
        }
        ssh_message_free(pMsg);
    }
}

void CSftpSession::Run()
{
    if (ssh_handle_key_exchange(m_pSession) != SSH_OK) {
        SimLog("sftp: key exchange failed: %s", ssh_get_error(m_pSession));
    } else if (Authenticate()) {
        ssh_channel pChannel = OpenSftpChannel();
        sftp_session pSftp = pChannel ? sftp_server_new(m_pSession, pChannel) : nullptr;
        if (pSftp && sftp_server_init(pSftp) == 0)
            Serve(pSftp);
        // Handles are released before sftp_server_free while the channel is still usable.
        m_mapHandles.clear();
        if (pSftp)
            sftp_server_free(pSftp);
        // After a drop, no EOF or close goes out, so the client sees no orderly end.
        if (pChannel && !m_bDropped) {
            ssh_channel_send_eof(pChannel);
            ssh_channel_close(pChannel);
        }
    }
    // Read by Reap to decide that this thread can be joined.
    m_bFinished = true;
}

void CSftpSession::Serve(sftp_session pSftp)
{
    while (true) {
        sftp_client_message pMsg = sftp_get_client_message(pSftp);
        // A null message means the client closed the channel or the read failed.
        if (!pMsg)
            return;
        Outcome eOutcome = Handle(pSftp, pMsg);
        sftp_client_message_free(pMsg);
        // Only Read returns Drop; every other handler returns Next.
        if (eOutcome == Outcome::Drop) {
            m_bDropped = true;
            return;
        }
    }
}

CSftpSession::OpenHandle *CSftpSession::Find(sftp_session pSftp, sftp_client_message pMsg)
{
    // sftp_handle gives back the pointer registered in Open or OpenDir. An unknown handle finds
    // nothing in the map, gets SSH_FX_INVALID_HANDLE here, and the caller does nothing more.
    void *pInfo = pMsg->handle ? sftp_handle(pSftp, pMsg->handle) : nullptr;
    auto it = m_mapHandles.find(pInfo);
    if (it == m_mapHandles.end()) {
        sftp_reply_status(pMsg, SSH_FX_INVALID_HANDLE, "invalid handle");
        return nullptr;
    }
    return it->second.get();
}

CSftpSession::Outcome CSftpSession::Handle(sftp_session pSftp, sftp_client_message pMsg)
{
    OpenHandle *pHandle = nullptr;
    switch (sftp_client_message_get_type(pMsg)) {
    case SSH_FXP_REALPATH: {
        // Answers with the normalized path alone and empty attributes, without checking that the
        // path exists.
        std::string strPath = CVirtualRoot::Normalize(Filename(pMsg));
        sftp_attributes_struct a{};
        sftp_reply_name(pMsg, strPath.c_str(), &a);
        break;
    }
    case SSH_FXP_OPEN:
        Open(pSftp, pMsg);
        break;
    case SSH_FXP_OPENDIR:
        OpenDir(pSftp, pMsg);
        break;
    case SSH_FXP_READ:
        if ((pHandle = Find(pSftp, pMsg)) != nullptr)
            return Read(pMsg, *pHandle);
        break;
    case SSH_FXP_READDIR:
        if ((pHandle = Find(pSftp, pMsg)) != nullptr)
            ReadDir(pMsg, *pHandle);
        break;
    case SSH_FXP_WRITE:
        if ((pHandle = Find(pSftp, pMsg)) != nullptr)
            Write(pMsg, *pHandle);
        break;
    case SSH_FXP_CLOSE:
        Close(pSftp, pMsg);
        break;
    case SSH_FXP_STAT:
    case SSH_FXP_LSTAT:
        Stat(pMsg, sftp_client_message_get_type(pMsg) == SSH_FXP_LSTAT);
        break;
    case SSH_FXP_FSTAT: {
        struct stat st {
        };
        sftp_attributes_struct a{};
        if ((pHandle = Find(pSftp, pMsg)) == nullptr)
            break;
        // Folder handles have no fd, so their attributes come from a stat of the path.
        if ((pHandle->fd >= 0 ? fstat(pHandle->fd, &st) : stat(pHandle->strReal.c_str(), &st)) != 0) {
            ReplyErrno(pMsg, errno);
            break;
        }
        FillAttributes(st, a);
        sftp_reply_attr(pMsg, &a);
        break;
    }
    case SSH_FXP_SETSTAT:
    case SSH_FXP_FSETSTAT:
        // Times and modes are the device's own; accepted and left as they are.
        sftp_reply_status(pMsg, SSH_FX_OK, "ok");
        break;
    case SSH_FXP_MKDIR:
    case SSH_FXP_RMDIR:
    case SSH_FXP_REMOVE:
    case SSH_FXP_RENAME:
        Change(pMsg);
        break;
    default:
        sftp_reply_status(pMsg, SSH_FX_OP_UNSUPPORTED, "operation not supported");
        break;
    }
    return Outcome::Next;
}

void CSftpSession::Open(sftp_session pSftp, sftp_client_message pMsg)
{
    auto pHandle = std::make_unique<OpenHandle>();
    pHandle->strVirtual = CVirtualRoot::Normalize(Filename(pMsg));
    pHandle->strReal = m_tRoot.RealPath(pHandle->strVirtual);
    uint32_t nFlags = sftp_client_message_get_flags(pMsg);
    // Any of these flags counts as a write, and the check runs before open, so nothing outside the
    // writable area is created or truncated.
    bool bWrite = (nFlags & (SSH_FXF_WRITE | SSH_FXF_APPEND | SSH_FXF_CREAT | SSH_FXF_TRUNC)) != 0;
    if (bWrite && !CVirtualRoot::Writable(pHandle->strVirtual)) {
        SimLog("sftp: write refused for %s", pHandle->strVirtual.c_str());
        sftp_reply_status(pMsg, SSH_FX_PERMISSION_DENIED, "read-only outside /upgrade");
        return;
    }
    // O_NOFOLLOW makes the open fail when the last path component is a symlink.
    int nOpen = O_CLOEXEC | O_NOFOLLOW;
    nOpen |= bWrite ? ((nFlags & SSH_FXF_READ) ? O_RDWR : O_WRONLY) : O_RDONLY;
    nOpen |= (nFlags & SSH_FXF_CREAT) ? O_CREAT : 0;
    nOpen |= (nFlags & SSH_FXF_TRUNC) ? O_TRUNC : 0;
    nOpen |= (nFlags & SSH_FXF_EXCL) ? O_EXCL : 0;
    nOpen |= (nFlags & SSH_FXF_APPEND) ? O_APPEND : 0;
    // The 0644 mode matters only when O_CREAT creates the file.
    pHandle->fd = open(pHandle->strReal.c_str(), nOpen, 0644);
    struct stat st {
    };
    // open succeeds on a folder opened read-only, so fstat catches that case; returning here lets
    // the unique_ptr close the fd.
    if (pHandle->fd >= 0 && fstat(pHandle->fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        sftp_reply_status(pMsg, SSH_FX_FAILURE, "is a folder");
        return;
    }
    if (pHandle->fd < 0) {
        ReplyErrno(pMsg, errno);
        return;
    }
    SimLog("sftp: open %s for %s", pHandle->strVirtual.c_str(), bWrite ? "writing" : "reading");
    // The raw pointer becomes the client's handle; if allocation fails, the unique_ptr still owns
    // and closes the file.
    ssh_string pId = sftp_handle_alloc(pSftp, pHandle.get());
    if (!pId) {
        sftp_reply_status(pMsg, SSH_FX_FAILURE, "too many open files");
        return;
    }
    sftp_reply_handle(pMsg, pId);
    ssh_string_free(pId);
    // The map takes ownership only after the handle has been sent, which keeps Find's key equal to
    // the registered pointer.
    m_mapHandles[pHandle.get()] = std::move(pHandle);
}

void CSftpSession::OpenDir(sftp_session pSftp, sftp_client_message pMsg)
{
    auto pHandle = std::make_unique<OpenHandle>();
    pHandle->strVirtual = CVirtualRoot::Normalize(Filename(pMsg));
    pHandle->strReal = m_tRoot.RealPath(pHandle->strVirtual);
    pHandle->pDir = opendir(pHandle->strReal.c_str());
    if (!pHandle->pDir) {
        ReplyErrno(pMsg, errno);
        return;
    }
    SimLog("sftp: list %s", pHandle->strVirtual.c_str());
    ssh_string pId = sftp_handle_alloc(pSftp, pHandle.get());
    if (!pId) {
        sftp_reply_status(pMsg, SSH_FX_FAILURE, "too many open folders");
        return;
    }
    sftp_reply_handle(pMsg, pId);
    ssh_string_free(pId);
    m_mapHandles[pHandle.get()] = std::move(pHandle);
}

CSftpSession::Outcome CSftpSession::Read(sftp_client_message pMsg, OpenHandle &h)
{
    if (h.fd < 0) {
        sftp_reply_status(pMsg, SSH_FX_INVALID_HANDLE, "not a file");
        return Outcome::Next;
    }
    // The slow fault delays every READ of every file by the same amount.
    if (m_tFaults.nSlowMs > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(m_tFaults.nSlowMs));
    uint64_t nOffset = pMsg->offset;
    uint32_t nLen = std::min<uint32_t>(pMsg->len, MAX_READ);
    std::filesystem::path tPath(h.strVirtual);
    // The folder is the last component of the parent path: for "/a/b/c.png" it is "b" and the file
    // name is "c.png".
    std::string strFolder = tPath.parent_path().filename().string();
    if (!m_tFaults.strDropName.empty() && !m_bDropDone &&
        FaultNamesFile(m_tFaults.strDropName, strFolder, tPath.filename().string())) {
        struct stat st {
        };
        fstat(h.fd, &st);
        // A negative nDropBytes means half the file size: a 1000-byte file is cut at byte 500.
        uint64_t nCut = m_tFaults.nDropBytes >= 0 ? static_cast<uint64_t>(m_tFaults.nDropBytes) : st.st_size / 2;
        // The exchange on the shared flag lets only one read, across all sessions and restarts,
        // perform the drop; it happens at the first read starting at or past the cut.
        if (nOffset >= nCut && !m_bDropDone.exchange(true)) {
            SimLog("sftp: connection cut while reading %s at byte %llu (fault sftp-drop)", h.strVirtual.c_str(),
                   static_cast<unsigned long long>(nOffset));
            return Outcome::Drop;
        }
        // A read crossing the cut is shortened to end exactly there. With the cut at 500 and a
        // request at offset 480, only 20 bytes are sent, so the next request starts at the cut and
        // triggers the drop.
        if (nOffset < nCut && nOffset + nLen > nCut)
            nLen = static_cast<uint32_t>(nCut - nOffset);
    }
    std::vector<char> vBuf(nLen);
    // pread uses the request's offset and leaves the fd position alone, so reads may come in any
    // order.
    ssize_t nRead = pread(h.fd, vBuf.data(), nLen, static_cast<off_t>(nOffset));
    if (nRead < 0)
        ReplyErrno(pMsg, errno);
    else if (nRead == 0)
        sftp_reply_status(pMsg, SSH_FX_EOF, "end of file");
    else
        sftp_reply_data(pMsg, vBuf.data(), static_cast<int>(nRead));
    return Outcome::Next;
}

void CSftpSession::ReadDir(sftp_client_message pMsg, OpenHandle &h)
{
    if (!h.pDir || h.bListed) {
        sftp_reply_status(pMsg, SSH_FX_EOF, "end of folder");
        return;
    }
    int nCount = 0;
    // At most 100 entries go into one reply; the folder stream carries on from there at the next
    // READDIR.
    while (nCount < 100) {
        struct dirent *pEntry = readdir(h.pDir);
        if (!pEntry) {
            h.bListed = true;
            break;
        }
        std::string strName = pEntry->d_name;
        struct stat st {
        };
        // An entry that vanished between readdir and lstat is skipped instead of failing the whole
        // listing.
        if (strName == "." || strName == ".." || lstat((h.strReal + "/" + strName).c_str(), &st) != 0)
            continue;
        sftp_attributes_struct a{};
        FillAttributes(st, a);
        sftp_reply_names_add(pMsg, strName.c_str(), LongName(strName, st).c_str(), &a);
        ++nCount;
    }
    // A call that finds no entries left answers end of folder, including when the previous batch
    // ended at exactly 100 entries.
    if (nCount == 0)
        sftp_reply_status(pMsg, SSH_FX_EOF, "end of folder");
    else
        sftp_reply_names(pMsg);
}

void CSftpSession::Write(sftp_client_message pMsg, OpenHandle &h)
{
    if (h.fd < 0 || !pMsg->data) {
        sftp_reply_status(pMsg, SSH_FX_INVALID_HANDLE, "not a file");
        return;
    }
    const char *pData = static_cast<const char *>(ssh_string_data(pMsg->data));
    size_t nLen = ssh_string_len(pMsg->data);
    off_t nOffset = static_cast<off_t>(pMsg->offset);
    // pwrite may write less than asked, so the loop goes on from where it stopped; a zero-byte
    // write is reported as EIO so the loop cannot spin.
    while (nLen > 0) {
        ssize_t n = pwrite(h.fd, pData, nLen, nOffset);
        if (n <= 0) {
            ReplyErrno(pMsg, n < 0 ? errno : EIO);
            return;
        }
        pData += n, nLen -= static_cast<size_t>(n), nOffset += n;
    }
    sftp_reply_status(pMsg, SSH_FX_OK, "ok");
}

void CSftpSession::Close(sftp_session pSftp, sftp_client_message pMsg)
{
    OpenHandle *pHandle = Find(pSftp, pMsg);
    if (!pHandle)
        return;
    if (pHandle->fd >= 0)
        SimLog("sftp: close %s", pHandle->strVirtual.c_str());
    // libssh forgets the handle before the map erase destroys the OpenHandle that the handle
    // points to and closes its descriptor.
    sftp_handle_remove(pSftp, pHandle);
    m_mapHandles.erase(pHandle);
    sftp_reply_status(pMsg, SSH_FX_OK, "ok");
}

void CSftpSession::Stat(sftp_client_message pMsg, bool bLink)
{
    std::string strReal = m_tRoot.RealPath(Filename(pMsg));
    struct stat st {
    };
    // bLink picks lstat, so a symlink is described itself instead of its target.
    if ((bLink ? lstat(strReal.c_str(), &st) : stat(strReal.c_str(), &st)) != 0) {
        ReplyErrno(pMsg, errno);
        return;
    }
    sftp_attributes_struct a{};
    FillAttributes(st, a);
    sftp_reply_attr(pMsg, &a);
}

void CSftpSession::Change(sftp_client_message pMsg)
{
    uint8_t nType = sftp_client_message_get_type(pMsg);
    std::string strVirtual = CVirtualRoot::Normalize(Filename(pMsg));
    const char *pszTarget = nType == SSH_FXP_RENAME ? sftp_client_message_get_data(pMsg) : nullptr;
    std::string strTarget = pszTarget ? CVirtualRoot::Normalize(pszTarget) : "";
    // A rename needs both its source and its target inside the writable area, and a rename with no
    // target is refused.
    if (!CVirtualRoot::Writable(strVirtual) ||
        (nType == SSH_FXP_RENAME && (!pszTarget || !CVirtualRoot::Writable(strTarget)))) {
        SimLog("sftp: change refused for %s", strVirtual.c_str());
        sftp_reply_status(pMsg, SSH_FX_PERMISSION_DENIED, "read-only outside /upgrade");
        return;
    }
    std::string strReal = m_tRoot.RealPath(strVirtual);
    int nResult = 0;
    if (nType == SSH_FXP_MKDIR)
        nResult = mkdir(strReal.c_str(), 0755);
    else if (nType == SSH_FXP_RMDIR)
        nResult = rmdir(strReal.c_str());
    else if (nType == SSH_FXP_REMOVE)
        nResult = unlink(strReal.c_str());
    else
        nResult = rename(strReal.c_str(), m_tRoot.RealPath(strTarget).c_str());
    // errno from the one call that ran is mapped by ReplyErrno; nothing is logged for a failure.
    if (nResult != 0) {
        ReplyErrno(pMsg, errno);
        return;
    }
    SimLog("sftp: %s %s%s%s",
           nType == SSH_FXP_MKDIR    ? "mkdir"
           : nType == SSH_FXP_RMDIR  ? "rmdir"
           : nType == SSH_FXP_REMOVE ? "remove"
                                     : "rename",
           strVirtual.c_str(), strTarget.empty() ? "" : " -> ", strTarget.c_str());
    sftp_reply_status(pMsg, SSH_FX_OK, "ok");
}
