// The simulator's HTTP ports keep answering the console while slow clients
// each drip a request header byte every 3 s; and it takes free ports when
// asked for port 0 and reports them.
#include "device/device_rpc.h"
#include "devsim_process.h"
#include "temp_dir.h"

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{

// Connects and sends the request head one byte every 3 s until told to stop
// or the server closes.
void DripClient(int nPort, const std::atomic<bool> &bStop)
{
    int nSocket = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(nPort));
    inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
    if (connect(nSocket, reinterpret_cast<sockaddr *>(&a), sizeof(a)) == 0) {
        const std::string strHead = "POST / HTTP/1.1\r\nHost: device\r\nContent-Length: 2\r\n\r\n{}";
        for (size_t i = 0; i < strHead.size() && !bStop; ++i) {
            if (send(nSocket, &strHead[i], 1, MSG_NOSIGNAL) != 1)
                break;
            for (int n = 0; n < 30 && !bStop; ++n)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    close(nSocket);
}

} // namespace

TEST(DevsimSlowClients, PortsKeepAnsweringWhileSlowClientsDrip)
{
    TempDir dir;
    DevsimProcess dev;
    ASSERT_TRUE(
        dev.Start(dir.Path(), {"--image-size", "64x48", "--depth-size", "32x24"}, DevsimPorts{"127.0.0.1", 0, 0, 0}));
    const DevsimPorts &t = dev.Ports();
    EXPECT_GT(t.nScan, 0);
    EXPECT_GT(t.nSystem, 0);
    EXPECT_GT(t.nSftp, 0);
    EXPECT_NE(t.nScan, t.nSystem);

    std::atomic<bool> bStop{false};
    std::vector<std::thread> vClients;
    for (int nPort : {t.nScan, t.nSystem})
        for (int i = 0; i < 8; ++i)
            vClients.emplace_back(DripClient, nPort, std::cref(bStop));
    std::this_thread::sleep_for(std::chrono::seconds(1));

    // The console's limits: connect 5 s, a reply within 10 s.
    for (int nRound = 0; nRound < 4; ++nRound) {
        for (const auto &[nPort, pszCommand] :
             {std::pair{t.nSystem, "API_get_version"}, std::pair{t.nScan, "API_queryparam"}}) {
            Json::Value tRequest(Json::objectValue), tReply;
            tRequest["command"] = pszCommand;
            const auto tStart = std::chrono::steady_clock::now();
            EXPECT_TRUE(
                PostJsonCommand("http://127.0.0.1:" + std::to_string(nPort), tRequest, tReply, SystemServiceLimits()))
                << pszCommand << " round " << nRound;
            EXPECT_EQ(tReply["result"].asString(), "ok") << pszCommand;
            EXPECT_LT(std::chrono::steady_clock::now() - tStart, std::chrono::seconds(3)) << pszCommand;
        }
        std::this_thread::sleep_for(std::chrono::seconds(3));
    }
    bStop = true;
    for (std::thread &c : vClients)
        c.join();
    EXPECT_TRUE(dev.Stop());
}
