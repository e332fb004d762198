// Makes the console's pictures from the icon theme: for every line of the
// table, the source icon's shape is tinted, scaled and centred on a canvas
// (optionally filled and with a caption right of the icon), then saved.
//
// vesk-icon-render <table> <theme folder> <output folder>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QTextStream>
#include <cstdio>
#include <cstdlib>

namespace
{

// One line of the table: the output name, a source file in the theme's 96x96 folder, the canvas
// size, the icon size in pixels, the tint, the background ("-" for none) and an optional caption.
struct Entry {
    QString output;
    QString source;
    QSize canvas;
    int nIcon = 0;
    QColor tint;
    QColor background; // invalid: transparent
    QString caption;
};

// Splits on any whitespace and joins fields 7 and later with single spaces, so "Open  File"
// becomes "Open File". Fails on fewer than six fields, a size without exactly one 'x', an icon
// size that is zero or does not parse, or an invalid tint. An invalid background name is not
// rejected; it simply ends up transparent.
bool ParseLine(const QString &line, Entry &e)
{
    QStringList f = line.split(QRegularExpression("\\s+"), Qt::SkipEmptyParts);
    if (f.size() < 6)
        return false;
    QStringList size = f[2].split('x');
    if (size.size() != 2)
        return false;
    e.output = f[0];
    e.source = f[1];
    e.canvas = QSize(size[0].toInt(), size[1].toInt());
    e.nIcon = f[3].toInt();
    e.tint = QColor(f[4]);
    e.background = f[5] == "-" ? QColor() : QColor(f[5]);
    e.caption = f.size() > 6 ? f.mid(6).join(' ') : QString();
    return e.canvas.isValid() && e.nIcon > 0 && e.tint.isValid();
}

// The icon's alpha as a shape in the tint colour.
QImage Tinted(const QImage &src, const QColor &tint, int nSize)
{
    // Scaling keeps the aspect ratio, so a non-square icon is nIcon pixels on its longer side.
    QImage shape = src.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                       .scaled(nSize, nSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QPainter p(&shape);
    // SourceIn keeps each pixel's alpha and replaces its colour with the tint, which leaves a
    // one-colour silhouette.
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(shape.rect(), tint);
    return shape;
}

bool Render(const Entry &e, const QString &themeDir, const QString &outDir)
{
    QImage src(themeDir + "/96x96/" + e.source);
    if (src.isNull()) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(themeDir + "/96x96/" + e.source));
        return false;
    }
    QImage canvas(e.canvas, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(e.background.isValid() ? e.background : QColor(Qt::transparent));
    QImage icon = Tinted(src, e.tint, e.nIcon);
    QPainter p(&canvas);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // Without a caption the icon is centred; with one, it sits 4 pixels from the left. For
    // example, on a 200x48 canvas with a 32-pixel icon, the text starts at x 48 with a font of 30
    // pixels (48*5/8).
    int x = e.caption.isEmpty() ? (e.canvas.width() - icon.width()) / 2 : 4;
    p.drawImage(x, (e.canvas.height() - icon.height()) / 2, icon);
    if (!e.caption.isEmpty()) {
        QFont font("Noto Sans CJK SC");
        font.setPixelSize(e.canvas.height() * 5 / 8);
        font.setBold(true);
        p.setFont(font);
        p.setPen(e.tint);
        p.drawText(QRect(x + icon.width() + 12, 0, e.canvas.width(), e.canvas.height()),
                   Qt::AlignLeft | Qt::AlignVCenter, e.caption);
    }
    p.end();
    // Names ending in .bmp are saved as opaque RGB32, so transparent areas turn black.
    QImage out = e.output.endsWith(".bmp") ? canvas.convertToFormat(QImage::Format_RGB32) : canvas;
    return out.save(outDir + "/" + e.output);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <table> <theme folder> <output folder>\n", argv[0]);
        return 2;
    }
    // The offscreen platform lets QGuiApplication, which painting text needs, start without a
    // display.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication app(argc, argv);
    QFile table(argv[1]);
    if (!table.open(QIODevice::ReadOnly | QIODevice::Text)) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    QDir().mkpath(argv[3]);
    QTextStream in(&table);
    int nFailed = 0;
    while (!in.atEnd()) {
        QString line = in.readLine().trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        Entry e;
        // A bad line is reported and counted but does not stop the run; the exit status is 1 if
        // any line failed.
        if (!ParseLine(line, e) || !Render(e, argv[2], argv[3])) {
            std::fprintf(stderr, "failed: %s\n", qPrintable(line));
            ++nFailed;
        }
    }
    return nFailed == 0 ? 0 : 1;
}
