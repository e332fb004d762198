// The project registration web service: one JSON POST after a complete upload.
#include "upload/register_project.h"

#include "app/registry.h"
#include "device/device_rpc.h"
#include "project/project.h"
#include "upload/upload_task.h"

#include <cstdio>
#include <json/writer.h>

namespace
{

const char kRegisterPath[] = "/vesk/USER_CreateUpLoadPrj";

std::string RegistrationUrl()
{
    std::string strBase = ReadRegistryValue("reg_url");
    if (strBase.empty())
        return "";
    if (strBase.find("://") == std::string::npos)
        strBase = "http://" + strBase;
    while (!strBase.empty() && strBase.back() == '/')
        strBase.pop_back();
    return strBase + kRegisterPath;
}

size_t DiscardReply(char *, size_t nSize, size_t nCount, void *)
{
    // Taking every byte discards the reply; a smaller count would make libcurl end the transfer
    // with a write error.
    return nSize * nCount;
}

struct CurlListDeleter {
    void operator()(curl_slist *p) const { curl_slist_free_all(p); }
};

} // namespace

std::string RegistrationJson(const CProject &project)
{
    const ProjectInfo tInfo = project.GetProjectInfo();
    // Built by hand: the service reads the members in this order.
    const std::pair<const char *, std::string> vMembers[] = {
        {"deviceID", tInfo.dev_id},   {"projectUrl", project.GetGuid()}, {"userName", "N/A"},
        {"projectName", tInfo.name},  {"projectDes", tInfo.desp},        {"createdTime", tInfo.ctime},
        {"updatedTime", tInfo.utime}, {"deviceMac", tInfo.dev_mac},
    };
    std::string strJson = "{";
    for (const auto &[pszName, strValue] : vMembers) {
        if (strJson.size() > 1)
            strJson += ",";
        // Values pass through jsoncpp's quoting, which escapes quotes and control characters; the
        // size test puts a comma before each member after the first.
        strJson += Json::valueToQuotedString(pszName) + ":" + Json::valueToQuotedString(strValue.c_str());
    }
    return strJson + "}";
}

bool RegisterProject(UploadTask *pTask, CProject *pProject, long *pnStatus)
{
    bool bOk = false;
    const std::string strUrl = RegistrationUrl();
    if (pProject != nullptr && !strUrl.empty()) {
        const std::string strBody = RegistrationJson(*pProject);
        CurlEasyHandle pCurl = MakeCurlEasy();
        std::unique_ptr<curl_slist, CurlListDeleter> pHeaders(
            curl_slist_append(nullptr, "Content-Type: application/json; charset=utf-8"));
        const RpcLimits tLimits; // those of the device's command client
        curl_easy_setopt(pCurl.get(), CURLOPT_URL, strUrl.c_str());
        curl_easy_setopt(pCurl.get(), CURLOPT_HTTPHEADER, pHeaders.get());
        // libcurl does not copy POSTFIELDS data, so strBody must live until curl_easy_perform
        // returns, as it does in this block.
        curl_easy_setopt(pCurl.get(), CURLOPT_POSTFIELDS, strBody.c_str());
        curl_easy_setopt(pCurl.get(), CURLOPT_POSTFIELDSIZE, static_cast<long>(strBody.size()));
        curl_easy_setopt(pCurl.get(), CURLOPT_CONNECTTIMEOUT_MS, tLimits.nConnectMs);
        curl_easy_setopt(pCurl.get(), CURLOPT_TIMEOUT_MS, 15000L);
        // Keeps libcurl from using signals for its timeouts.
        curl_easy_setopt(pCurl.get(), CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(pCurl.get(), CURLOPT_WRITEFUNCTION, DiscardReply);
        const CURLcode nCode = curl_easy_perform(pCurl.get());
        long nStatus = 0;
        // The status stays 0 when the transfer failed, which the header documents as having no
        // answer.
        if (nCode == CURLE_OK)
            curl_easy_getinfo(pCurl.get(), CURLINFO_RESPONSE_CODE, &nStatus);
        // Only 2xx counts: a 301 or a 500 fails and is logged as "refused", while a transport
        // failure logs curl's own message.
        bOk = nCode == CURLE_OK && nStatus >= 200 && nStatus < 300;
        if (pnStatus != nullptr)
            *pnStatus = nStatus;
        if (!bOk)
            fprintf(stderr, "RegisterProject: %s: %s (HTTP %ld)\n", strUrl.c_str(),
                    nCode == CURLE_OK ? "refused" : curl_easy_strerror(nCode), nStatus);
    } else if (strUrl.empty()) {
        fprintf(stderr, "RegisterProject: no reg_url in the registry file\n");
    }
    // Sent whatever came of the registration, even when no request was made.
    if (pTask != nullptr)
        pTask->SendText("Upload ok");
    return bOk;
}
