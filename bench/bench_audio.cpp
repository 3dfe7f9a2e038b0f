// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up latency of playback (local file and loopback stream) and the CPU cost of our pipeline
// against a bare playbin playing the same file, side by side in the same run.
#include "audio/audio_backend.h"
#include "platform/async.h"
#include "platform/debug_log.h"
#include "services/audio_handler.h"

#include "bench_support.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>
#include <gst/gst.h>

#include <ctime>
#include <sys/resource.h>

namespace {

using bench_support::spinUntil;
using bench_support::tone;

/// Serves one file as an endless-looking stream (no length) to every request, on the event loop.
class LoopbackStream : public QTcpServer {
public:
    // Listens on a free loopback port chosen by the system, which url() reports. Answers are
    // driven by signals, so a client gets bytes only while this thread's event loop runs.
    explicit LoopbackStream(QByteArray body) : _body(std::move(body)) {
        listen(QHostAddress::LocalHost);
        connect(this, &QTcpServer::newConnection, this, [this] {
            // One signal may stand for several waiting connections, so the queue is emptied each
            // time.
            while (QTcpSocket* s = nextPendingConnection()) {
                connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    if (!s->readAll().contains("\r\n\r\n"))
                        return;
                    // Without a Content-Length the closing of the connection marks the end of the
                    // body, so the player cannot learn the length from the header.
                    s->write("HTTP/1.0 200 OK\r\nContent-Type: audio/mpeg\r\nConnection: close\r\n\r\n");
                    s->write(_body);
                    // Closes only after the pending bytes have been written.
                    s->disconnectFromHost();
                });
                connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/live").arg(serverPort()); }

private:
    QByteArray _body;
};

/// Time from playQueue to the engine reporting that it plays.
void measureStart(benchmark::State& state, const std::function<Song()>& makeSong) {
    KorvaneAudioHandler handler;
    for (auto _ : state) {
        // Built before the clock starts, so making the song is not timed.
        const Song song = makeSong();
        bool finished = false;
        QElapsedTimer clock;
        clock.start();
        // The lambda captures nothing: it is a temporary, and captures would be gone once the
        // coroutine resumes after a suspension. Its parameters live in the coroutine's frame, with
        // the song copied in.
        fireAndForget(
            [](KorvaneAudioHandler& h, Song s, bool& done) -> QCoro::Task<> {
                QList<Song> queue{s};
                co_await h.playQueue(std::move(queue), 0);
                done = true;
            }(handler, song, finished),
            QStringLiteral("bench playQueue failed: "));
        if (!spinUntil([&] {
                return handler.player().playing() &&
                       handler.player().processingState() == ProcessingState::ready;
            })) {
            state.SkipWithError("never played");
            return;
        }
        // Read before the wait below, so the time ends with playing and ready, not with the return
        // of playQueue.
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        // The coroutine writes to finished, a local of this iteration, so it has to end before the
        // iteration does.
        spinUntil([&] { return finished; });
        handler.player().stop();
    }
}

void BM_PlayQueueToPlaying_LocalFile(benchmark::State& state) {
    const QString path = tone(5, QStringLiteral("lamemp3enc"), QStringLiteral("mp3"));
    measureStart(state, [&] {
        return Song{.id = 1,
                    .title = QStringLiteral("Local"),
                    .artist = QStringLiteral("Bench"),
                    .duration = 5000,
                    .data = path};
    });
}
// Manual time makes the report use the value from SetIterationTime, leaving out the stop and the
// final wait.
BENCHMARK(BM_PlayQueueToPlaying_LocalFile)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_PlayQueueToPlaying_LoopbackStream(benchmark::State& state) {
    QFile f(tone(5, QStringLiteral("lamemp3enc"), QStringLiteral("mp3")));
    f.open(QIODevice::ReadOnly);
    // Declared before the measurement and alive until it returns, since the songs point at its
    // address.
    LoopbackStream server(f.readAll());
    measureStart(state, [&] {
        return Song{.id = -5,
                    .title = QStringLiteral("Stream"),
                    .artist = QStringLiteral("Bench"),
                    .data = server.url(),
                    .uri = server.url(),
                    .sourceKind = SongSourceKind::radio};
    });
}
BENCHMARK(BM_PlayQueueToPlaying_LoopbackStream)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

// Sums the CPU time of all threads of this process, so the pipeline's streaming threads count as
// well.
double processCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

// User plus system time of children that have ended and been waited for; a running child adds
// nothing yet.
double childrenCpuSeconds() {
    rusage r{};
    getrusage(RUSAGE_CHILDREN, &r);
    return r.ru_utime.tv_sec + r.ru_utime.tv_usec / 1e6 + r.ru_stime.tv_sec + r.ru_stime.tv_usec / 1e6;
}

/// CPU seconds of 30 s of playback: our handler and chain, then a bare gst-launch playbin, same file
/// and same real-time sink.
void BM_CpuOf30sPlayback(benchmark::State& state) {
    const QString path = tone(30, QStringLiteral("lamemp3enc"), QStringLiteral("mp3"));
    const QString sink = QString::fromUtf8(qgetenv("TEMBRO_AUDIO_SINK"));
    for (auto _ : state) {
        KorvaneAudioHandler handler;
        QElapsedTimer wall;
        wall.start();
        const double before = processCpuSeconds();
        // The handler leaves the completed state at once (it rests at the start), so watch the event.
        bool completed = false;
        QObject::connect(
            &handler.player(), &AudioEngine::processingStateChanged, &handler,
            [&](ProcessingState s) { completed = completed || s == ProcessingState::completed; });
        fireAndForget(handler.playQueue({Song{.id = 1,
                                              .title = QStringLiteral("Long"),
                                              .artist = QStringLiteral("Bench"),
                                              .duration = 30000,
                                              .data = path}},
                                        0),
                      QStringLiteral("bench playQueue failed: "));
        spinUntil([&] { return completed; }, 60000);
        // Taken before the bare player starts, so nothing it causes here falls into our figure.
        const double ours = processCpuSeconds() - before;
        state.counters["ours_wall_s"] = wall.elapsed() / 1000.0;
        wall.restart();

        const double childBefore = childrenCpuSeconds();
        QProcess bare;
        bare.start(QStringLiteral("gst-launch-1.0"),
                   {QStringLiteral("-q"), QStringLiteral("playbin"),
                    QStringLiteral("uri=") + QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded),
                    QStringLiteral("audio-sink=") + sink});
        // Must come before the second reading, because the child's time is counted only once it
        // has been reaped.
        bare.waitForFinished(60000);
        const double theirs = childrenCpuSeconds() - childBefore;
        state.counters["bare_wall_s"] = wall.elapsed() / 1000.0;
        state.counters["ours_cpu_s"] = ours;
        state.counters["bare_playbin_cpu_s"] = theirs;
        // With 1.2 s of ours against 0.8 s the ratio is 1.5; a child without CPU time, for example
        // one that failed to start, gives 0 rather than a division by zero.
        state.counters["ratio"] = theirs > 0 ? ours / theirs : 0;
    }
}
// One pass plays the 30 s file twice in real time when the sink follows the clock, about a minute
// in all.
BENCHMARK(BM_CpuOf30sPlayback)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv) {
    // A value from the caller's environment wins. The default sink plays no sound but keeps to the
    // clock, so 30 s of audio take about 30 s for both players.
    if (!qEnvironmentVariableIsSet("TEMBRO_AUDIO_SINK"))
        qputenv("TEMBRO_AUDIO_SINK", "fakesink sync=true");
    if (!qEnvironmentVariableIsSet("TEMBRO_QUIET_LOG"))
        qputenv("TEMBRO_QUIET_LOG", "1");
    QApplication app(argc, argv);
    initAudioBackend(QStringLiteral("Tembro Player bench"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
