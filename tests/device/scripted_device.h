// A device whose JSON replies a test scripts: records every request, answers
// through a function, and can hold a request without answering until released.
#pragma once

#include <condition_variable>
#include <functional>
#include <json/value.h>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib
{
class Server;
}

class ScriptedDevice
{
public:
    using Replier = std::function<Json::Value(const Json::Value &tRequest)>;
    ScriptedDevice();
    ~ScriptedDevice();

    // Listens on addr (port 0: any free port); false when it cannot bind.
    bool Start(const std::string &strAddr = "127.0.0.1", int nPort = 0);
    int Port() const { return m_nPort; }
    void SetReplier(Replier fn);
    // While held, requests are accepted and left unanswered.
    void Hold(bool bHold);
    std::vector<Json::Value> Requests() const;
    size_t CountCommand(const std::string &strCommand) const;

private:
    std::unique_ptr<httplib::Server> m_pServer;
    std::thread m_thread;
    int m_nPort = 0;
    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_bHold = false;
    bool m_bStopping = false;
    Replier m_fnReply;
    std::vector<Json::Value> m_vRequests;
};

// {"result":"ok"} plus nothing else.
Json::Value OkReply();
