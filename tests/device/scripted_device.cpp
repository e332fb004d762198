/*
 * Plays a device over HTTP with httplib, on a thread of its own: every JSON POST to "/" is
 * recorded, and the reply is what the test's replier returns, or {"result":"ok"} when no replier
 * is set. After recording its request, a handler can be held back by Hold(true) until Hold(false)
 * or destruction. The recorded requests, the replier and the hold and stop flags share one mutex.
 */
#include "scripted_device.h"

#include <httplib.h>
#include <json/reader.h>
#include <json/writer.h>

Json::Value OkReply()
{
    Json::Value js(Json::objectValue);
    js["result"] = "ok";
    return js;
}

ScriptedDevice::ScriptedDevice() : m_pServer(std::make_unique<httplib::Server>())
{
}

ScriptedDevice::~ScriptedDevice()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The stop flag is set and the waiters are woken before the server stops, so held handlers
        // finish and stop() does not wait on them.
        m_bStopping = true;
    }
    m_cv.notify_all();
    m_pServer->stop();
    if (m_thread.joinable())
        m_thread.join();
}

bool ScriptedDevice::Start(const std::string &strAddr, int nPort)
{
    m_pServer->Post("/", [this](const httplib::Request &req, httplib::Response &res) {
        Json::Value tRequest;
        // The parse result is ignored, and the request is recorded either way.
        Json::Reader().parse(req.body, tRequest);
        Replier fn;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_vRequests.push_back(tRequest);
            // Wakes when the hold is lifted or the device is being destroyed.
            m_cv.wait(lock, [this] { return !m_bHold || m_bStopping; });
            // The replier is copied under the lock but called outside it, so a slow replier does
            // not block Requests, CountCommand or SetReplier.
            fn = m_fnReply;
        }
        Json::Value tReply = fn ? fn(tRequest) : OkReply();
        res.set_content(Json::FastWriter().write(tReply), "application/json");
    });
    // Port 0 takes any free port; a failed bind leaves m_nPort at -1 or below, and Start returns
    // false.
    if (nPort == 0)
        m_nPort = m_pServer->bind_to_any_port(strAddr);
    else
        m_nPort = m_pServer->bind_to_port(strAddr, nPort) ? nPort : -1;
    if (m_nPort <= 0)
        return false;
    m_thread = std::thread([this] { m_pServer->listen_after_bind(); });
    return true;
}

void ScriptedDevice::SetReplier(Replier fn)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_fnReply = std::move(fn);
}

void ScriptedDevice::Hold(bool bHold)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bHold = bHold;
    }
    m_cv.notify_all();
}

std::vector<Json::Value> ScriptedDevice::Requests() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_vRequests;
}

size_t ScriptedDevice::CountCommand(const std::string &strCommand) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    size_t n = 0;
    for (const Json::Value &r : m_vRequests)
        n += r["command"].asString() == strCommand ? 1 : 0;
    return n;
}
