// CRC-64/XZ of a whole file: the checksum object storage reports as "x-oss-hash-crc64ecma".
#pragma once

#include <cstdint>
#include <string>

// 0 when the file cannot be read.
uint64_t FileCrc64(const std::string &strPath);

// The decimal text the service sends and the uploader compares.
std::string Crc64Text(uint64_t nCrc);
