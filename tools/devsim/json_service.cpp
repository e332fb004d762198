/*
 * Serves JSON commands over HTTP POST on any path. Each body is parsed and checked to be an object
 * with a string command, then passed to the handler, and the handler's reply is written back on
 * one line. Start binds the port and runs the listen loop on its own thread with a pool of
 * workers. Stop ends the loop and joins that thread, and the pair can be repeated. m_mutex guards
 * the server pointer and the port.
 */
#include "json_service.h"

#include "sim_log.h"

#include <chrono>
#include <httplib.h>
#include <json/json.h>

namespace
{

// Enough that a handful of slow clients leave the console a worker.
constexpr size_t SERVICE_WORKERS = 32;

// Empty indentation makes the writer put the whole value on one line, as both log lines and
// replies use it.
std::string Compact(const Json::Value &v)
{
    Json::StreamWriterBuilder tBuilder;
    tBuilder["indentation"] = "";
    return Json::writeString(tBuilder, v);
}

} // namespace

CJsonService::CJsonService(std::string strName, std::string strAddr, int nPort, int nSlowMs, Handler fnHandler)
    : m_strName(std::move(strName)), m_strAddr(std::move(strAddr)), m_nPort(nPort), m_nSlowMs(nSlowMs),
      m_fnHandler(std::move(fnHandler))
{
}

CJsonService::~CJsonService()
{
    Stop();
}

Json::Value CJsonService::ErrorReply(const std::string &strText)
{
    Json::Value tReply(Json::objectValue);
    // The text goes under both val and error, so a client reading either key finds it.
    tReply["result"] = "error";
    tReply["val"] = strText;
    tReply["error"] = strText;
    return tReply;
}

std::string CJsonService::Answer(const std::string &strBody) const
{
    Json::Value tRequest;
    Json::CharReaderBuilder tBuilder;
    std::unique_ptr<Json::CharReader> pReader(tBuilder.newCharReader());
    std::string strErrors;
    Json::Value tReply;
    if (!pReader->parse(strBody.data(), strBody.data() + strBody.size(), &tRequest, &strErrors) ||
        !tRequest.isObject()) {
        SimLog("%s: malformed request (%zu bytes)", m_strName.c_str(), strBody.size());
        tReply = ErrorReply("malformed request: not a JSON object");
    } else if (!tRequest["command"].isString()) {
        SimLog("%s: request without command: %s", m_strName.c_str(), Compact(tRequest).c_str());
        tReply = ErrorReply("no command");
    } else {
        SimLog("%s: command %s %s", m_strName.c_str(), tRequest["command"].asCString(), Compact(tRequest).c_str());
        tReply = m_fnHandler(tRequest);
    }
    // The delay follows every answer, error replies included, and holds a pool worker for its
    // whole length.
    if (m_nSlowMs > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(m_nSlowMs));
    return Compact(tReply);
}

bool CJsonService::Start(std::string &strError)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // If the server is already running, a second Start keeps it and reports success.
    if (m_pServer)
        return true;
    auto pServer = std::make_unique<httplib::Server>();
    pServer->set_keep_alive_timeout(1);
    // A client that sends its request slowly must not hold a worker for long,
    // and a few such clients must not take every worker: the console's own
    // requests arrive whole.
    pServer->set_read_timeout(2, 0);
    pServer->new_task_queue = [] { return new httplib::ThreadPool(SERVICE_WORKERS); };
    // Handlers run on pool threads, so up to SERVICE_WORKERS requests can reach m_fnHandler at
    // once. The lambda captures this, and the destructor's Stop joins the loop before the object
    // goes away.
    pServer->Post(".*", [this](const httplib::Request &req, httplib::Response &res) {
        res.set_content(Answer(req.body), "application/json; charset=utf-8");
    });
    bool bBound = false;
    if (m_nPort == 0) {
        // Any free port: kept, so later restarts of this service come back on it.
        int nPort = pServer->bind_to_any_port(m_strAddr);
        bBound = nPort > 0;
        if (bBound)
            m_nPort = nPort;
    } else {
        bBound = pServer->bind_to_port(m_strAddr, m_nPort);
    }
    if (!bBound) {
        strError = m_strName + ": cannot listen on " + m_strAddr + ":" + std::to_string(m_nPort);
        return false;
    }
    httplib::Server *pRaw = pServer.get();
    m_thread = std::thread([pRaw] { pRaw->listen_after_bind(); });
    // A stop before the loop runs would be lost; wait until it does.
    for (int i = 0; i < 5000 && !pRaw->is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The pointer is stored only after the loop is running or the wait of about 5 s has run out,
    // so Up turns true only at that point.
    m_pServer = std::move(pServer);
    SimLog("%s: listening on %s:%d", m_strName.c_str(), m_strAddr.c_str(), m_nPort);
    return true;
}

void CJsonService::Stop()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_pServer)
        return;
    // stop ends listen_after_bind, so the join returns. The mutex stays held throughout, so Start
    // cannot begin a new server in the meantime.
    m_pServer->stop();
    m_thread.join();
    m_pServer.reset();
    SimLog("%s: port %d closed", m_strName.c_str(), m_nPort);
}

bool CJsonService::Up() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_pServer != nullptr;
}
