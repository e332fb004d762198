// Timed program: WriteFile of a large archive against vesk-ossd on loopback,
// divided by the floor an upload of it cannot beat (the same parts PUT one after
// another over one reused connection by a plain libcurl loop, plus one MD5 and
// one CRC-64 pass over the file); and the file checksums against their libraries.
// Usage: bench_object_upload [MiB] [runs]   (default 256 MiB, best of 5 runs: the
// machine is shared, and three alternating runs still let one slow moment decide)
#include "oss_test_key.h"
#include "ossd_process.h"
#include "upload/file_crc64.h"
#include "upload/file_md5.h"
#include "upload/object_uploader.h"
#include "upload/oss/aos_http_io.h"
#include "upload/oss/aos_util.h"
#include "upload/oss/oss_auth.h"
#include "upload/oss/oss_multipart.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <curl/curl.h>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <lzma.h>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace
{

// The uploader and both hand-made references sign with the same test key pair that the local
// server is started with.
const std::string kKeyId = kOssTestKeyId, kSecret = kOssTestKeySecret;

// Wall time of one call, in seconds.
double Seconds(const std::function<void()> &fn)
{
    auto tStart = std::chrono::steady_clock::now();
    fn();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - tStart).count();
}

// Fills the file with seeded 64-bit random numbers in 1 MiB blocks of 131,072 eight-byte words, so
// every run sees the same bytes. The last block is cut to what remains: 1.5 MiB writes one full
// block and half of the next.
void WriteData(const std::string &strPath, size_t nSize)
{
    std::mt19937_64 rng(42);
    std::vector<uint64_t> vBlock(1 << 17);
    FILE *pFile = fopen(strPath.c_str(), "wb");
    for (size_t nDone = 0; nDone < nSize; nDone += vBlock.size() * 8) {
        for (uint64_t &n : vBlock)
            n = rng();
        fwrite(vBlock.data(), 1, std::min(vBlock.size() * 8, nSize - nDone), pFile);
    }
    fclose(pFile);
}

// One part's window in the file: the next offset to read and the end offset, which is exclusive.
struct PartReader {
    int nFd;
    off_t nPos;
    off_t nEnd;
};

// libcurl read callback. It hands out at most the bytes left in the window, reading from the
// current offset with pread so the descriptor's own offset is untouched. Returning 0 ends the
// part's body.
size_t ReadPart(char *pBuf, size_t nSize, size_t nCount, void *pUser)
{
    auto *pReader = static_cast<PartReader *>(pUser);
    size_t nWant = std::min(nSize * nCount, static_cast<size_t>(pReader->nEnd - pReader->nPos));
    ssize_t n = pread(pReader->nFd, pBuf, nWant, pReader->nPos);
    pReader->nPos += n > 0 ? n : 0;
    return n > 0 ? static_cast<size_t>(n) : 0;
}

// Accepts and drops the response body. Returning the full size keeps libcurl from treating the
// write as failed.
size_t Discard(char *, size_t nSize, size_t nCount, void *)
{
    return nSize * nCount;
}

// Signs the method, empty MD5 and content-type lines, the date and the resource. The empty Expect
// header stops libcurl from sending Expect: 100-continue and waiting before the body.
curl_slist *SignedHeaders(const std::string &strMethod, const std::string &strResource)
{
    std::string strDate = aos_get_gmt_str_time(time(nullptr));
    std::string strAuth = oss_sign_string(strMethod + "\n\n\n" + strDate + "\n" + strResource, kKeyId, kSecret);
    curl_slist *pList = curl_slist_append(nullptr, ("Date: " + strDate).c_str());
    pList = curl_slist_append(pList, ("Authorization: " + strAuth).c_str());
    return curl_slist_append(pList, "Expect:");
}

// The floor's network share: every part PUT in turn over one connection.
bool PlainPartLoop(const std::string &strEndpoint, const std::string &strFile, int64_t nSize)
{
    // The library starts the multipart upload at B/floor.7z under vesk-pjt, and the parts are then
    // sent by hand.
    RequestOptions tOptions;
    tOptions.tConfig = {strEndpoint, kKeyId, kSecret, "", 0};
    std::string strId;
    if (!oss_init_multipart_upload(tOptions, "vesk-pjt", "B/floor.7z", strId, nullptr, nullptr).IsOk())
        return false;
    int nFd = open(strFile.c_str(), O_RDONLY);
    CURL *pCurl = curl_easy_init();
    bool bOk = true;
    // Parts are OSS_PART_SIZE bytes each, numbered from 1, and the last part takes what remains.
    // The loop stops at the first part whose transfer fails or whose status is not 200.
    for (int64_t nStart = 0, nPart = 1; bOk && nStart < nSize; nStart += OSS_PART_SIZE, ++nPart) {
        PartReader tReader{nFd, static_cast<off_t>(nStart),
                           static_cast<off_t>(std::min(nStart + OSS_PART_SIZE, nSize))};
        std::string strQuery = "?partNumber=" + std::to_string(nPart) + "&uploadId=" + strId;
        // The query is part of the signed resource, so each part gets its own signed headers.
        curl_slist *pHeaders = SignedHeaders("PUT", "/vesk-pjt/B/floor.7z" + strQuery);
        curl_easy_setopt(pCurl, CURLOPT_URL, ("http://" + strEndpoint + "/vesk-pjt/B/floor.7z" + strQuery).c_str());
        curl_easy_setopt(pCurl, CURLOPT_UPLOAD, 1L);
        // The exact body length is set, so libcurl sends a Content-Length for the part.
        curl_easy_setopt(pCurl, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(tReader.nEnd - tReader.nPos));
        curl_easy_setopt(pCurl, CURLOPT_READFUNCTION, ReadPart);
        curl_easy_setopt(pCurl, CURLOPT_READDATA, &tReader);
        curl_easy_setopt(pCurl, CURLOPT_WRITEFUNCTION, Discard);
        curl_easy_setopt(pCurl, CURLOPT_HTTPHEADER, pHeaders);
        long nStatus = 0;
        bOk = curl_easy_perform(pCurl) == CURLE_OK &&
              curl_easy_getinfo(pCurl, CURLINFO_RESPONSE_CODE, &nStatus) == CURLE_OK && nStatus == 200;
        curl_slist_free_all(pHeaders);
    }
    curl_easy_cleanup(pCurl);
    close(nFd);
    return bOk;
}

// A whole-file PUT through the curl command line, used as a second reference. Any nonzero exit
// returns false, including an HTTP error under -f.
bool CurlSinglePut(const std::string &strEndpoint, const std::string &strFile)
{
    std::string strDate = aos_get_gmt_str_time(time(nullptr));
    std::string strAuth = oss_sign_string("PUT\n\n\n" + strDate + "\n/vesk-pjt/B/single.7z", kKeyId, kSecret);
    std::string strCommand = "curl -s -f -o /dev/null -H 'Expect:' -H 'Date: " + strDate +
                             "' -H 'Authorization: " + strAuth + "' -T '" + strFile + "' http://" + strEndpoint +
                             "/vesk-pjt/B/single.7z";
    return system(strCommand.c_str()) == 0;
}

// Best of nRuns too: one timing of a 60 ms pass is mostly noise here.
double InMemoryCrc64(const std::string &strFile, uint64_t &nCrc, int nRuns)
{
    // Reads the whole file into memory first, so the timed loop measures only the checksum.
    std::vector<uint8_t> vData(fs::file_size(strFile));
    FILE *pFile = fopen(strFile.c_str(), "rb");
    size_t nRead = fread(vData.data(), 1, vData.size(), pFile);
    fclose(pFile);
    double dBest = 1e9;
    for (int nRun = 0; nRun < nRuns; ++nRun)
        dBest = std::min(dBest, Seconds([&] { nCrc = lzma_crc64(vData.data(), nRead, 0); }));
    return dBest;
}

} // namespace

int main(int argc, char **argv)
{
    // Size in MiB from the first argument. nMiB << 20 turns it into bytes: 256 gives 268,435,456.
    size_t nMiB = argc > 1 ? static_cast<size_t>(atoi(argv[1])) : 256;
    fs::path tDir = fs::temp_directory_path() / ("vesk-bench-oss-" + std::to_string(getpid()));
    fs::create_directories(tDir / "data/project/B/zipdata");
    std::string strFile = (tDir / "data/project/B/zipdata/big.7z").string();
    WriteData(strFile, nMiB << 20);
    int64_t nSize = static_cast<int64_t>(nMiB << 20);

    OssdProcess tOssd;
    // The server keeps its store under root and starts with the test key as its credential.
    if (!tOssd.Start((tDir / "root").string(), {kKeyId + ":" + kSecret})) {
        fprintf(stderr, "vesk-ossd did not start\n");
        return 1;
    }
    const std::string strEndpoint = tOssd.Endpoint();
    std::string strRegistry = (tDir / "registry.conf").string();
    FILE *pReg = fopen(strRegistry.c_str(), "w");
    // The registry file names the endpoint and the test key lines, and VESK_REGISTRY_FILE points
    // the uploader at it.
    fprintf(pReg, "oss_endpoint=%s\n%s", strEndpoint.c_str(), OssTestKeyRegistryLines().c_str());
    fclose(pReg);
    setenv("VESK_REGISTRY_FILE", strRegistry.c_str(), 1);

    aos_http_io_initialize("Unknown", 0);
    // WriteFile prints a line per part; keep the report readable.
    fflush(stdout);
    // Descriptor 1 goes to /dev/null for all the timed runs and is restored afterwards. The curl
    // and openssl commands inherit that descriptor as well.
    int nSavedOut = dup(STDOUT_FILENO), nNull = open("/dev/null", O_WRONLY);
    dup2(nNull, STDOUT_FILENO);
    // The machine is shared: alternate the runs and keep the best of each.
    int nRuns = argc > 2 ? std::max(1, atoi(argv[2])) : 5;
    bool bWriteOk = true, bLoopOk = true, bCurlOk = true;
    double dWrite = 1e9, dMd5 = 1e9, dCrc = 1e9, dLoop = 1e9, dCurl = 1e9, dOpenssl = 1e9;
    std::string strOpenssl = "openssl dgst -md5 '" + strFile + "' > /dev/null";
    for (int nRun = 0; nRun < nRuns; ++nRun) {
        // A new key each run, or the second run would find the object stored.
        fs::path tRunFile = tDir / ("data/project/R" + std::to_string(nRun) + "/zipdata/big.7z");
        fs::create_directories(tRunFile.parent_path());
        // A hard link gives each run a new object key without copying the file's bytes.
        fs::create_hard_link(strFile, tRunFile);
        dWrite = std::min(dWrite, Seconds([&] {
                              ObjectUploader tUploader("", "", "", "vesk-pjt");
                              int nError = 0;
                              bWriteOk = tUploader.WriteFile(tRunFile.string(), nError) && bWriteOk;
                          }));
        // MD5 and CRC-64 are timed on the source file, which holds the same bytes the upload reads
        // through its link.
        dMd5 = std::min(dMd5, Seconds([&] { FileMd5(strFile, 32, true); }));
        dCrc = std::min(dCrc, Seconds([&] { FileCrc64(strFile); }));
        dLoop = std::min(dLoop, Seconds([&] { bLoopOk = PlainPartLoop(strEndpoint, strFile, nSize) && bLoopOk; }));
        dCurl = std::min(dCurl, Seconds([&] { bCurlOk = CurlSinglePut(strEndpoint, strFile) && bCurlOk; }));
        dOpenssl = std::min(dOpenssl, Seconds([&] { (void)system(strOpenssl.c_str()); }));
    }
    fflush(stdout);
    dup2(nSavedOut, STDOUT_FILENO);

    uint64_t nCrcMem = 0;
    double dCrcMem = InMemoryCrc64(strFile, nCrcMem, nRuns);
    // The floor adds the best part loop, the best MD5 pass and the best CRC-64 pass, which may
    // come from different runs.
    double dFloor = dLoop + dMd5 + dCrc;
    // The part count rounds up, so a final short part counts as a whole part.
    printf("file: %zu MiB, %lld parts of 512 KiB, best of %d runs\n", nMiB,
           static_cast<long long>((nSize + OSS_PART_SIZE - 1) / OSS_PART_SIZE), nRuns);
    printf("WriteFile                    %7.3f s %s\n", dWrite, bWriteOk ? "" : "(FAILED)");
    printf("floor: part loop %.3f s + MD5 %.3f s + CRC-64 %.3f s = %.3f s %s\n", dLoop, dMd5, dCrc, dFloor,
           bLoopOk ? "" : "(part loop FAILED)");
    printf("ratio WriteFile / floor      %7.3f   (goal below 1.25)\n", dWrite / dFloor);
    printf("ratio WriteFile / curl -T    %7.3f   (curl -T whole file %.3f s%s)\n", dWrite / dCurl, dCurl,
           bCurlOk ? "" : ", FAILED");
    printf("ratio FileCrc64 / liblzma    %7.3f   (in-memory lzma_crc64 %.3f s; goal within 1.2)\n", dCrc / dCrcMem,
           dCrcMem);
    printf("ratio FileMd5 / openssl dgst %7.3f   (openssl dgst -md5 %.3f s; goal within 1.2)\n", dMd5 / dOpenssl,
           dOpenssl);

    aos_http_io_deinitialize();
    tOssd.Stop();
    std::error_code ec;
    fs::remove_all(tDir, ec);
    // The exit status reflects only the uploader and the part loop. A failed curl run or a
    // checksum ratio outside its goal still exits 0.
    return bWriteOk && bLoopOk ? 0 : 1;
}
