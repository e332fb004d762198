// XML documents the stand-in sends, and the completion list it reads.
#pragma once

#include "ossd_store.h"

#include <string>
#include <utility>
#include <vector>

std::string XmlEscape(const std::string &strText);

// <Error> with Code, Message, RequestId, HostId and any extra (name, text) elements.
std::string ErrorXml(const std::string &strCode, const std::string &strMessage, const std::string &strRequestId,
                     const std::vector<std::pair<std::string, std::string>> &vExtra = {});

std::string InitiateXml(const std::string &strBucket, const std::string &strKey, const std::string &strUploadId);
std::string CompleteXml(const std::string &strBucket, const std::string &strKey, const std::string &strETag);

// Parts after nMarker, at most nMax.
std::string ListPartsXml(const UploadRecord &tUpload, int nMarker, int nMax);
std::string ListUploadsXml(const std::string &strBucket, const std::string &strPrefix,
                           const std::vector<UploadRecord> &vUploads, int nMax);

// The (part number, ETag) list of a CompleteMultipartUpload document; false when malformed.
bool ParseCompleteXml(const std::string &strBody, std::vector<std::pair<int, std::string>> &vParts);
