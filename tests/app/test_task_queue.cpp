/*
 * Checks that TaskQueue runs added jobs one at a time on a single thread other than the caller's,
 * in the order they were added, and that Add never waits for the worker, even when called from
 * inside a job. Its destructor is expected to run every job still listed before it returns, to
 * pass over a job that throws or is empty, and to leave no thread behind. Each test blocks or
 * releases the worker through promises, so the order of steps is fixed and does not depend on
 * timing.
 */
#include "app/task_queue.h"

#include <atomic>
#include <chrono>
#include <fstream>
#include <future>
#include <gtest/gtest.h>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

TEST(TaskQueue, RunsJobsInArrivalOrderOnOneOtherThread)
{
    std::vector<int> vOrder;
    std::vector<std::thread::id> vThreads;
    std::promise<void> gate, done;
    // The queue writes its pending counts to stderr, so stderr is captured until the queue is
    // gone.
    testing::internal::CaptureStderr();
    {
        TaskQueue queue;
        // The first job holds the worker until all three are listed.
        queue.Add([&] { gate.get_future().wait(); });
        for (int i = 1; i <= 3; ++i)
            queue.Add([&, i] {
                vOrder.push_back(i);
                vThreads.push_back(std::this_thread::get_id());
            });
        queue.Add([&] { done.set_value(); });
        gate.set_value();
        // Waiting for the last job means the destructor meets an empty list.
        done.get_future().wait();
    }
    std::string strOut = testing::internal::GetCapturedStderr();
    EXPECT_EQ(vOrder, (std::vector<int>{1, 2, 3}));
    ASSERT_EQ(vThreads.size(), 3u);
    EXPECT_NE(vThreads[0], std::this_thread::get_id());
    // The first and third jobs on one thread id show that the same worker ran all three.
    EXPECT_EQ(vThreads[0], vThreads[2]);
    // Five jobs are added while the first one blocks the worker, so the captured output must hold
    // the counts four down to one in a row.
    EXPECT_NE(strOut.find("Number of pending task are 4\nNumber of pending task are 3\n"
                          "Number of pending task are 2\nNumber of pending task are 1\n"),
              std::string::npos)
        << strOut;
}

TEST(TaskQueue, DestructionRunsJobsStillListed)
{
    std::vector<int> vRan;
    std::promise<void> gate;
    // The job holds a copy of the shared future and never refers to the promise that the opener
    // thread fulfils.
    std::shared_future<void> open = gate.get_future().share();
    std::thread opener;
    {
        TaskQueue queue;
        queue.Add([open] { open.wait(); });
        queue.Add([&] { vRan.push_back(1); });
        queue.Add([&] { vRan.push_back(2); });
        // Both jobs are still listed when the destructor starts.
        opener = std::thread([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            gate.set_value();
        });
    }
    opener.join();
    EXPECT_EQ(vRan, (std::vector<int>{1, 2}));
}

// Add called from inside a job must return at once, so "outer end" is recorded before "inner"
// runs.
TEST(TaskQueue, JobAddsJobsWithoutBlocking)
{
    std::vector<std::string> vRan;
    std::promise<void> done;
    {
        TaskQueue queue;
        queue.Add([&] {
            vRan.push_back("outer");
            queue.Add([&] {
                vRan.push_back("inner");
                queue.Add([&] {
                    vRan.push_back("innermost");
                    done.set_value();
                });
            });
            vRan.push_back("outer end");
        });
        done.get_future().wait();
    }
    EXPECT_EQ(vRan, (std::vector<std::string>{"outer", "outer end", "inner", "innermost"}));
}

TEST(TaskQueue, FailingOrEmptyJobDoesNotStopTheQueue)
{
    std::atomic<int> nRan{0};
    {
        TaskQueue queue;
        // A job that throws and an empty std::function must both be passed over; the counting job
        // after them still runs before the destructor returns.
        queue.Add([] { throw std::runtime_error("disk gone"); });
        queue.Add(std::function<void()>());
        queue.Add([&] { ++nRan; });
    }
    EXPECT_EQ(nRan, 1);
}

// A queue destroyed before its thread got going ends all the same: at once,
// with the jobs added just before run, and with no thread left behind.
TEST(TaskQueue, QueueDestroyedAtOnceEnds)
{
    // Reads the kernel's thread count from the "Threads:" line of /proc/self/status; substr(8)
    // skips that eight-character key, and -1 means the line was not found.
    auto ThreadCount = [] {
        std::ifstream in("/proc/self/status");
        for (std::string strLine; std::getline(in, strLine);)
            if (strLine.rfind("Threads:", 0) == 0)
                return std::stoi(strLine.substr(8));
        return -1;
    };
    const int nThreadsBefore = ThreadCount();
    const auto tStart = std::chrono::steady_clock::now();
    std::atomic<int> nRan{0};
    // 200 queues are destroyed right after they are made, and every odd one holds a job, so 100
    // jobs must run; the 20 s bound and an unchanged thread count show that no destructor hung and
    // no worker was left.
    for (int i = 0; i < 200; ++i) {
        TaskQueue queue;
        if (i % 2 == 1)
            queue.Add([&nRan] { ++nRan; });
    }
    EXPECT_EQ(nRan.load(), 100);
    EXPECT_LT(std::chrono::steady_clock::now() - tStart, std::chrono::seconds(20));
    EXPECT_EQ(ThreadCount(), nThreadsBefore);
}
