// veskctl oss: the object uploader and the file checksums without the console.
#include "upload/file_crc64.h"
#include "upload/file_md5.h"
#include "upload/object_uploader.h"
#include "upload/oss_credentials.h"
#include "veskctl/stdout_to_stderr.h"
#include "veskctl/veskctl_command.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace
{

// Bucket used by put and get when the command line gives no --bucket; Usage also prints it.
constexpr const char *kDefaultBucket = "vesk-pjt";

int Usage()
{
    fprintf(stderr,
            "usage: veskctl oss [--bucket NAME] put FILE\n"
            "       veskctl oss [--bucket NAME] get KEY FILE\n"
            "       veskctl oss crc64 FILE\n"
            "       veskctl oss md5 FILE [16|32]\n"
            "The endpoint is the registry value oss_endpoint; the bucket defaults to %s.\n",
            kDefaultBucket);
    // Returned straight through as the process exit code, so every bad command line ends with 2.
    return 2;
}

int Put(const std::string &strBucket, const std::string &strFile)
{
    const OssCredentials tKeys = ReadOssCredentials();
    ObjectUploader tUploader("", tKeys.strKeyId, tKeys.strKeySecret, strBucket);
    int nError = 0;
    // While the redirect is alive, anything the uploader prints goes to standard error, so the
    // error-code line below is the only thing on standard output.
    bool bOk = false;
    {
        // Standard output carries only the result line.
        CStdoutToStderr redirect;
        bOk = tUploader.WriteFile(strFile, nError);
    }
    // Printed on success and on failure alike; only the exit code, 0 or 1, tells them apart.
    printf("error code: %d\n", nError);
    return bOk ? 0 : 1;
}

int Get(const std::string &strBucket, const std::string &strKey, const std::string &strFile)
{
    const OssCredentials tKeys = ReadOssCredentials();
    ObjectUploader tUploader("", tKeys.strKeyId, tKeys.strKeySecret, strBucket);
    // No redirect here, so anything the uploader prints reaches standard output.
    return tUploader.GetObjectToFile(strKey, strFile) ? 0 : 1;
}

int Md5(const std::string &strFile, const std::string &strLength)
{
    // atoi gives 0 for text that is not a number, so "md5 f abc" fails the check below and exits
    // 2, like "md5 f 20".
    int nLength = atoi(strLength.c_str());
    if (nLength != 16 && nLength != 32)
        return Usage();
    std::string strMd5 = FileMd5(strFile, nLength, true);
    // An empty digest counts as failure and gives exit 1.
    if (strMd5.empty())
        return 1;
    printf("%s\n", strMd5.c_str());
    return 0;
}

int RunOss(const std::vector<std::string> &vArgs)
{
    // Works on a copy so the --bucket pair can be erased. --bucket is recognised only as the first
    // two words, and it is also accepted, then ignored, before crc64 and md5.
    std::vector<std::string> v = vArgs;
    std::string strBucket = kDefaultBucket;
    if (v.size() >= 2 && v[0] == "--bucket") {
        strBucket = v[1];
        v.erase(v.begin(), v.begin() + 2);
    }
    if (v.size() == 2 && v[0] == "put")
        return Put(strBucket, v[1]);
    if (v.size() == 3 && v[0] == "get")
        return Get(strBucket, v[1], v[2]);
    if (v.size() == 2 && v[0] == "crc64") {
        // Readability is checked first because the checksum text is printed without any error
        // test.
        if (access(v[1].c_str(), R_OK) != 0) {
            fprintf(stderr, "veskctl oss: cannot read %s\n", v[1].c_str());
            return 1;
        }
        printf("%s\n", Crc64Text(FileCrc64(v[1])).c_str());
        return 0;
    }
    if ((v.size() == 2 || v.size() == 3) && v[0] == "md5")
        return Md5(v[1], v.size() == 3 ? v[2] : "32");
    return Usage();
}

} // namespace

VESKCTL_COMMAND("oss", "oss put|get|crc64|md5 ...", RunOss);
