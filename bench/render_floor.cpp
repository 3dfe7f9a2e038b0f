// SPDX-License-Identifier: GPL-3.0-or-later
// The least a window that changes every frame costs on this machine's renderer: one window of the
// player's size, redrawn at a given rate, either only cleared to a new colour ("clear") or covered by
// one full-window painted item, as a scene is ("painted", a flat fill: the cheapest possible painting,
// so what remains is the upload and the drawing of the picture). bench/idle_cpu.sh runs it beside the
// player, so the player's own figures can be read against this floor.
//
//   render_floor [FPS] [clear|painted]      (default: 30 painted)
#include <QGuiApplication>
#include <QPainter>
#include <QQuickPaintedItem>
#include <QQuickWindow>
#include <QTimer>

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

class FlatFill : public QQuickPaintedItem {
public:
    explicit FlatFill(QQuickItem* parent) : QQuickPaintedItem(parent) { setOpaquePainting(true); }
    void paint(QPainter* painter) override { painter->fillRect(boundingRect(), colour(_hue)); }
    void step() {
        _hue = std::fmod(_hue + 0.002, 1.0);
        update();
    }
    static QColor colour(double hue) { return QColor::fromHsvF(float(hue), 0.6f, 0.3f); }

private:
    double _hue = 0;
};

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const int fps = argc > 1 ? std::max(1, std::atoi(argv[1])) : 30;
    const bool painted = !(argc > 2 && std::strcmp(argv[2], "clear") == 0);

    QQuickWindow window;
    window.setTitle(QStringLiteral("render_floor"));
    window.resize(1280, 800);
    FlatFill* fill = nullptr;
    if (painted) {
        fill = new FlatFill(window.contentItem());
        fill->setSize(window.size());
        QObject::connect(&window, &QWindow::widthChanged, fill, [&](int w) { fill->setWidth(w); });
        QObject::connect(&window, &QWindow::heightChanged, fill, [&](int h) { fill->setHeight(h); });
    }
    double hue = 0;
    QTimer frames;
    frames.setTimerType(Qt::PreciseTimer);
    QObject::connect(&frames, &QTimer::timeout, &window, [&] {
        if (fill) {
            fill->step();
        } else {
            hue = std::fmod(hue + 0.002, 1.0);
            window.setColor(FlatFill::colour(hue));
        }
    });
    frames.start(1000 / fps);
    window.show();
    return app.exec();
}
