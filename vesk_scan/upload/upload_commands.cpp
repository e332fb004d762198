#include "upload/upload_commands.h"

#include "app/async_exec.h"
#include "upload/upload_task.h"

#include <cctype>
#include <unistd.h>

namespace
{

// The remote shell sees the project id inside single quotes.
std::string ShellQuoted(const std::string &strText)
{
    std::string strOut = "'";
    for (char c : strText) {
        if (c == '\'')
            strOut += "'\\''";
        else
            strOut += c;
    }
    return strOut + "'";
}

std::string KeyPath(const std::string &strStartDir)
{
    return strStartDir + "/" + UPLOAD_KEY_FILE;
}

// Kept while the connection is idle between archives (packing may take a
// while); the end of the upload closes it at once.
constexpr const char *kSharePersist = "ControlPersist 120";

} // namespace

std::string SharedConnectionPath()
{
    // Short and in /tmp: a socket path has at most 107 bytes, and ssh adds
    // a temporary suffix while it makes the socket.
    return "/tmp/vesk-ssh-" + std::to_string(getpid()) + "-%C";
}

// Host keys are not checked (the server may be re-installed): they are not
// recorded either, and no prompt may wait for an answer nobody gives.
std::vector<std::string> RemoteFolderSshArgs(const std::string &strStartDir, const std::string &strServer,
                                             const std::string &strGuid)
{
    return {"-o",
            "StrictHostKeyChecking no",
            "-o",
            "UserKnownHostsFile /dev/null",
            "-o",
            "BatchMode yes",
            "-o",
            "ConnectTimeout 5",
            "-o",
            "ControlMaster auto",
            "-o",
            "ControlPath " + SharedConnectionPath(),
            "-o",
            kSharePersist,
            "-p",
            std::to_string(UPLOAD_SSH_PORT),
            "-l",
            UPLOAD_SSH_USER,
            "-i",
            KeyPath(strStartDir),
            std::string(UPLOAD_SSH_USER) + "@" + strServer,
            "cd /home/vesk; mkdir -p data/" + ShellQuoted(strGuid) + "/zipdata; exit"};
}

std::vector<std::string> RsyncArgs(const std::string &strStartDir, const std::string &strServer,
                                   const std::string &strGuid, const std::string &strArchive, bool bChecksum,
                                   int nBwLimit)
{
    // rsync splits the -e text itself, honouring quotes, without a shell.
    const std::string strSsh = "ssh -o 'StrictHostKeyChecking no' -o 'UserKnownHostsFile /dev/null' "
                               "-o 'BatchMode yes' -o 'ConnectTimeout 5' -o 'ControlMaster no' -o 'ControlPath " +
                               SharedConnectionPath() + "' -p " + std::to_string(UPLOAD_SSH_PORT) + " -l " +
                               UPLOAD_SSH_USER + " -i " + ShellQuoted(KeyPath(strStartDir));
    // --protect-args: the remote path reaches rsync as one word, whatever the
    // guid holds, instead of through the remote shell's splitting.
    std::vector<std::string> vArgs = {"--perms",  "--chmod",        "a+rwx", "-avP",
                                      "--update", "--protect-args", "-e",    strSsh};
    if (bChecksum)
        vArgs.push_back("--checksum");
    if (nBwLimit > 0)
        vArgs.push_back("--bwlimit=" + std::to_string(nBwLimit));
    vArgs.insert(vArgs.end(),
                 {"--", strArchive,
                  std::string(UPLOAD_SSH_USER) + "@" + strServer + ":/home/vesk/data/" + strGuid + "/zipdata/"});
    return vArgs;
}

std::vector<std::string> RemoteMd5SshArgs(const std::string &strStartDir, const std::string &strServer,
                                          const std::string &strGuid, const std::string &strName)
{
    std::vector<std::string> vArgs = RemoteFolderSshArgs(strStartDir, strServer, strGuid);
    // A connection of its own that ends with the command: no master is left behind.
    for (std::string &strArg : vArgs) {
        if (strArg == "ControlMaster auto")
            strArg = "ControlMaster no";
        else if (strArg == kSharePersist)
            strArg = "ControlPersist no";
    }
    vArgs.back() = "md5sum -- /home/vesk/data/" + ShellQuoted(strGuid) + "/zipdata/" + ShellQuoted(strName);
    return vArgs;
}

std::vector<std::string> CloseConnectionArgs(const std::string &strServer)
{
    return {"-o",
            "ControlPath " + SharedConnectionPath(),
            "-p",
            std::to_string(UPLOAD_SSH_PORT),
            "-l",
            UPLOAD_SSH_USER,
            "-O",
            "exit",
            std::string(UPLOAD_SSH_USER) + "@" + strServer};
}

std::map<std::string, int> RsyncMarkers()
{
    // OpenSSH says "Connection timed out"; the older wording is kept as well.
    return {
        {"100%", EXEC_PROGRESS_MARKER}, {"Network error", 2}, {"unable to open", 2},      {"rsync error", 2},
        {"Connection refused", 2},      {"No such file", 3},  {"Connection time out", 2}, {"Connection timed out", 2}};
}

bool ParseRsyncProgress(const std::string &strLine, int64_t &nBytes)
{
    size_t i = strLine.find_first_not_of(' ');
    if (i == std::string::npos || !isdigit(static_cast<unsigned char>(strLine[i])))
        return false;
    int64_t nValue = 0;
    for (; i < strLine.size() && (isdigit(static_cast<unsigned char>(strLine[i])) || strLine[i] == ','); ++i)
        if (strLine[i] != ',')
            nValue = nValue * 10 + (strLine[i] - '0');
    const size_t nPercent = strLine.find_first_not_of(' ', i);
    if (i == nPercent || nPercent == std::string::npos)
        return false;
    size_t j = nPercent;
    while (j < strLine.size() && isdigit(static_cast<unsigned char>(strLine[j])))
        ++j;
    if (j == nPercent || j >= strLine.size() || strLine[j] != '%')
        return false;
    nBytes = nValue;
    return true;
}
