// A plain HTTP client for the device's JSON commands, for tests: POSTs one
// JSON object and reads the JSON reply, as the console does.
#pragma once

#include "devsim_process.h"

#include <json/value.h>
#include <string>

// POSTs the request to http://addr:port/. False (with a reason) on a transport
// failure or a reply that is not JSON; the reply object is left in tReply.
bool PostDeviceCommand(const std::string &strAddr, int nPort, const Json::Value &tRequest, Json::Value &tReply,
                       std::string &strError, int nTimeoutMs = 10000);
// The same with a raw body (for malformed requests); the reply text in strReply.
bool PostDeviceBody(const std::string &strAddr, int nPort, const std::string &strBody, std::string &strReply,
                    std::string &strError, int nTimeoutMs = 10000);

// One command object: {"command": name} plus the given members.
Json::Value DeviceCommand(const std::string &strCommand);
