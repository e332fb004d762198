// Speed of the layout widget's paint (goal: one frame, under 16 ms, for 500
// linked nodes and 100 marks over a 1536 x 776 plan) and of building the
// project grid's 200 thumbnails of 240 x 180 from JPEG files.
#include "layout/layout.h"
#include "lists/list_ctrl.h"
#include "window/app_context.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QWidget>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>

namespace
{

constexpr int PLAN_W = 1536;
constexpr int PLAN_H = 776;

QTemporaryDir &Scratch()
{
    static QTemporaryDir dir;
    return dir;
}

std::string ScratchPath(const QString &name)
{
    return Scratch().filePath(name).toStdString();
}

// A plan-like picture: grey rooms on black, with noise so the scaler works.
std::string MakePlan()
{
    QImage img(PLAN_W, PLAN_H, QImage::Format_RGB32);
    img.fill(Qt::black);
    QPainter p(&img);
    std::mt19937 rng(7);
    for (int i = 0; i < 40; ++i) {
        const int x = static_cast<int>(rng() % (PLAN_W - 200)), y = static_cast<int>(rng() % (PLAN_H - 150));
        p.fillRect(x, y, 80 + static_cast<int>(rng() % 120), 60 + static_cast<int>(rng() % 90),
                   QColor(60 + static_cast<int>(rng() % 100), 60, 60));
    }
    p.end();
    const std::string strPath = ScratchPath("plan.png");
    img.save(QString::fromStdString(strPath));
    return strPath;
}

// Nodes as an operator places them: each a few metres (60 to 150 pixels)
// from the one before and linked to it, so the links form a walk. With
// bScattered the nodes land anywhere, which makes every link a long line.
void FillLayout(CVeskLayout &layout, bool bScattered)
{
    std::mt19937 rng(11);
    int x = PLAN_W / 2, y = PLAN_H / 2;
    for (int i = 0; i < 500; ++i) {
        _VeskLayoutItem item;
        if (bScattered) {
            x = 30 + static_cast<int>(rng() % (PLAN_W - 60));
            y = 30 + static_cast<int>(rng() % (PLAN_H - 60));
        } else {
            const double a = (rng() % 360) * 3.14159265 / 180.0;
            const double r = 60 + rng() % 91;
            x = std::clamp(x + static_cast<int>(r * std::cos(a)), 30, PLAN_W - 30);
            y = std::clamp(y + static_cast<int>(r * std::sin(a)), 30, PLAN_H - 30);
        }
        item.x = x;
        item.y = y;
        item.nType = i % 3;
        item.nLink = i + 1 < 500 ? i + 1 : -1;
        item.dwMask = (i % 7 == 0) ? LAYOUT_MASK_ALERT : 0;
        item.crColor = (i % 2) ? 0x00C08000 : 0x000080FF;
        std::snprintf(item.szText, sizeof(item.szText), "%d", i + 1);
        layout.AddItem(item, nullptr);
    }
    for (int i = 0; i < 100; ++i) {
        _VeskLayoutItem mark;
        mark.nType = 1 + i % 3;
        mark.x = static_cast<int>(rng() % PLAN_W);
        mark.y = static_cast<int>(rng() % PLAN_H);
        mark.x2 = mark.x + static_cast<int>(rng() % 120) - 60;
        mark.y2 = mark.y + static_cast<int>(rng() % 120) - 60;
        layout.AddMark(mark, nullptr);
    }
}

void BM_LayoutPaint500Items100Marks(benchmark::State &state)
{
    const bool bScattered = state.range(0) != 0;
    CWnd top;
    top.CreateWnd(nullptr, CRect(0, 0, PLAN_W, PLAN_H), 0, WS_POPUP);
    CVeskLayout layout;
    layout.CreateWnd(&top, CRect(0, 0, PLAN_W, PLAN_H), 1000, WS_CHILD | WS_VISIBLE);
    layout.SetBackColor(0);
    layout.SetBackImage(MakePlan());
    layout.m_bDrawConnectionLine = TRUE;
    layout.EnableDisplayMark(TRUE);
    FillLayout(layout, bScattered);
    QImage frame(PLAN_W, PLAN_H, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        layout.GetWidget()->render(&frame);
        benchmark::DoNotOptimize(frame.constBits());
    }
}
// Argument 0: nodes placed as a walk (the goal case); 1: scattered nodes with long links.
BENCHMARK(BM_LayoutPaint500Items100Marks)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0);

std::vector<_VeskListCtrlItem> MakeJpegCells(int n)
{
    std::vector<_VeskListCtrlItem> vItems(n);
    std::mt19937 rng(3);
    for (int i = 0; i < n; ++i) {
        // Projection thumbnails are panoramas of about this size.
        QImage img(1024, 512, QImage::Format_RGB32);
        img.fill(QColor(static_cast<int>(rng() % 255), 90, 120));
        QPainter p(&img);
        for (int k = 0; k < 30; ++k)
            p.fillRect(static_cast<int>(rng() % 1000), static_cast<int>(rng() % 500), 60, 40,
                       QColor(static_cast<int>(rng() % 255), static_cast<int>(rng() % 255), 40));
        p.end();
        const std::string strPath = ScratchPath(QString("cell%1.jpg").arg(i));
        img.save(QString::fromStdString(strPath), "JPEG", 85);
        std::snprintf(vItems[i].szImage, sizeof(vItems[i].szImage), "%s", strPath.c_str());
        std::snprintf(vItems[i].szText, sizeof(vItems[i].szText), "project %d", i);
        vItems[i].dwFlags = (i % 3 == 0) ? 0x3 : 0x1;
        vItems[i].dwOverlays = static_cast<DWORD>(i % 8);
    }
    return vItems;
}

void BM_ThumbnailGrid200JpegCells(benchmark::State &state)
{
    std::vector<_VeskListCtrlItem> vItems = MakeJpegCells(200);
    CWnd top;
    top.CreateWnd(nullptr, CRect(0, 0, 1920, 980), 0, WS_POPUP);
    CVeskListCtrl grid;
    grid.CreateWnd(&top, CRect(0, 0, 1920, 980), 1010, WS_CHILD | WS_VISIBLE);
    grid.SetLayoutSize(240, 180, 12);
    for (auto _ : state) {
        grid.AddItems(vItems);
        grid.DrawThumbnails();
    }
    state.counters["cells"] = 200;
}
BENCHMARK(BM_ThumbnailGrid200JpegCells)->Unit(benchmark::kMillisecond)->MinTime(3.0);

} // namespace

int main(int argc, char **argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    CVeskAppContext app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
