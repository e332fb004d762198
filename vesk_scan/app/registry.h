// The machine-wide settings: the key=value file /etc/veskscan/registry.conf,
// or the file named by VESK_REGISTRY_FILE.
#pragma once

#include <string>

// The file in use (VESK_REGISTRY_FILE when set).
std::string RegistryFilePath();

// The value, or empty with "Get reg key error:<file> <name>" on standard error
// when the file or the value is missing.
std::string ReadRegistryValue(const std::string &strValueName);

// The same for a value whose absence is normal (a switch that is off, a
// setting with a default): the message only while tracing is on.
std::string ReadOptionalRegistryValue(const std::string &strValueName);
