// The information panel on its own: what it draws, the lines other threads
// append, and the exit bar.
#include "device/info_panel_text.h"
#include "screens/info_panel.h"
#include "window_test_util.h"

#include <QWidget>
#include <cstdlib>
#include <gtest/gtest.h>

namespace
{

constexpr unsigned kBar = 0xE4D2C0;
constexpr unsigned kWhite = 0xFFFFFF;

// The panel as the main screen makes it: a child of a 1920 x 1080 window,
// W/3, H/3, W/3 x H/2, created with the main screen's black background.
class InfoPanel : public ::testing::Test
{
protected:
    void SetUp() override
    {
        frame.CreateWnd(nullptr, CRect(0, 0, 1920, 1080), 0, WS_OVERLAPPEDWINDOW);
        frame.ShowWindow(SW_SHOW);
        panel.SetBackColor(0);
        panel.PreSetSize(640, 360, 640, 540);
        ASSERT_TRUE(panel.Create(&frame));
        panel.Attach(&text);
        panel.ShowWindow(SW_SHOW);
        PumpEvents();
    }
    void TearDown() override { panel.Attach(nullptr); }

    CWnd *Ctrl(int id) { return panel.GetChild(panel.CtrlId2Idx(id)); }

    CWnd frame;
    CInfoPanelText text;
    CInfoPanel panel;
};

TEST_F(InfoPanel, TitleWhiteBodyLogAndExitBar)
{
    const char *const lines[] = {
        "上传连接中，请等待...",
        "nPartCount = 12, nTaskCount = 4",
        "Start multi threads to upload multi parts",
        " 0 transfer from 0 to 524288",
        " 0 transfer from 0 to 524288 --- finished",
        " 1 transfer from 524288 to 1048576 --- finished",
        "WaitForMultipleObjects() finished",
        "Done",
    };
    RunInThread([&] {
        for (const char *p : lines)
            text.Append(p, true);
    });
    ASSERT_TRUE(WaitUntil([&] { return panel.GetLogText().find("Done\n") != std::string::npos; }));
    PumpEvents(50);
    QImage img = GrabWindow(panel);
    ASSERT_EQ(img.size(), QSize(640, 540));
    if (const char *pszDocs = getenv("VESK_PICTURE_DIR")) {
        EXPECT_TRUE(img.save(QString::fromStdString(std::string(pszDocs) + "/info_panel.png")));
    }

    EXPECT_EQ(PixelColor(img, 3, 3), kBar);          // title bar
    EXPECT_EQ(PixelColor(img, 5, 50), kWhite);       // white body between bar and log
    EXPECT_EQ(PixelColor(img, 5, 540 - 30), kBar);   // exit bar
    EXPECT_EQ(PixelColor(img, 5, 540 - 10), kWhite); // below it: body again
    // The texts are centred by padding.
    std::string strTitle = Ctrl(2)->GetWindowText();
    std::string strExit = Ctrl(4)->GetWindowText();
    EXPECT_GT(strTitle.find("信 息"), 20u);
    EXPECT_GT(strExit.find("退 出"), 20u);
    EXPECT_EQ(Ctrl(3)->GetWidget()->geometry(), QRect(10, 60, 620, 540 - 104));
    // Some text is drawn in the title and the log.
    int nDark = 0;
    for (int x = 0; x < 640; ++x)
        for (int y = 60; y < 200; ++y)
            nDark += (PixelColor(img, x, y) & 0xFF) < 0x80 ? 1 : 0;
    EXPECT_GT(nDark, 100);
}

TEST_F(InfoPanel, ExitBarHidesTheModelessPanel)
{
    ClickWindow(*Ctrl(4), CPoint(30, 10));
    EXPECT_TRUE(WaitUntil([&] { return !panel.IsWindowVisible(); }, 1000));
    // Appends still arrive while hidden.
    RunInThread([&] { text.Append("later", true); });
    EXPECT_TRUE(WaitUntil([&] { return panel.GetLogText() == "later\n"; }));
}

} // namespace
