// The HTTP side of vesk-ossd: routes, signature checks, faults and the request log.
#pragma once

#include "ossd_options.h"
#include "ossd_store.h"

#include <httplib.h>
#include <mutex>
#include <string>

// The library listens with a queue of five pending connections: a burst of
// clients then waits a second for a SYN to be sent again. It gets the
// system's largest queue instead.
class ListeningServer : public httplib::Server
{
public:
    bool WidenBacklog();
};

class OssdServer
{
public:
    explicit OssdServer(OssdOptions &tOptions);
    bool Listen(); // until Stop()
    void Stop();

private:
    struct Target {
        std::string strBucket;
        std::string strKey; // empty for the bucket itself
    };

    static Target SplitPath(const std::string &strPath);
    static bool WritePortFile(const std::string &strPath, int nPort);
    bool Authorise(const httplib::Request &req, httplib::Response &res);
    void ReplyError(const httplib::Request &req, httplib::Response &res, int nStatus, const std::string &strCode,
                    const std::string &strMessage, const std::vector<std::pair<std::string, std::string>> &vExtra = {});
    bool CheckTarget(const httplib::Request &req, httplib::Response &res, const Target &tTarget, bool bNeedKey);

    void OnGet(const httplib::Request &req, httplib::Response &res);
    void OnPut(const httplib::Request &req, httplib::Response &res, const httplib::ContentReader &reader);
    void OnPost(const httplib::Request &req, httplib::Response &res, const httplib::ContentReader &reader);
    void OnDelete(const httplib::Request &req, httplib::Response &res);

    void GetObject(const httplib::Request &req, httplib::Response &res, const Target &tTarget);
    void ListParts(const httplib::Request &req, httplib::Response &res, const Target &tTarget);
    void ListUploads(const httplib::Request &req, httplib::Response &res, const Target &tTarget);
    void PutObject(const httplib::Request &req, httplib::Response &res, const Target &tTarget,
                   const httplib::ContentReader &reader);
    void UploadPart(const httplib::Request &req, httplib::Response &res, const Target &tTarget,
                    const httplib::ContentReader &reader);
    void InitUpload(const httplib::Request &req, httplib::Response &res, const Target &tTarget);
    void CompleteUpload(const httplib::Request &req, httplib::Response &res, const Target &tTarget,
                        const std::string &strBody);
    void Register(const httplib::Request &req, httplib::Response &res, const std::string &strBody);

    OssdOptions &m_tOptions;
    OssdStore m_tStore;
    ListeningServer m_tServer;
    std::mutex m_mutexReg;
};

// The operation a request asks for, as the log names it.
std::string OssdOperationName(const httplib::Request &req);
