// SPDX-License-Identifier: GPL-3.0-or-later
// Build-time tool: renders the avatar SVG portraits to square PNG files, each a round portrait on a
// transparent square, so every view shows them round without masking (which the software renderer
// cannot do).
//   render_avatars <svg dir> <png dir> <size> [sheet.png]
// With a sheet path it also writes all portraits side by side on one picture, for a look at them.
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s <svg dir> <png dir> <size> [sheet.png]\n", argv[0]);
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QDir in(QString::fromLocal8Bit(argv[1]));
    const QString outDir = QString::fromLocal8Bit(argv[2]);
    const int size = QString::fromLocal8Bit(argv[3]).toInt();
    QDir().mkpath(outDir);

    const QStringList files = in.entryList({QStringLiteral("*.svg")}, QDir::Files, QDir::Name);
    QList<QImage> rendered;
    for (const QString& file : files) {
        QSvgRenderer renderer(in.filePath(file));
        if (!renderer.isValid()) {
            std::fprintf(stderr, "not a valid SVG: %s\n", qPrintable(file));
            return 1;
        }
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath circle;
        circle.addEllipse(QRectF(0, 0, size, size));
        painter.setClipPath(circle);
        renderer.render(&painter, QRectF(0, 0, size, size));
        painter.end();
        const QString out =
            outDir + QLatin1Char('/') + QFileInfo(file).completeBaseName() + QStringLiteral(".png");
        if (!image.save(out, "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(out));
            return 1;
        }
        rendered.append(image);
    }

    if (argc > 4 && !rendered.isEmpty()) {
        const int columns = 8;
        const int rows = int((rendered.size() + columns - 1) / columns);
        QImage sheet(columns * size, rows * size, QImage::Format_ARGB32_Premultiplied);
        sheet.fill(Qt::white);
        QPainter painter(&sheet);
        painter.setRenderHint(QPainter::Antialiasing);
        for (int i = 0; i < rendered.size(); ++i)
            painter.drawImage(QPointF((i % columns) * size, (i / columns) * size), rendered[i]);
        painter.end();
        sheet.save(QString::fromLocal8Bit(argv[4]), "PNG");
    }
    return 0;
}
