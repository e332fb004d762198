// The private network of scripts/netns-run, as tests see it.
#pragma once

#include <string>

// The device's address and the upload server's address inside the namespace.
constexpr const char *NETNS_DEVICE_ADDR = "192.168.0.118";
constexpr const char *NETNS_SERVER_ADDR = "192.168.0.200";

// True when this process runs in the private network: both addresses are local.
bool InDeviceNetwork();
// True under scripts/netns-run, whose mount namespace is the test's own:
// mounts made there vanish with it.
bool InPrivateMountNamespace();
// VESK_SOURCE_DIR + "/scripts/netns-run".
std::string NetnsRunScript();
