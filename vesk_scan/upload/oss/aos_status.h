// The result of every object storage operation, and the client's error codes.
#pragma once

#include <string>

// Client error codes (negative status codes that are not HTTP statuses).
constexpr int AOSE_OK = 0;
constexpr int AOSE_OUT_MEMORY = -999;         // out of memory, or a response body too large
constexpr int AOSE_FILE_OR_DATE_ERROR = -996; // date or file-system failure
constexpr int AOSE_INVALID_ARGUMENT = -994;   // too long a resource, query or header
constexpr int AOSE_TRANSPORT_SETUP = -991;    // a libcurl option could not be set
constexpr int AOSE_WRITE_BODY_ERROR = -988;   // the body writer failed
constexpr int AOSE_XML_PARSE_ERROR = -980;    // a 2xx reply could not be parsed
// Transport failures: AOSE_CURL_BASE minus libcurl's code (CURLE_COULDNT_CONNECT 7 -> -1007).
constexpr int AOSE_CURL_BASE = -1000;

constexpr const char *AOS_CLIENT_ERROR_CODE = "ClientError";
constexpr const char *AOS_HTTP_IO_ERROR_CODE = "HttpIoError";
constexpr const char *AOS_OPEN_FILE_ERROR_CODE = "OpenFileFail";
constexpr const char *AOS_XML_PARSE_ERROR_CODE = "ParseXmlError";
constexpr const char *AOS_UNKNOWN_ERROR_CODE = "UnknownError";

struct OssStatus {
    int nCode = 0;            // HTTP status, or a negative client error
    std::string strErrorCode; // "Code" of the error reply, or a client text above
    std::string strErrorMsg;
    std::string strReqId; // "x-oss-request-id", else "x-img-request-id"

    bool IsOk() const { return nCode / 100 == 2; }
};

OssStatus aos_status_create(int nCode, const std::string &strErrorCode, const std::string &strErrorMsg);

// Fills the error code and message from an error reply body. A body whose root
// is not "Error", or no body at all, gives "UnknownError"; nCode stays as set.
void aos_status_parse_from_body(const std::string &strBody, OssStatus &tStatus);
