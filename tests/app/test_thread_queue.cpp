// The background threads' message queue: order, ranges, waits, clearing.
#include "app/thread_queue.h"

#include <gtest/gtest.h>
#include <thread>

TEST(ThreadQueue, RangeTakeLeavesOtherMessagesInOrder)
{
    CThreadQueue q;
    for (UINT m : {0x300u, 0x402u, 0x500u, 0x401u})
        q.PostThreadMessage(m, m + 1, 0);
    ThreadMsg msg;
    ASSERT_TRUE(q.PeekMessage(msg, 0x400, 0x40C, FALSE));
    EXPECT_EQ(msg.message, 0x402u);
    EXPECT_EQ(q.GetCount(), 4u); // a peek without remove keeps it
    ASSERT_TRUE(q.PeekMessage(msg, 0x400, 0x40C, TRUE));
    EXPECT_EQ(msg.wParam, 0x403u);
    ASSERT_TRUE(q.WaitMessage(msg, 0x400, 0x40C, 0));
    EXPECT_EQ(msg.message, 0x401u);
    EXPECT_FALSE(q.PeekMessage(msg, 0x400, 0x40C, TRUE));
    ASSERT_TRUE(q.PeekMessage(msg, 0, 0, TRUE));
    EXPECT_EQ(msg.message, 0x300u);
    EXPECT_EQ(q.RemoveAll(), 1u);
    EXPECT_FALSE(q.PeekMessage(msg, 0, 0, FALSE));
}

TEST(ThreadQueue, WaitTimesOutOrWakesOnAPostFromAnotherThread)
{
    CThreadQueue q;
    ThreadMsg msg;
    q.PostThreadMessage(0x999); // outside the range: does not wake the wait
    EXPECT_FALSE(q.WaitMessage(msg, 0x400, 0x40C, 30));
    std::thread poster([&q] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        q.PostThreadMessage(0x401, 7, -1);
    });
    ASSERT_TRUE(q.WaitMessage(msg, 0x400, 0x40C, -1));
    poster.join();
    EXPECT_EQ(msg.message, 0x401u);
    EXPECT_EQ(msg.wParam, 7u);
    EXPECT_EQ(msg.lParam, -1);
}
