// SPDX-License-Identifier: GPL-3.0-or-later
// Time from starting the player process to the first frame of its window, and its resident memory then
// and once the splash has handed over to the main navigation.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

namespace {

// Each iteration starts a fresh player process and reads its standard output line by line. The
// clock stops at the line starting with first-frame, while the later main-shown line only supplies
// a second memory figure. Both lines pass through rssOf, which parses what follows "rss-kib=", so
// "first-frame rss-kib=51200" gives 51200. The memory counters keep the last iteration's values.
long rssOf(const QByteArray& line) {
    return line.mid(line.indexOf("rss-kib=") + 8).trimmed().toLong();
}

void BM_ProcessStartToFirstFrame(benchmark::State& state) {
    QTemporaryDir data;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TEMBRO_STARTUP_REPORT"), QStringLiteral("1"));
    env.insert(QStringLiteral("TEMBRO_QUIET_LOG"), QStringLiteral("1"));
    env.insert(QStringLiteral("TEMBRO_DATA_DIR"), data.path());
    // Offscreen is only a default: a platform already set in the environment wins, so the same
    // benchmark can measure a real display.
    if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    long firstFrameRss = 0, mainRss = 0;
    for (auto _ : state) {
        QProcess player;
        player.setProcessEnvironment(env);
        QElapsedTimer clock;
        clock.start();
        player.start(QStringLiteral(TEMBRO_PLAYER_EXE), {});
        QByteArray line;
        while (!line.startsWith("first-frame") && player.waitForReadyRead(30000))
            line = player.readLine();
        // Manual time is given in seconds: 250,000,000 ns becomes 0.25 and is shown as 250 ms.
        state.SetIterationTime(clock.nsecsElapsed() / 1e9);
        if (!line.startsWith("first-frame")) {
            state.SkipWithError("the player showed no frame");
            break;
        }
        firstFrameRss = rssOf(line);
        // The main-shown line may already be buffered along with the first-frame line, so
        // canReadLine comes first; waiting alone would sit there until further output arrived.
        while (!line.startsWith("main-shown") && (player.canReadLine() || player.waitForReadyRead(30000)))
            line = player.readLine();
        mainRss = rssOf(line);
        player.waitForFinished(10000);
    }
    state.counters["rss_first_frame_MiB"] = firstFrameRss / 1024.0;
    state.counters["rss_main_shown_MiB"] = mainRss / 1024.0;
}
BENCHMARK(BM_ProcessStartToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
