// One of the device's JSON command services: HTTP POST of a JSON object on a
// port, answered with a JSON object. It can be taken down and brought back
// (reboot, refused port) any number of times.
#pragma once

#include <functional>
#include <json/value.h>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace httplib
{
class Server;
}

class CJsonService
{
public:
    // The handler gets the parsed request object and returns the reply object.
    using Handler = std::function<Json::Value(const Json::Value &)>;

    CJsonService(std::string strName, std::string strAddr, int nPort, int nSlowMs, Handler fnHandler);
    ~CJsonService();
    CJsonService(const CJsonService &) = delete;
    CJsonService &operator=(const CJsonService &) = delete;

    // Binds and serves; false with a reason when the port cannot be bound.
    bool Start(std::string &strError);
    // Closes the port; held requests must have been released by the caller.
    void Stop();
    bool Up() const;
    // The port served (the one taken when 0 was asked for).
    int Port() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_nPort;
    }

    // The reply to a body that is not a JSON object or names no command.
    static Json::Value ErrorReply(const std::string &strText);

private:
    std::string Answer(const std::string &strBody) const;

    std::string m_strName, m_strAddr;
    int m_nPort, m_nSlowMs;
    Handler m_fnHandler;
    mutable std::mutex m_mutex;
    std::unique_ptr<httplib::Server> m_pServer;
    std::thread m_thread;
};
