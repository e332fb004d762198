// Checks a request's version-1 signature the way the real service does.
#pragma once

#include <ctime>
#include <httplib.h>
#include <map>
#include <string>

struct SignatureCheck {
    int nStatus = 200; // 403 when refused
    std::string strCode;
    std::string strMessage;
    std::string strStringToSign; // the server's, sent back with a mismatch
    std::string strKeyId;
    bool Ok() const { return nStatus == 200; }
};

// The string the client must have signed, built from the request as received.
std::string ServerStringToSign(const httplib::Request &req);

// mapKeys: access key id -> secret. A "Date" more than nMaxSkew seconds off is refused.
SignatureCheck VerifySignature(const httplib::Request &req, const std::map<std::string, std::string> &mapKeys,
                               time_t tNow, int nMaxSkew);
