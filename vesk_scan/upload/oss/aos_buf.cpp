/*
 * Keeps bodies in memory as a singly linked chain of buffers, each holding a copy of the appended
 * bytes and allocated from an APR pool, so the chain lives as long as that pool. Appending keeps
 * the head, tail and total length up to date, and sets the read cursor when it has none. The chain
 * can then be joined into one string, or drained in pieces through the cursor stored in the list.
 */
#include "upload/oss/aos_buf.h"

#include "upload/oss/aos_log.h"

#include <cstring>

static constexpr const char kAosLogSource[] = "aos_buf.c";

bool aos_buf_list_append(apr_pool_t *pPool, AosBufList &tList, const char *pData, size_t nLen)
{
    auto *pBuf = static_cast<AosBuf *>(apr_pcalloc(pPool, sizeof(AosBuf)));
    // At least one byte is allocated, so an empty append still gets a valid pointer.
    char *pCopy = static_cast<char *>(apr_palloc(pPool, nLen == 0 ? 1 : nLen));
    if (pBuf == nullptr || pCopy == nullptr) {
        aos_error_log("apr_palloc failure, size:%zu.", nLen);
        return false;
    }
    memcpy(pCopy, pData, nLen);
    pBuf->pData = pCopy;
    pBuf->nLen = static_cast<int64_t>(nLen);
    if (tList.pTail == nullptr)
        tList.pHead = pBuf;
    else
        tList.pTail->pNext = pBuf;
    tList.pTail = pBuf;
    tList.nLen += pBuf->nLen;
    // Only a list without a cursor takes the new buffer as its read position: the first buffer, or
    // a buffer appended after reading had already reached the end.
    if (tList.pReadBuf == nullptr)
        tList.pReadBuf = pBuf;
    return true;
}

std::string aos_buf_list_content(const AosBufList &tList)
{
    std::string strContent;
    strContent.reserve(static_cast<size_t>(tList.nLen));
    for (const AosBuf *pBuf = tList.pHead; pBuf != nullptr; pBuf = pBuf->pNext)
        strContent.append(pBuf->pData, static_cast<size_t>(pBuf->nLen));
    return strContent;
}

size_t aos_buf_list_read(AosBufList &tList, char *pOut, size_t nMax)
{
    size_t nDone = 0;
    while (nDone < nMax && tList.pReadBuf != nullptr) {
        AosBuf *pBuf = tList.pReadBuf;
        size_t nLeft = static_cast<size_t>(pBuf->nLen - tList.nReadPos);
        // The copy is the smaller of what is left in this buffer and what is left of nMax. For
        // buffers of 3 and 5 bytes and nMax 4, it takes 3 bytes, moves to the second buffer, takes
        // 1, and leaves nReadPos at 1.
        size_t nTake = nLeft < nMax - nDone ? nLeft : nMax - nDone;
        memcpy(pOut + nDone, pBuf->pData + tList.nReadPos, nTake);
        nDone += nTake;
        tList.nReadPos += static_cast<int64_t>(nTake);
        // An empty buffer has nothing left, so the cursor simply moves past it.
        if (tList.nReadPos == pBuf->nLen) {
            tList.pReadBuf = pBuf->pNext;
            tList.nReadPos = 0;
        }
    }
    return nDone;
}
