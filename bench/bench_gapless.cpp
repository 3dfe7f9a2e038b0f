// SPDX-License-Identifier: GPL-3.0-or-later
// The sound path measured on what it renders and what it costs: the silence inserted between two
// consecutive 44.1 kHz FLAC files (goal 0), where the next song starts with a crossfade, and the CPU time of
// the audio threads at neutral settings with the pitch shifter out of the flow (as played) and forced into it
// (as it was before).
#include "audio/audio_backend.h"
#include "audio/audio_engine.h"
#include "audio/audio_sink_chain.h"
#include "platform/app_settings.h"
#include "platform/async.h"

#include "bench_support.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHash>

#include <benchmark/benchmark.h>
#include <gst/gst.h>

#include <cmath>
#include <numbers>
#include <unistd.h>

namespace {

using bench_support::spinUntil;
using bench_support::workDir;

constexpr int kRate = 44100;

double sine(qint64 frame) {
    return 0.5 * std::sin(2 * std::numbers::pi * 1000.0 * double(frame) / kRate);
}

void run(const QString& description) {
    GstElement* p = gst_parse_launch(description.toUtf8().constData(), nullptr);
    gst_element_set_state(p, GST_STATE_PLAYING);
    GstBus* bus = gst_element_get_bus(p);
    if (GstMessage* m = gst_bus_timed_pop_filtered(bus, GST_CLOCK_TIME_NONE,
                                                   GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR)))
        gst_message_unref(m);
    gst_object_unref(bus);
    gst_element_set_state(p, GST_STATE_NULL);
    gst_object_unref(p);
}

/// Frames [from, from + frames) of the sine as a 16-bit stereo FLAC file.
QString sineFlac(const QString& name, qint64 from, qint64 frames) {
    const QString wav = workDir()->filePath(name + QStringLiteral(".wav"));
    const QString flac = workDir()->filePath(name + QStringLiteral(".flac"));
    QByteArray pcm;
    for (qint64 i = 0; i < frames; ++i) {
        const auto s = qint16(std::lround(sine(from + i) * 32767.0));
        for (int c = 0; c < 2; ++c)
            pcm.append(reinterpret_cast<const char*>(&s), 2);
    }
    QByteArray h("RIFF");
    auto u32 = [&](quint32 v) { h.append(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](quint16 v) { h.append(reinterpret_cast<const char*>(&v), 2); };
    u32(quint32(36 + pcm.size()));
    h.append("WAVEfmt ");
    u32(16), u16(1), u16(2), u32(kRate), u32(kRate * 4), u16(4), u16(16);
    h.append("data");
    u32(quint32(pcm.size()));
    QFile f(wav);
    f.open(QIODevice::WriteOnly);
    f.write(h + pcm);
    f.close();
    run(QStringLiteral(
            "filesrc location=\"%1\" ! wavparse ! audioconvert ! flacenc ! filesink location=\"%2\"")
            .arg(wav, flac));
    return flac;
}

/// Left-channel samples of a 16-bit WAV file.
std::vector<double> readLeft(const QString& path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    const QByteArray all = f.readAll();
    const int data = all.indexOf("data");
    std::vector<double> out;
    if (data < 0)
        return out;
    const auto* p = reinterpret_cast<const qint16*>(all.constData() + data + 8);
    const qint64 n = (all.size() - data - 8) / 4;
    for (qint64 i = 0; i < n; ++i)
        out.push_back(p[2 * i] / 32768.0);
    return out;
}

/// Two consecutive FLAC files rendered to a WAV file: inserted silence = frames more than the two
/// files hold (negative: frames lost); mismatched = frames that differ from the continuous sine.
void BM_GaplessBoundary(benchmark::State& state) {
    const bool pitchInFlow = state.range(0) != 0;
    const qint64 framesA = 3 * kRate + 123, framesB = 2 * kRate;
    const QString a = sineFlac(QStringLiteral("gap_a"), 0, framesA);
    const QString b = sineFlac(QStringLiteral("gap_b"), framesA, framesB);
    const QString out = workDir()->filePath(QStringLiteral("gap_out.wav"));
    for (auto _ : state) {
        AppSettings::instance().setOverride(
            QStringLiteral("audio_sink"),
            QStringLiteral("audioconvert ! audio/x-raw,format=S16LE ! wavenc ! filesink location=\"%1\"")
                .arg(out));
        {
            AudioEngine engine;
            AppSettings::instance().setOverride(QStringLiteral("audio_sink"), QString());
            if (pitchInFlow)
                audio_sink_chain::setEffectEngaged(engine.element("pitch"), true);
            bool loaded = false;
            fireAndForget(
                [](AudioEngine& e, QString uri, bool& done) -> QCoro::Task<> {
                    co_await e.load(QUrl::fromLocalFile(uri));
                    done = true;
                }(engine, a, loaded),
                QStringLiteral("bench load failed: "));
            spinUntil([&] { return loaded; });
            engine.setNextUri(QUrl::fromLocalFile(b));
            engine.play();
            spinUntil([&] { return engine.processingState() == ProcessingState::completed; });
            engine.stop();
        }
        const std::vector<double> left = readLeft(out);
        qint64 mismatched = 0;
        for (qint64 i = 0; i < qint64(left.size()) && i < framesA + framesB; ++i)
            mismatched += std::abs(left[size_t(i)] - sine(i)) > 4.0 / 32768;
        // Where the second file's first samples landed, against right after the first's last.
        // Nearest lag first (the sine repeats every 441 frames); none found: the pitch shifter changed it.
        double shift = std::nan("");
        for (qint64 step = 0; step <= 4000; ++step) {
            const qint64 lag = step % 2 ? (step + 1) / 2 : -step / 2;
            bool match = framesA + lag >= 0 && framesA + lag + 2000 < qint64(left.size());
            for (qint64 k = 0; match && k < 2000; ++k)
                match = std::abs(left[size_t(framesA + lag + k)] - sine(framesA + k)) <= 4.0 / 32768;
            if (match) {
                shift = double(lag);
                break;
            }
        }
        // The longest run of silence within 50 ms of the boundary.
        qint64 run = 0, longest = 0;
        for (qint64 i = framesA - kRate / 20; i < std::min<qint64>(qint64(left.size()), framesA + kRate / 20);
             ++i) {
            run = std::abs(left[size_t(i)]) < 1e-3 ? run + 1 : 0;
            longest = std::max(longest, run);
        }
        state.counters["inserted_at_boundary_frames"] = shift;
        state.counters["length_minus_both_files_frames"] = double(qint64(left.size()) - (framesA + framesB));
        state.counters["silent_run_at_boundary"] = double(longest);
        state.counters["mismatched_frames"] = double(mismatched);
    }
}
BENCHMARK(BM_GaplessBoundary)->Arg(0)->Arg(1)->ArgName("pitch_in_flow")->Iterations(1);

double other(qint64 frame) {
    return 0.5 * std::sin(2 * std::numbers::pi * 660.0 * double(frame) / kRate);
}

/// With a crossfade of range(0) seconds: where the next song begins in the rendered output, against the
/// end of the current one (negative: before it ends), read from the samples (the first frame that is
/// not the current song alone), and the overlap the engine counted.
void BM_CrossfadeStartOfNextSong(benchmark::State& state) {
    const qint64 framesA = 12 * kRate;
    const QString a = sineFlac(QStringLiteral("xf_a"), 0, framesA);
    const QString b = workDir()->filePath(QStringLiteral("xf_b.flac"));
    if (!QFile::exists(b)) {
        // The next song: another pitch, so that its entry shows in the samples.
        run(QStringLiteral(
                "audiotestsrc freq=660 volume=0.5 num-buffers=800 samplesperbuffer=441 ! "
                "audio/x-raw,rate=44100,channels=2 ! audioconvert ! flacenc ! filesink location=\"%1\"")
                .arg(b));
    }
    const QString out = workDir()->filePath(QStringLiteral("xf_out.wav"));
    for (auto _ : state) {
        AppSettings::instance().setOverride(
            QStringLiteral("audio_sink"),
            QStringLiteral("audioconvert ! audio/x-raw,format=S16LE ! wavenc ! filesink location=\"%1\"")
                .arg(out));
        qint64 overlap = 0;
        {
            AudioEngine engine;
            AppSettings::instance().setOverride(QStringLiteral("audio_sink"), QString());
            bool loaded = false;
            fireAndForget(
                [](AudioEngine& e, QString uri, bool& done) -> QCoro::Task<> {
                    co_await e.load(QUrl::fromLocalFile(uri));
                    done = true;
                }(engine, a, loaded),
                QStringLiteral("bench load failed: "));
            spinUntil([&] { return loaded; });
            engine.setCrossfade(std::chrono::seconds(state.range(0)));
            engine.setNextUri(QUrl::fromLocalFile(b));
            if (state.range(0) > 0)
                spinUntil([&] { return engine.crossfadePrepared(); });
            engine.play();
            spinUntil([&] { return engine.processingState() == ProcessingState::completed; });
            overlap = engine.lastCrossfadeFrames();
            engine.stop();
        }
        const std::vector<double> left = readLeft(out);
        qint64 entry = std::min<qint64>(qint64(left.size()), framesA);
        for (qint64 i = 0; i < qint64(left.size()) && i < framesA; ++i)
            if (std::abs(left[size_t(i)] - sine(i)) > 8.0 / 32768) {
                entry = i;
                break;
            }
        state.counters["next_starts_ms_before_end"] = double(framesA - entry) * 1000.0 / kRate;
        state.counters["engine_overlap_ms"] = double(overlap) * 1000.0 / kRate;
        state.counters["output_s"] = double(left.size()) / kRate;
    }
}
BENCHMARK(BM_CrossfadeStartOfNextSong)
    ->Arg(0)
    ->Arg(2)
    ->Arg(5)
    ->Arg(10)
    ->ArgName("crossfade_s")
    ->Iterations(1);

/// CPU nanoseconds (the scheduler's run time) of every thread of this process but the main one, by id.
QHash<int, long long> threadNs() {
    QHash<int, long long> ns;
    const QString self = QString::number(getpid());
    for (const QString& tid :
         QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (tid == self)
            continue;
        QFile f(QStringLiteral("/proc/self/task/%1/schedstat").arg(tid));
        if (f.open(QIODevice::ReadOnly))
            ns.insert(tid.toInt(), f.readAll().split(' ').value(0).toLongLong());
    }
    return ns;
}

/// The audio threads' CPU time for one minute of FLAC at neutral settings, rendered as fast as the chain
/// goes (the sink does not wait for the clock): milliseconds of CPU per second of audio.
void BM_AudioThreadCpuAtNeutral(benchmark::State& state) {
    const bool pitchInFlow = state.range(0) != 0;
    const QString path = bench_support::tone(60, QStringLiteral("flacenc"), QStringLiteral("flac"));
    for (auto _ : state) {
        AppSettings::instance().setOverride(QStringLiteral("audio_sink"),
                                            QStringLiteral("fakesink sync=false"));
        AudioEngine engine;
        AppSettings::instance().setOverride(QStringLiteral("audio_sink"), QString());
        if (pitchInFlow)
            audio_sink_chain::setEffectEngaged(engine.element("pitch"), true);
        bool loaded = false;
        fireAndForget(
            [](AudioEngine& e, QString uri, bool& done) -> QCoro::Task<> {
                co_await e.load(QUrl::fromLocalFile(uri));
                done = true;
            }(engine, path, loaded),
            QStringLiteral("bench load failed: "));
        spinUntil([&] { return loaded; });
        const QHash<int, long long> before = threadNs();
        engine.play();
        spinUntil([&] { return engine.processingState() == ProcessingState::completed; }, 120000);
        const QHash<int, long long> after = threadNs();
        long long ns = 0;
        for (auto it = after.begin(); it != after.end(); ++it)
            ns += it.value() - before.value(it.key(), 0);
        const double cpuMs = double(ns) / 1e6;
        state.counters["audio_threads_cpu_ms"] = cpuMs;
        state.counters["cpu_ms_per_audio_s"] = cpuMs / 60.0;
        state.counters["pct_of_core_in_realtime"] = cpuMs / 60.0 / 10.0;
        engine.stop();
    }
}
BENCHMARK(BM_AudioThreadCpuAtNeutral)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("pitch_in_flow")
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("TEMBRO_QUIET_LOG"))
        qputenv("TEMBRO_QUIET_LOG", "1");
    QApplication app(argc, argv);
    initAudioBackend(QStringLiteral("Tembro Player bench"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
