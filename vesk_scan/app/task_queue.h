// Runs slow jobs of a screen one at a time, in the order given, on a thread of
// its own.
#pragma once

#include <condition_variable>
#include <functional>
#include <list>
#include <mutex>
#include <thread>

class TaskQueue
{
public:
    TaskQueue();
    // Runs every job still listed, then ends the worker thread.
    ~TaskQueue();
    TaskQueue(const TaskQueue &) = delete;
    TaskQueue &operator=(const TaskQueue &) = delete;

    // Returns when the job is queued, not when it has run. Jobs may add jobs.
    void Add(std::function<void()> job);

private:
    void Run();

    std::condition_variable m_cond;
    std::mutex m_mutex;
    std::thread m_thread;
    std::list<std::function<void()>> m_jobs;
    int m_nPending = 0;
    bool m_bRunning = false;
};
