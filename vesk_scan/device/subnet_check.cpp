/*
 * Decides whether a device address shares a subnet with one of this machine's IPv4 adapters. Both
 * texts are parsed first. getifaddrs then lists the adapters, and each IPv4 entry whose mask,
 * printed as text, equals strMask is compared with the device under that mask.
 */
#include "device/subnet_check.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <memory>
#include <netinet/in.h>

namespace
{

struct IfAddrsDeleter {
    void operator()(ifaddrs *p) const { freeifaddrs(p); }
};

bool ParseIpv4(const std::string &strText, in_addr &tAddr)
{
    return inet_pton(AF_INET, strText.c_str(), &tAddr) == 1;
}

std::string Ipv4Text(const sockaddr *pAddr)
{
    char szText[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in *>(pAddr)->sin_addr, szText, sizeof(szText));
    return szText;
}

} // namespace

bool IsDeviceOnLocalSubnet(const std::string &strAddress, const std::string &strMask)
{
    in_addr tDevice{}, tMask{};
    if (!ParseIpv4(strAddress, tDevice) || !ParseIpv4(strMask, tMask))
        return false;
    ifaddrs *pList = nullptr;
    if (getifaddrs(&pList) != 0)
        return false;
    // The owner frees the list on every return, including the early true inside the loop.
    std::unique_ptr<ifaddrs, IfAddrsDeleter> pOwner(pList);
    for (const ifaddrs *p = pList; p != nullptr; p = p->ifa_next) {
        if (p->ifa_addr == nullptr || p->ifa_netmask == nullptr || p->ifa_addr->sa_family != AF_INET)
            continue;
        // The check compares text with inet_ntop's dotted output, not the parsed mask value.
        if (Ipv4Text(p->ifa_netmask) != strMask)
            continue;
        in_addr_t nAdapter = reinterpret_cast<const sockaddr_in *>(p->ifa_addr)->sin_addr.s_addr;
        if ((nAdapter & tMask.s_addr) == (tDevice.s_addr & tMask.s_addr))
            return true;
    }
    return false;
}
