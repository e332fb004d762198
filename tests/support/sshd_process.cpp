/*
 * Sets up and runs a throwaway sshd for a test. Start makes fresh host and user keys in the
 * object's temporary folder, installs the public user key as the only authorized key and copies
 * the private one to the caller's file. It then makes sure the account and its data folder exist
 * and writes the config. Last, it forks sshd in the foreground with its output in sshd.log and
 * waits until the port accepts connections. Stop and the destructor signal and reap that child,
 * and Log reads the captured output.
 */
#include "sshd_process.h"

#include "tcp_port.h"

#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <pwd.h>
#include <signal.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{

constexpr const char *kUser = "vesk";
constexpr const char *kHome = "/home/vesk";

// Runs a program with its output on our standard error; its exit code, or -1.
int RunProgram(std::vector<std::string> vArgs)
{
    // execvp needs a null-terminated array of mutable char pointers; they point into vArgs, a
    // by-value copy that stays alive until this function returns.
    std::vector<char *> vArgv;
    for (std::string &strArg : vArgs)
        vArgv.push_back(strArg.data());
    vArgv.push_back(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        // The child's standard output is sent to standard error, as the function promises.
        dup2(STDERR_FILENO, STDOUT_FILENO);
        execvp(vArgv[0], vArgv.data());
        // Reached only when exec fails; 127 gives the caller a nonzero exit code.
        _exit(127);
    }
    int nStatus = 0;
    // A failed fork, a failed wait and a death by signal all yield -1.
    if (pid < 0 || waitpid(pid, &nStatus, 0) != pid || !WIFEXITED(nStatus))
        return -1;
    return WEXITSTATUS(nStatus);
}

} // namespace

SshdProcess::~SshdProcess()
{
    Stop();
}

std::string SshdProcess::RemoteZipFolder(const std::string &strGuid)
{
    return std::string(kHome) + "/data/" + strGuid + "/zipdata";
}

std::string SshdProcess::Log() const
{
    return ReadTextFile(m_dir.Sub("sshd.log"));
}

bool SshdProcess::EnsureUser() const
{
    // useradd runs only when the account is missing, so repeated starts reuse the same account.
    if (getpwnam(kUser) == nullptr &&
        RunProgram({"useradd", "--create-home", "--home-dir", kHome, "--shell", "/bin/sh", kUser}) != 0)
        return false;
    // Without PAM, sshd refuses a locked account even for a key login.
    if (RunProgram({"usermod", "-p", "*", kUser}) != 0)
        return false;
    // The home and data folders are handed to the account so that commands run over ssh as that
    // account can write into data.
    const passwd *pUser = getpwnam(kUser);
    std::error_code ec;
    std::filesystem::create_directories(std::string(kHome) + "/data", ec);
    return pUser != nullptr && chown(kHome, pUser->pw_uid, pUser->pw_gid) == 0 &&
           chown((std::string(kHome) + "/data").c_str(), pUser->pw_uid, pUser->pw_gid) == 0;
}

bool SshdProcess::WriteConfig(const std::string &strAddress, int nPort, int nRsyncDelaySec) const
{
    // StrictModes no lets sshd accept the key files in the temporary folder whatever their owner
    // and modes. AllowUsers limits logins to the one test account.
    std::string strConfig = "ListenAddress " + strAddress + ":" + std::to_string(nPort) + "\n" + "HostKey " +
                            m_dir.Sub("host_key") + "\n" + "PidFile " + m_dir.Sub("sshd.pid") + "\n" +
                            "AuthorizedKeysFile " + m_dir.Sub("authorized_keys") + "\n" +
                            "UsePAM no\n"
                            "StrictModes no\n"
                            "PubkeyAuthentication yes\n"
                            "PasswordAuthentication no\n"
                            "KbdInteractiveAuthentication no\n"
                            "AllowUsers vesk\n"
                            "LogLevel VERBOSE\n";
    // With a delay, every session runs a wrapper script instead. A command starting with rsync
    // sleeps first, then any command runs as the client sent it, so other commands are not
    // delayed.
    if (nRsyncDelaySec > 0) {
        const std::string strScript = m_dir.Sub("slow_rsync.sh");
        if (!WriteTextFile(strScript, "#!/bin/sh\ncase \"$SSH_ORIGINAL_COMMAND\" in rsync*) sleep " +
                                          std::to_string(nRsyncDelaySec) +
                                          ";; esac\nexec /bin/sh -c \"$SSH_ORIGINAL_COMMAND\"\n") ||
            chmod(strScript.c_str(), 0755) != 0)
            return false;
        // ForceCommand makes sshd run the script in place of the client's command and pass that
        // command in SSH_ORIGINAL_COMMAND, which the script reads.
        strConfig += "ForceCommand " + strScript + "\n";
    }
    return WriteTextFile(m_dir.Sub("sshd_config"), strConfig);
}

bool SshdProcess::Start(const std::string &strKeyFile, const std::string &strAddress, int nPort, int nRsyncDelaySec)
{
    // Stopping first means a second Start on the same object does not leave the earlier sshd
    // running.
    Stop();
    // The account reads its authorized key from here.
    chmod(m_dir.Path().c_str(), 0755);
    std::error_code ec;
    // Old keys are removed so that ssh-keygen writes new ones rather than meeting existing files.
    std::filesystem::remove(m_dir.Sub("host_key"), ec);
    std::filesystem::remove(m_dir.Sub("user_key"), ec);
    if (RunProgram({"ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-f", m_dir.Sub("host_key")}) != 0 ||
        RunProgram({"ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-C", "vesk-test", "-f", m_dir.Sub("user_key")}) !=
            0)
        return false;
    // The pair made here is the only one trusted: authorized_keys is a copy of user_key.pub, and
    // the client receives the private half at mode 0600, which ssh clients require of private
    // keys.
    if (!WriteTextFile(m_dir.Sub("authorized_keys"), ReadTextFile(m_dir.Sub("user_key.pub"))) ||
        chmod(m_dir.Sub("authorized_keys").c_str(), 0644) != 0 ||
        !WriteTextFile(strKeyFile, ReadTextFile(m_dir.Sub("user_key"))) || chmod(strKeyFile.c_str(), 0600) != 0)
        return false;
    if (!EnsureUser() || !WriteConfig(strAddress, nPort, nRsyncDelaySec))
        return false;
    // Privilege separation needs this folder.
    std::filesystem::create_directories("/run/sshd", ec);
    const std::string strLog = m_dir.Sub("sshd.log");
    m_nPid = fork();
    if (m_nPid == 0) {
        // In the child, sshd's standard output and error both go to the truncated log. -D keeps it
        // in the foreground so the forked pid is sshd itself, and -e sends its log messages to
        // standard error.
        int nLog = open(strLog.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(nLog, STDERR_FILENO);
        dup2(nLog, STDOUT_FILENO);
        execl("/usr/sbin/sshd", "/usr/sbin/sshd", "-D", "-e", "-f", m_dir.Sub("sshd_config").c_str(),
              static_cast<char *>(nullptr));
        _exit(127);
    }
    // A failed fork, or a port that does not answer within 5000 ms, stops any child and prints the
    // log for diagnosis.
    if (m_nPid < 0 || !WaitForTcpPort(strAddress, nPort, 5000)) {
        Stop();
        fprintf(stderr, "sshd did not come up; its log:\n%s\n", Log().c_str());
        return false;
    }
    return true;
}

void SshdProcess::Stop()
{
    // Nothing to do when no child was started or it was already reaped. Resetting m_nPid makes a
    // second Stop a no-op.
    if (m_nPid <= 0)
        return;
    kill(m_nPid, SIGTERM);
    int nStatus = 0;
    waitpid(m_nPid, &nStatus, 0);
    m_nPid = -1;
}
