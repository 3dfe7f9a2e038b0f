// SPDX-License-Identifier: GPL-3.0-or-later
// Animated backgrounds: the CPU time to paint one 1280 × 800 frame of each scene, plain and boosted,
// through the element's own paint path (cached base gradient, then the painter) into a raster image,
// as the software renderer has it painted (the goal: every scene at most 4 ms a frame). Read the "CPU"
// column: it is the process's CPU time per frame, which other load on the machine does not inflate.
// Then the effects painted on the CPU: one frosted-panel picture (the mini player's size) and one
// beat-sync glow picture.
#include "widgets/animated_background.h"
#include "widgets/frosted_backdrop.h"
#include "widgets/rounded_glow.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cmath>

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
    // TEMBRO_BENCH_FRAMES=DIR keeps one frame of each scene (progress 0.3) to compare looks.
    const QString dir = qEnvironmentVariable("TEMBRO_BENCH_FRAMES");
    if (!dir.isEmpty()) {
        item.setControllerValue(0.3);
        frame.fill(Qt::transparent);
        QPainter painter(&frame);
        item.paint(&painter);
        painter.end();
        frame.save(dir + QLatin1Char('/') + name +
                   (boosted ? QStringLiteral("-boosted") : QStringLiteral("-plain")) +
                   QStringLiteral(".png"));
    }
}

/// One blurred, tinted picture of the scene behind a 720 × 72 panel, as a frosted panel makes it.
void BM_FrostedPicture(benchmark::State& state) {
    AnimatedBackground scene;
    scene.setScene(QStringLiteral("SakuraBackground"));
    scene.setSize(QSizeF(1280, 800));
    double v = 0;
    for (auto _ : state) {
        v = v + 1.0 / 600.0;
        scene.setControllerValue(v - std::floor(v));
        QImage small(720 / 4 + 16, 72 / 4 + 16, QImage::Format_ARGB32_Premultiplied);
        small.fill(Qt::black);
        QPainter p(&small);
        p.translate(8, 8);
        p.scale(0.25, 0.25);
        p.translate(-280, -640);
        scene.paintScene(p);
        p.end();
        FrostedBackdrop::blur(small, 15 * 0.25);
        benchmark::DoNotOptimize(small.constBits());
    }
}

/// One picture of the mini player's beat-sync glow at its widest.
void BM_GlowPicture(benchmark::State& state) {
    for (auto _ : state) {
        const QImage glow = RoundedGlow::render(QSize(720 + 2 * 108, 72 + 2 * 108), QColor(255, 64, 129, 140),
                                                32, 0.15, 76, 1.0);
        benchmark::DoNotOptimize(glow.constBits());
    }
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    for (const QString& name : sceneNames()) {
        for (bool boosted : {false, true}) {
            const std::string label = name.toStdString() + (boosted ? "/boosted" : "/plain");
            benchmark::RegisterBenchmark(label.c_str(), BM_SceneFrame, name, boosted)
                ->Unit(benchmark::kMillisecond)
                ->MeasureProcessCPUTime();
        }
    }
    benchmark::RegisterBenchmark("FrostedPanelPicture", BM_FrostedPicture)
        ->Unit(benchmark::kMillisecond)
        ->MeasureProcessCPUTime();
    benchmark::RegisterBenchmark("BeatSyncGlowPicture", BM_GlowPicture)
        ->Unit(benchmark::kMillisecond)
        ->MeasureProcessCPUTime();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
