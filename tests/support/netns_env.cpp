/*
 * Tells tests which environment they run in: binding a socket shows whether an address belongs to
 * this host, and environment variables give the mount namespace flag and the source folder.
 */
#include "netns_env.h"

#include <arpa/inet.h>
#include <cstdlib>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{

// An address is local when a socket can be bound to it.
bool AddressIsLocal(const char *pszAddr)
{
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_in tAddr{};
    tAddr.sin_family = AF_INET;
    // The port is left at 0, so the bind fails only when the address is not on a local interface.
    // An address inet_pton cannot parse also counts as not local.
    bool bLocal = inet_pton(AF_INET, pszAddr, &tAddr.sin_addr) == 1 &&
                  bind(fd, reinterpret_cast<sockaddr *>(&tAddr), sizeof(tAddr)) == 0;
    close(fd);
    return bLocal;
}

} // namespace

bool InDeviceNetwork()
{
    return AddressIsLocal(NETNS_DEVICE_ADDR) && AddressIsLocal(NETNS_SERVER_ADDR);
}

bool InPrivateMountNamespace()
{
    const char *pszFlag = getenv("VESK_MOUNTNS");
    // Only the exact value "1" counts; any other value or an unset variable gives false.
    return pszFlag != nullptr && std::string(pszFlag) == "1";
}

std::string NetnsRunScript()
{
    const char *pszDir = getenv("VESK_SOURCE_DIR");
    // An unset or empty VESK_SOURCE_DIR falls back to the folder fixed at build time.
    return std::string(pszDir && *pszDir ? pszDir : VESK_SOURCE_DIR_BUILT) + "/scripts/netns-run";
}
