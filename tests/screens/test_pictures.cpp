// Every picture the screens name is in the runtime ico/ folder, readable
// and not blank.
#include <QImage>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace
{

// Uses VESK_RUNTIME_DIR when it is set; otherwise it uses the folder of the running test binary,
// read from the /proc/self/exe link, so it works on Linux only. The result ends in a slash so a
// picture name can be appended directly.
std::string IcoDir()
{
    const char *dir = std::getenv("VESK_RUNTIME_DIR");
    std::string runtime = dir ? dir : std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
    return runtime + "/ico/";
}

TEST(Pictures, EveryPictureTheScreensNameIsThere)
{
    const char *names[] = {"lock.png",    "unlock.png",   "rotater.png",    "rotatel.png",   "up.png",
                           "down.png",    "left.png",     "right.png",      "log.png",       "home2.png",
                           "remove.png",  "upload.png",   "upload_err.png", "pageup.png",    "pagedown.png",
                           "default.png", "checked2.png", "checked.png",    "unchecked.png", "scene.png",
                           "plus.bmp",    "scanedit.png", "add.png",        "dev.png",       "diskstat.png",
                           "setting.png", "quit.png",     "poweroff.png",   "door.png",      "window.png",
                           "mirror.png",  "res_128.png",  "res_140.png"};
    // Each name must load as an image and have enough pixels that differ from its top-left pixel.
    for (const char *name : names) {
        QImage img(QString::fromStdString(IcoDir() + name));
        ASSERT_FALSE(img.isNull()) << name;
        QImage argb = img.convertToFormat(QImage::Format_ARGB32);
        int nInk = 0;
        // The top-left pixel is taken as the background, so a picture in one flat colour counts
        // zero ink.
        QRgb first = argb.pixel(0, 0);
        for (int y = 0; y < argb.height(); ++y)
            for (int x = 0; x < argb.width(); ++x)
                nInk += argb.pixel(x, y) != first ? 1 : 0;
        // More than 2% of the area must differ, using integer division: a 64 x 64 picture gives
        // 4096 / 50 = 81, so at least 82 pixels must differ from the corner.
        EXPECT_GT(nInk, argb.width() * argb.height() / 50) << name << " is blank";
    }
    // Two pictures are also held to exact pixel sizes.
    EXPECT_EQ(QImage(QString::fromStdString(IcoDir() + "res_140.png")).size(), QSize(520, 64));
    EXPECT_EQ(QImage(QString::fromStdString(IcoDir() + "default.png")).size(), QSize(240, 180));
}

} // namespace
