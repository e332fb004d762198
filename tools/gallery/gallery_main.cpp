// vesk-gallery: shows the controls of VeskControls in a few states, page by
// page, and can save a picture of a page for review.
//
//   vesk-gallery [--page layout|lists|controls|popups] [--save out.png] [--size WxH]
#include "gallery_page.h"
#include "window/app_context.h"

#include <QApplication>
#include <QImage>
#include <QWidget>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>

namespace
{

// Without options: the "layout" page, 1280 by 720, no picture saved.
struct Options {
    std::string strPage = "layout";
    std::string strSave;
    int cx = 1280;
    int cy = 720;
};

bool ParseOptions(int argc, char **argv, Options &opt)
{
    // Each option needs a following value; an unknown argument or a missing value fails the whole
    // parse.
    for (int i = 1; i < argc; ++i) {
        const bool bHasValue = i + 1 < argc;
        if (!std::strcmp(argv[i], "--page") && bHasValue)
            opt.strPage = argv[++i];
        else if (!std::strcmp(argv[i], "--save") && bHasValue)
            opt.strSave = argv[++i];
        else if (!std::strcmp(argv[i], "--size") && bHasValue)
            std::sscanf(argv[++i], "%dx%d", &opt.cx, &opt.cy);
        else
            return false;
    }
    // Only the size is checked here; an unknown page name is caught in main.
    return opt.cx > 0 && opt.cy > 0;
}

using PageMaker = std::function<std::unique_ptr<CGalleryPage>(int, int)>;

const std::map<std::string, PageMaker> &Pages()
{
    // Built once on the first call, and each later call returns the same map.
    static const std::map<std::string, PageMaker> pages = {
        {"layout", MakeLayoutPage},
        {"lists", MakeListsPage},
        {"controls", MakeControlsPage},
        {"popups", MakePopupsPage},
    };
    return pages;
}

int SavePage(const std::string &strName, CGalleryPage &page, const std::string &strPath)
{
    // The "popups" page is saved by CapturePopups instead of a single widget grab.
    if (strName == "popups") {
        if (!CapturePopups(page, strPath)) {
            std::fprintf(stderr, "vesk-gallery: cannot write %s\n", strPath.c_str());
            return 1;
        }
        std::printf("%s\n", strPath.c_str());
        return 0;
    }
    // Messages are processed before the grab so the page is drawn when it is captured.
    CVeskAppContext::ProcessMessages(100);
    const QImage img = page.GetWidget()->grab().toImage();
    if (!img.save(QString::fromStdString(strPath))) {
        std::fprintf(stderr, "vesk-gallery: cannot write %s\n", strPath.c_str());
        return 1;
    }
    std::printf("%s: %dx%d\n", strPath.c_str(), img.width(), img.height());
    return 0;
}

} // namespace

// Exits 2 on bad usage or an unknown page, 1 when the page cannot be made or saved. With --save,
// it returns after saving and never enters the event loop.
int main(int argc, char **argv)
{
    Options opt;
    if (!ParseOptions(argc, argv, opt)) {
        std::fprintf(stderr,
                     "usage: vesk-gallery [--page layout|lists|controls|popups] [--save out.png] [--size WxH]\n");
        return 2;
    }
    // The application context is created after option parsing and before any page.
    CVeskAppContext app(argc, argv);
    auto it = Pages().find(opt.strPage);
    if (it == Pages().end()) {
        std::fprintf(stderr, "vesk-gallery: no page \"%s\"\n", opt.strPage.c_str());
        return 2;
    }
    std::unique_ptr<CGalleryPage> page = it->second(opt.cx, opt.cy);
    if (!page || !page->GetWidget())
        return 1;
    if (!opt.strSave.empty())
        return SavePage(opt.strPage, *page, opt.strSave);
    // Without --save, the page stays open until its last window is closed.
    QApplication::setQuitOnLastWindowClosed(true);
    return QApplication::exec();
}
