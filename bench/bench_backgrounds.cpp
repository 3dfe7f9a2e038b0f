// SPDX-License-Identifier: GPL-3.0-or-later
// Animated backgrounds: time to paint one 1280 × 800 frame of each scene, plain and boosted, through
// the element's own paint path (cached base gradient, then the painter) into a raster image.
#include "widgets/animated_background.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

namespace {

void BM_SceneFrame(benchmark::State& state, QString name, bool boosted) {
    AnimatedBackground item;
    item.setScene(name);
    item.setSize(QSizeF(1280, 800));
    item.setBoosted(boosted);
    QImage frame(1280, 800, QImage::Format_ARGB32_Premultiplied);
    double v = 0;
    for (auto _ : state) {
        // A new controller value every frame, as while the view animates.
        v = v + 1.0 / 600.0;
        if (v >= 1)
            v -= 1;
        item.setControllerValue(v);
        frame.fill(Qt::transparent);
        QPainter painter(&frame);
        item.paint(&painter);
        painter.end();
        benchmark::DoNotOptimize(frame.constBits());
    }
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    for (const QString& name : sceneNames()) {
        for (bool boosted : {false, true}) {
            const std::string label = name.toStdString() + (boosted ? "/boosted" : "/plain");
            benchmark::RegisterBenchmark(label.c_str(), BM_SceneFrame, name, boosted)
                ->Unit(benchmark::kMillisecond);
        }
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
