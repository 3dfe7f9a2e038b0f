// SPDX-License-Identifier: GPL-3.0-or-later
// Time from pressing a station row of the radio tab to the first audio buffer reaching the sink, with
// the directory and the station both on loopback (so the figure is ours, not the network's).
#include "audio/audio_backend.h"
#include "audio/audio_engine.h"
#include "platform/app_settings.h"
#include "platform/async.h"
#include "platform/platform.h"
#include "screens/radio_screen_state.h"
#include "services/audio_handler.h"
#include "services/player_service.h"

#include "bench_support.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>

#include <benchmark/benchmark.h>
#include <gst/gst.h>

#include <atomic>
#include <chrono>

namespace {

using bench_support::spinUntil;

QByteArray mp3Tone(int seconds) {
    QFile f(bench_support::tone(seconds, QStringLiteral("lamemp3enc"), QStringLiteral("mp3")));
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

/// One loopback HTTP server on the event loop: "/json/..." answers the station list, anything else
/// is a station that streams the tone for ever (chunked, no length), as a radio station does.
class LoopbackRadio : public QTcpServer {
public:
    // The system chooses a free port, which base() reports for both the directory address and the
    // station addresses in the list.
    explicit LoopbackRadio(QByteArray tone) : _tone(std::move(tone)) {
        listen(QHostAddress::LocalHost);
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = nextPendingConnection()) {
                connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
                connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    const QByteArray request = s->readAll();
                    // readyRead can fire again on the same socket. The property marks it as
                    // answered, so a second response is never mixed into a running stream.
                    if (!request.contains("\r\n\r\n") || s->property("answered").toBool())
                        return;
                    s->setProperty("answered", true);
                    if (request.startsWith("GET /json/"))
                        answerList(s);
                    else
                        stream(s);
                });
            }
        });
    }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(serverPort()); }

private:
    void answerList(QTcpSocket* s) {
        QByteArray list = "[";
        // The ten entries match the count the benchmark waits for. Each one after the first starts
        // with a comma, and the single arg(i) fills all three places marked %2.
        for (int i = 0; i < 10; ++i)
            list +=
                QStringLiteral(R"(%1{"stationuuid":"b%2","name":"Bench %2","url_resolved":"%3/station/%2"})")
                    .arg(i ? QStringLiteral(",") : QString())
                    .arg(i)
                    .arg(base())
                    .toUtf8();
        list += "]";
        // The length is taken from the encoded bytes, which is what Content-Length counts.
        s->write(
            "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: " +
            QByteArray::number(list.size()) + "\r\n\r\n" + list);
        s->disconnectFromHost();
    }
    void stream(QTcpSocket* s) {
        s->write("HTTP/1.1 200 OK\r\nContent-Type: audio/mpeg\r\nTransfer-Encoding: chunked\r\n\r\n");
        // Tops the socket up until at least 256 KiB are waiting, then returns. bytesWritten calls
        // it again as the client reads, so the stream goes on without end while the buffer
        // overshoots by no more than one chunk.
        auto more = [this, s] {
            while (s->bytesToWrite() < 256 * 1024) {
                // A chunk is its size in hex, a line end, the data and another line end: a tone of
                // 64,000 bytes is announced as "fa00".
                s->write(QByteArray::number(_tone.size(), 16) + "\r\n" + _tone + "\r\n");
            }
        };
        connect(s, &QTcpSocket::bytesWritten, s, more);
        more();
    }
    QByteArray _tone;
};

// Written on a GStreamer streaming thread and polled on the main thread, hence atomic. 0 means
// that no buffer has arrived since the last reset.
std::atomic<qint64> firstBufferNs{0};
QElapsedTimer clockSinceStart;

GstPadProbeReturn onBuffer(GstPad*, GstPadProbeInfo*, gpointer) {
    // The exchange succeeds only while the value is still 0, so the first buffer after a reset
    // sets the time and later ones leave it alone.
    qint64 expected = 0;
    firstBufferNs.compare_exchange_strong(expected, clockSinceStart.nsecsElapsed());
    return GST_PAD_PROBE_OK;
}

void BM_StationRowToFirstBufferAtSink(benchmark::State& state) {
    LoopbackRadio radio(mp3Tone(4));
    // This comes before the tab is shown, so that its station list is asked of the loopback
    // server.
    AppSettings::instance().setOverride(QStringLiteral("radio_mirrors"), radio.base());
    // The handler is made once and never deleted, because the PlayerService singleton it is
    // attached to outlives this function. A repeated run uses the same one.
    static KorvaneAudioHandler* handler = [] {
        auto* h = new KorvaneAudioHandler();
        fireAndForget(PlayerService::instance().attachHandler(h), QStringLiteral("attach failed: "));
        return h;
    }();
    RadioScreenState tab;
    tab.setShown(true);
    // Waiting for the full list here keeps the directory request out of the measured time.
    if (!spinUntil([&] { return !tab.loading() && tab.stations().size() == 10; })) {
        state.SkipWithError("no station list");
        return;
    }
    // The probe sees a buffer as it reaches the sink's pad, before the sink holds it back for the
    // clock. The call returns a reference, which is released at the end.
    GstPad* pad = gst_element_get_static_pad(handler->player().element("sink"), "sink");
    gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_BUFFER, onBuffer, nullptr, nullptr);
    clockSinceStart.start();
    int row = 0;
    for (auto _ : state) {
        firstBufferNs = 0;
        const qint64 pressed = clockSinceStart.nsecsElapsed();
        // Each press takes the next row, so 20 iterations go through the ten stations twice.
        tab.play(row++ % 10);
        if (!spinUntil([&] { return firstBufferNs.load() != 0; })) {
            state.SkipWithError("no audio reached the sink");
            // Leaving by break instead of return still reaches the release of the pad.
            break;
        }
        // Both times come from the same running clock: pressed at 2,000,000,000 ns and heard at
        // 2,150,000,000 ns gives 0.15 s.
        state.SetIterationTime(double(firstBufferNs.load() - pressed) / 1e9);
        // Let it play a moment, then stop, as a listener moving on would.
        spinUntil([&] { return handler->player().playing(); });
        handler->player().stop();
    }
    gst_object_unref(pad);
}
BENCHMARK(BM_StationRowToFirstBufferAtSink)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("TEMBRO_AUDIO_SINK"))
        qputenv("TEMBRO_AUDIO_SINK", "fakesink sync=true");
    if (!qEnvironmentVariableIsSet("TEMBRO_QUIET_LOG"))
        qputenv("TEMBRO_QUIET_LOG", "1");
    QApplication app(argc, argv);
    // The backend is set up before any benchmark builds a handler and its pipeline.
    initAudioBackend(QStringLiteral("Tembro Player bench"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
