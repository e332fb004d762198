// Bodies kept in memory: a chain of buffers allocated from a call's pool.
#pragma once

#include <apr_pools.h>
#include <cstddef>
#include <cstdint>
#include <string>

struct AosBuf {
    char *pData = nullptr;
    int64_t nLen = 0;
    AosBuf *pNext = nullptr;
};

struct AosBufList {
    AosBuf *pHead = nullptr;
    AosBuf *pTail = nullptr;
    int64_t nLen = 0;
    // Read position for request bodies.
    AosBuf *pReadBuf = nullptr;
    int64_t nReadPos = 0;
};

// Copies the bytes into a new buffer at the end; false when the pool is out of memory.
bool aos_buf_list_append(apr_pool_t *pPool, AosBufList &tList, const char *pData, size_t nLen);

// The whole chain as one string.
std::string aos_buf_list_content(const AosBufList &tList);

// Copies up to nMax bytes from the read position on; 0 at the end.
size_t aos_buf_list_read(AosBufList &tList, char *pOut, size_t nMax);
