// The pieces an upload's progress and queue are made of: rsync's progress
// lines, the speed and time left from bytes sent over time, the queue file
// across processes' views, and which record entry an archive belongs to.
#include "app/config.h"
#include "project/transfer_record.h"
#include "temp_dir.h"
#include "upload/upload_commands.h"
#include "upload/upload_queue.h"
#include "upload/upload_rate.h"

#include <cstdlib>
#include <gtest/gtest.h>

TEST(UploadProgress, RsyncProgressLinesGiveTheBytesSentAndOtherLinesNothing)
{
    const struct {
        const char *pszLine;
        bool bProgress;
        int64_t nBytes;
    } cases[] = {
        {"         32,768   0%    0.00kB/s    0:00:00", true, 32768},
        {"      5,242,880 100%    2.40MB/s    0:00:02 (xfr#1, to-chk=0/1)", true, 5242880},
        {"  1234567  45%  512.00kB/s  0:00:03", true, 1234567},
        {"depth_location_01.7z", false, 0},
        {"sent 5,243,213 bytes  received 35 bytes  1,048,649.60 bytes/sec", false, 0},
        {"total size is 5,242,880  speedup is 1.00", false, 0},
        {"", false, 0},
        {"   12   7%", true, 12},
        {"   12 %", false, 0},
        {"12,34", false, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.pszLine);
        int64_t nBytes = -1;
        EXPECT_EQ(ParseRsyncProgress(c.pszLine, nBytes), c.bProgress);
        if (c.bProgress) {
            EXPECT_EQ(nBytes, c.nBytes);
        }
    }
}

TEST(UploadProgress, SpeedAndTimeLeftFollowTheBytesReallySent)
{
    using namespace std::chrono;
    CUploadRate rate;
    const auto t0 = CUploadRate::Clock::time_point() + hours(1);
    rate.AddTotal(10 * 1024 * 1024);
    rate.AddTotal(2 * 1024 * 1024);
    EXPECT_EQ(rate.Text(t0), "0 KB/s, 剩余 --:--:--");
    rate.BeginArchive();
    // 2.5 MB/s for two seconds.
    rate.AddSent(5 * 1024 * 1024 / 2);
    rate.Speed(t0 + seconds(1));
    rate.AddSent(5 * 1024 * 1024 / 2);
    EXPECT_EQ(rate.Text(t0 + seconds(2)), "2.5 MB/s, 剩余 00:00:03");
    // The first archive ends; what a resumed upload found on the server is
    // no longer ahead, though it was not sent.
    rate.EndArchive(10 * 1024 * 1024);
    rate.BeginArchive();
    EXPECT_EQ(rate.SecondsLeft(1024.0 * 1024.0), 2);
    // Nothing moves for longer than the window: no speed to tell by.
    rate.Speed(t0 + seconds(6));
    EXPECT_EQ(rate.Text(t0 + seconds(10)), "0 KB/s, 剩余 --:--:--");

    EXPECT_EQ(CUploadRate::FormatText(500 * 1024.0, 192), "500 KB/s, 剩余 00:03:12");
    // The field keeps its width however slow the link.
    EXPECT_EQ(CUploadRate::FormatText(2.4 * 1024 * 1024, 3600 * 100 + 61), "2.4 MB/s, 剩余 99:59:59");
}

TEST(UploadProgress, QueueKeepsOrderDropsDuplicatesAWholeUploadCoversItsNodesADeletedProjectLeavesIt)
{
    TempDir dir;
    setenv("XDG_DATA_HOME", dir.Path().c_str(), 1);
    GetConfig().Load(dir.Path());
    EXPECT_TRUE(ReadUploadQueue().empty());
    const UploadQueueEntry a{"/d/project/A", 3, "oss"}, b{"/d/project/B", -1, "192.168.0.200"},
        aWhole{"/d/project/A", -1, "oss"}, aOther{"/d/project/A", 4, "192.168.0.200"};
    for (const UploadQueueEntry &t : {a, b, a, aOther})
        ASSERT_TRUE(AddToUploadQueue(t));
    EXPECT_EQ(ReadUploadQueue(), (std::vector<UploadQueueEntry>{a, b, aOther}));
    // The file is the queue: another process sees the same.
    EXPECT_NE(ReadTextFile(UploadQueuePath()).find("/d/project/B"), std::string::npos);

    ASSERT_TRUE(RemoveFromUploadQueue(aWhole));
    EXPECT_EQ(ReadUploadQueue(), (std::vector<UploadQueueEntry>{b, aOther}));
    ASSERT_TRUE(RemoveFromUploadQueue(b));
    EXPECT_EQ(ReadUploadQueue(), (std::vector<UploadQueueEntry>{aOther}));
    // A deleted project's uploads go, whatever their node and target.
    for (const UploadQueueEntry &t : {b, a})
        ASSERT_TRUE(AddToUploadQueue(t));
    ASSERT_TRUE(ForgetUploadsOf("/d/project/A"));
    EXPECT_EQ(ReadUploadQueue(), (std::vector<UploadQueueEntry>{b}));

    // A damaged file is an empty queue, and the next entry replaces it.
    WriteTextFile(UploadQueuePath(), "{\"uploads\":[{\"folder\":");
    EXPECT_TRUE(ReadUploadQueue().empty());
    ASSERT_TRUE(AddToUploadQueue(b));
    EXPECT_EQ(ReadUploadQueue(), (std::vector<UploadQueueEntry>{b}));
}

TEST(UploadProgress, ArchivesBelongToTheirNodeOrToBase)
{
    const std::pair<const char *, const char *> cases[] = {
        {"depth_location_03.7z", "location_03"},
        {"color_enfused_location_12.7z", "location_12"},
        {"base.7z", "base.7z"},
        {"location_03.7z.tmp", ""},
        {"readme.txt", ""},
        {"depth_location_03.7z.side", ""},
    };
    for (const auto &[pszName, pszEntry] : cases)
        EXPECT_EQ(TransferEntryOfArchive(pszName), pszEntry) << pszName;
}
