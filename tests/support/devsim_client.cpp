/*
 * Sends one HTTP POST to the device's root path and returns the reply. PostDeviceBody sends any
 * body and hands back the raw text. PostDeviceCommand writes the request object as one-line JSON,
 * sends it through PostDeviceBody and parses the reply, which must be a JSON object. DeviceCommand
 * builds the {"command": name} object a request starts from.
 */
#include "devsim_client.h"

#include <httplib.h>
#include <json/json.h>
#include <memory>

bool PostDeviceBody(const std::string &strAddr, int nPort, const std::string &strBody, std::string &strReply,
                    std::string &strError, int nTimeoutMs)
{
    httplib::Client tClient(strAddr, nPort);
    // One timeout is split for httplib into seconds and microseconds: 2500 ms gives 2 s and 500000
    // µs. The same pair is used for connect, read and write.
    time_t nSeconds = nTimeoutMs / 1000;
    time_t nMicros = (nTimeoutMs % 1000) * 1000;
    tClient.set_connection_timeout(nSeconds, nMicros);
    tClient.set_read_timeout(nSeconds, nMicros);
    tClient.set_write_timeout(nSeconds, nMicros);
    auto tResult = tClient.Post("/", strBody, "application/json; charset=utf-8");
    // Only a transport failure returns false here; any HTTP status, including an error status,
    // returns true with its body.
    if (!tResult) {
        strError = "transport: " + httplib::to_string(tResult.error());
        return false;
    }
    strReply = tResult->body;
    return true;
}

bool PostDeviceCommand(const std::string &strAddr, int nPort, const Json::Value &tRequest, Json::Value &tReply,
                       std::string &strError, int nTimeoutMs)
{
    Json::StreamWriterBuilder tWriter;
    tWriter["indentation"] = "";
    std::string strReply;
    if (!PostDeviceBody(strAddr, nPort, Json::writeString(tWriter, tRequest), strReply, strError, nTimeoutMs))
        return false;
    Json::CharReaderBuilder tBuilder;
    std::unique_ptr<Json::CharReader> pReader(tBuilder.newCharReader());
    // A parse failure's own message is replaced by a fixed message that quotes the whole reply,
    // and a valid reply that is not an object fails the same way.
    if (!pReader->parse(strReply.data(), strReply.data() + strReply.size(), &tReply, &strError) || !tReply.isObject()) {
        strError = "reply is not a JSON object: " + strReply;
        return false;
    }
    return true;
}

Json::Value DeviceCommand(const std::string &strCommand)
{
    Json::Value tRequest(Json::objectValue);
    tRequest["command"] = strCommand;
    return tRequest;
}
