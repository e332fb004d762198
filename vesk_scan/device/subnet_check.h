// Whether the device is on the subnet of one of this computer's network
// adapters, checked before the console talks to it.
#pragma once

#include <string>

// true when an adapter has an IPv4 address whose mask text equals strMask
// exactly and (adapter address AND mask) == (device address AND mask).
// false when the adapters cannot be read or either text is no IPv4 address.
bool IsDeviceOnLocalSubnet(const std::string &strAddress, const std::string &strMask);
