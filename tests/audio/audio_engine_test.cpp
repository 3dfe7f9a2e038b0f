// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/audio_engine.h"

#include "audio_test_helpers.h"
#include "platform/app_settings.h"
#include "support/audio_stream_server.h"
#include "support/hanging_source.h"

#include <QFile>
#include <QSignalSpy>
#include <QTimer>

#include <gst/gst.h>
#include <gtest/gtest.h>

using namespace std::chrono_literals;
using audio_test::finish;
using audio_test::Tones;
using test_util::spinUntil;

namespace {

// fromLocalFile treats the text as a path, so a '#', '?' or '%' in a file name stays part of the
// name and is not read as a fragment, a query or an escape.
QUrl fileUrl(const QString& path) {
    return QUrl::fromLocalFile(path);
}

// Returns true once the engine reports the state, false after 30 seconds without it. Only the
// current state is looked at, so one that is entered and left between two looks can be missed. The
// callers wait for completed, which lasts until something else is asked of the engine.
bool waitForState(AudioEngine& engine, ProcessingState state) {
    return spinUntil([&] { return engine.processingState() == state; }, 30s);
}

} // namespace

// The parameter is a file extension. Each value makes a test of its own, so a missing decoder
// fails that one test and leaves the others to run.
class AudioEngineFormats : public ::testing::TestWithParam<const char*> {};

// Every accepted extension decodes (the decoders are installed), plays to its end and knows its
// length by then (raw AAC learns it only from the frames it has seen).
TEST_P(AudioEngineFormats, playsToTheEndWithDuration) {
    const QString path = Tones::instance().get(QString::fromLatin1(GetParam()), 600);
    AudioEngine engine;
    const auto outcome = finish(engine.load(fileUrl(path)));
    ASSERT_TRUE(outcome.error.isEmpty()) << outcome.error.toStdString();
    EXPECT_EQ(engine.processingState(), ProcessingState::ready);
    EXPECT_GT(engine.audioSessionId(), 0);
    EXPECT_EQ(engine.currentIndex(), 0);
    EXPECT_FALSE(engine.isLive());
    engine.play();
    ASSERT_TRUE(waitForState(engine, ProcessingState::completed));
    ASSERT_TRUE(engine.duration().has_value());
    // Lossy codecs pad the sound to whole frames, so the length is only roughly that of the tone:
    // for 600 ms, anything from 480 to 720 ms passes.
    EXPECT_NEAR(double(engine.duration()->count()), 600.0, 120.0);
}

// A new extension needs only an entry here, as long as Tones can make a file of that kind.
INSTANTIATE_TEST_SUITE_P(Extensions, AudioEngineFormats,
                         ::testing::Values("mp3", "m4a", "aac", "wav", "flac", "ogg", "opus", "wma", "aiff",
                                           "aif"));

// Bad input fails the load with the engine's error, and leaves the engine idle and usable.
TEST(AudioEngine, badSourcesThrowTheEnginesError) {
    const QString dir = Tones::instance().path(QString());
    // Opened for writing and closed at once, which leaves a file of zero bytes. It exists, unlike
    // missing.mp3 below, but holds nothing to decode.
    QFile empty(dir + QStringLiteral("/empty.mp3"));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    QFile text(dir + QStringLiteral("/not-audio.mp3"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    // 50 lines of 36 bytes make 1800 bytes, so this file fails for what it contains and not for
    // being empty.
    text.write(QByteArray("this is a shopping list, not a song\n").repeated(50));
    text.close();

    const QList<QUrl> sources{fileUrl(dir + QStringLiteral("/missing.mp3")), fileUrl(empty.fileName()),
                              fileUrl(text.fileName()),
                              QUrl(QStringLiteral("content://media/external/audio/media/7"))};
    // One engine takes all the bad sources in turn, so each failure must also leave it ready for
    // the next load.
    AudioEngine engine;
    for (const QUrl& url : sources) {
        SCOPED_TRACE(url.toString().toStdString());
        const auto outcome = finish(engine.load(url));
        EXPECT_TRUE(outcome.done);
        EXPECT_FALSE(outcome.error.isEmpty());
        // A real failure must not look like a load that gave way to a newer one, because callers
        // stay silent about the latter.
        EXPECT_FALSE(outcome.interrupted);
        EXPECT_EQ(engine.processingState(), ProcessingState::idle);
    }
    // Still usable afterwards.
    const auto ok = finish(engine.load(fileUrl(Tones::instance().get(QStringLiteral("wav")))));
    EXPECT_TRUE(ok.error.isEmpty()) << ok.error.toStdString();
}

// Completion changes the processing state but not playing(), which still tells that playback is
// wanted. A caller that needs to know whether sound is coming out has to look at both.
TEST(AudioEngine, playsToCompletionAtTheEnd) {
    AudioEngine engine;
    // Connected before the load, otherwise the change to loading would be missed and the list
    // compared at the end would start with ready.
    QSignalSpy states(&engine, &AudioEngine::processingStateChanged);
    ASSERT_TRUE(
        finish(engine.load(fileUrl(Tones::instance().get(QStringLiteral("flac"), 400)))).error.isEmpty());
    engine.play();
    ASSERT_TRUE(waitForState(engine, ProcessingState::completed));
    EXPECT_TRUE(engine.playing());
    EXPECT_EQ(engine.position(), *engine.duration());
    // loading → ready → completed, nothing else in between.
    QList<ProcessingState> seen;
    for (const auto& args : states)
        seen << args.at(0).value<ProcessingState>();
    // The whole list is compared, so a state reported twice or a detour through idle fails the
    // test as well.
    EXPECT_EQ(seen, (QList<ProcessingState>{ProcessingState::loading, ProcessingState::ready,
                                            ProcessingState::completed}));
}

// A start position given to load must hold as soon as the load ends, before any play. The empty
// braces in the call stand for the request headers, which a local file does not need.
TEST(AudioEngine, loadsAtInitialPositionAndSeeks) {
    AudioEngine engine;
    const QString path = Tones::instance().get(QStringLiteral("wav"), 3000);
    ASSERT_TRUE(finish(engine.load(fileUrl(path), {}, 1200ms)).error.isEmpty());
    EXPECT_NEAR(double(engine.position().count()), 1200.0, 30.0);

    // Created after the load, so that only the explicit seek below is counted.
    QSignalSpy seeks(&engine, &AudioEngine::seekCompleted);
    ASSERT_TRUE(finish(engine.seek(2500ms)).error.isEmpty());
    ASSERT_EQ(seeks.count(), 1);
    // The signal carries the requested target, exactly 2500, while the position read from the
    // engine may differ by up to 30 ms.
    EXPECT_EQ(seeks.at(0).at(0).toLongLong(), 2500);
    EXPECT_NEAR(double(engine.position().count()), 2500.0, 30.0);

    // A seek after the end brings a completed source back to ready.
    engine.play();
    // Playback goes on from about 2500 ms of 3000, so the end is only half a second away.
    ASSERT_TRUE(waitForState(engine, ProcessingState::completed));
    ASSERT_TRUE(finish(engine.seek(0ms)).error.isEmpty());
    EXPECT_EQ(engine.processingState(), ProcessingState::ready);
}

// Looping happens inside the engine: the position falls back to the start and a seek to 0 is
// reported, but completed never is. Code that moves on to the next song at completed therefore
// stays quiet while a song loops.
TEST(AudioEngine, loopOneReplaysWithoutCompleting) {
    AudioEngine engine;
    engine.setLoopMode(LoopMode::one);
    ASSERT_TRUE(
        finish(engine.load(fileUrl(Tones::instance().get(QStringLiteral("wav"), 400)))).error.isEmpty());
    QSignalSpy states(&engine, &AudioEngine::processingStateChanged);
    qint64 highest = 0;
    bool wrapped = false;
    // Detects the jump back by comparing with the highest position so far. With a highest of 390,
    // a report of 20 counts as a wrap since 20 + 150 < 390, while a small step back to 385 does
    // not.
    QObject::connect(&engine, &AudioEngine::positionChanged, [&](qint64 ms) {
        if (ms + 150 < highest)
            wrapped = true;
        highest = std::max(highest, ms);
    });
    QSignalSpy seeks(&engine, &AudioEngine::seekCompleted);
    engine.play();
    // Waits for both signs, because the position report and the seek signal need not arrive in the
    // same turn of the event loop.
    ASSERT_TRUE(spinUntil([&] { return wrapped && seeks.count() >= 1; }, 20s));
    EXPECT_EQ(seeks.first().at(0).toLongLong(), 0);
    for (const auto& args : states)
        EXPECT_NE(args.at(0).value<ProcessingState>(), ProcessingState::completed);
}

// A newer load takes the engine over: the older one ends with AudioLoadInterrupted, never as the winner.
TEST(AudioEngine, newerLoadInterruptsOlder) {
    // Declared before the engine and so destroyed after it: the server is still there while the
    // engine lets go of its connection.
    AudioStreamServer server;
    server.route(QStringLiteral("/stall.mp3"), AudioStreamServer::Mode::stall);
    AudioEngine engine;
    // start does not wait as finish does. It hands back an outcome whose done flag is polled
    // later, so this load is still open when the next one begins.
    auto first = audio_test::start(engine.load(QUrl(server.url(QStringLiteral("/stall.mp3")))));
    const QString good = Tones::instance().get(QStringLiteral("ogg"));
    const auto second = finish(engine.load(fileUrl(good)));
    EXPECT_TRUE(second.error.isEmpty()) << second.error.toStdString();
    ASSERT_TRUE(spinUntil([&] { return first->done; }));
    EXPECT_TRUE(first->interrupted);
    EXPECT_EQ(engine.processingState(), ProcessingState::ready);
    EXPECT_EQ(engine.uri(), fileUrl(good));
}

// The headers belong to the single load call. They are checked as the server received them, which
// shows that they went out with the request and were not merely stored.
TEST(AudioEngine, webSourcesCarryTheRequestHeaders) {
    AudioStreamServer server;
    const QByteArray body = test_util::readFile(Tones::instance().get(QStringLiteral("mp3"), 500));
    server.route(QStringLiteral("/song.mp3"), AudioStreamServer::Mode::sized, body);
    AudioEngine engine;
    const auto outcome =
        finish(engine.load(QUrl(server.url(QStringLiteral("/song.mp3"))),
                           {{"User-Agent", "TembroPlayer/1.0 (Windows)"}, {"Accept", "*/*"}}));
    ASSERT_TRUE(outcome.error.isEmpty()) << outcome.error.toStdString();
    EXPECT_EQ(server.lastHeader(QStringLiteral("/song.mp3"), "User-Agent"), "TembroPlayer/1.0 (Windows)");
    EXPECT_EQ(server.lastHeader(QStringLiteral("/song.mp3"), "Accept"), "*/*");
}

TEST(AudioEngine, serverFailuresFailTheLoad) {
    AudioStreamServer server;
    server.route(QStringLiteral("/gone.mp3"), AudioStreamServer::Mode::status, "not here", 404);
    server.route(QStringLiteral("/stall.mp3"), AudioStreamServer::Mode::stall);
    // Answered with status 200, so the load can only fail because the body is not audio, unlike
    // /gone.mp3, which fails by its status.
    server.route(QStringLiteral("/garbage.mp3"), AudioStreamServer::Mode::sized,
                 QByteArray("<html>an error page</html>\n").repeated(40), 200, "text/html");
    AudioEngine engine;
    // The stalled route never delivers a song, so only the load timeout ends that attempt. 1.5
    // seconds keeps the wait short.
    engine.setLoadTimeout(1500ms);
    for (const char* path : {"/gone.mp3", "/stall.mp3", "/garbage.mp3"}) {
        SCOPED_TRACE(path);
        const auto outcome = finish(engine.load(QUrl(server.url(QString::fromLatin1(path)))));
        EXPECT_FALSE(outcome.error.isEmpty());
        EXPECT_EQ(engine.processingState(), ProcessingState::idle);
    }
}

// A stream that breaks off mid-way ends (or fails) without hanging the engine.
TEST(AudioEngine, streamCutMidwayEnds) {
    AudioStreamServer server;
    const QByteArray body = test_util::readFile(Tones::instance().get(QStringLiteral("mp3"), 2000));
    server.route(QStringLiteral("/cut.mp3"), AudioStreamServer::Mode::cutHalfway, body);
    AudioEngine engine;
    ASSERT_TRUE(finish(engine.load(QUrl(server.url(QStringLiteral("/cut.mp3"))))).error.isEmpty());
    // An MP3 read from a local file is not live, so this depends on how the stream is delivered
    // and not on its format.
    EXPECT_TRUE(engine.isLive());
    engine.play();
    // Both states are accepted: completed if the break is taken for the end of the song, idle if
    // it is taken for an error.
    EXPECT_TRUE(spinUntil([&] {
        return engine.processingState() == ProcessingState::completed ||
               engine.processingState() == ProcessingState::idle;
    }));
}

namespace {

/// Renders @p source through a fresh engine into a WAV file and reads it back.
std::optional<test_audio::WavData> render(const QString& source, double speed, double pitch,
                                          qint64* endPosition) {
    // Speed and pitch are part of the name, so the cases do not overwrite each other: speed 0.5
    // with pitch 1 gives render_0.5_1.wav.
    const QString out = Tones::instance().path(QStringLiteral("render_%1_%2.wav").arg(speed).arg(pitch));
    // Replaces the sound output with a chain that writes 16-bit samples to a WAV file. It must be
    // set before the engine is constructed, since the override is taken back right after that and
    // still has its effect.
    AppSettings::instance().setOverride(
        QStringLiteral("audio_sink"),
        QStringLiteral("audioconvert ! audio/x-raw,format=S16LE ! wavenc ! filesink location=\"%1\"")
            .arg(out));
    std::optional<test_audio::WavData> wav;
    {
        AudioEngine engine;
        // Taken back at once, so none of the early returns below can leave later engines writing
        // into this file.
        AppSettings::instance().setOverride(QStringLiteral("audio_sink"), QString());
        engine.setPitch(pitch);
        if (!finish(engine.load(QUrl::fromLocalFile(source))).error.isEmpty())
            return std::nullopt;
        if (!finish(engine.setSpeed(speed)).error.isEmpty())
            return std::nullopt;
        engine.play();
        if (!waitForState(engine, ProcessingState::completed))
            return std::nullopt;
        *endPosition = engine.position().count();
        // The position is read before this line because stop sets it back to 0. The block then
        // destroys the engine, so nothing is still writing when the file is read.
        engine.stop();
    }
    return test_audio::readWav(out);
}

} // namespace

// Speed and pitch measured on what comes out: speed shortens the output and keeps the tone; pitch moves
// the tone and keeps the length; positions stay in media time.
TEST(AudioEngine, speedAndPitchChangeTheRenderedOutput) {
    const QString source = Tones::instance().get(QStringLiteral("wav"), 2000, 440);
    // The expected values follow from the 2 second, 440 Hz source: the length is 2 divided by
    // speed and the tone is 440 times pitch. Speed 0.5 gives 4 seconds at 440 Hz, pitch 1.5 gives
    // 2 seconds at 660 Hz.
    struct Case {
        double speed, pitch, expectedSeconds, expectedHz;
    };
    for (const Case c : {Case{1.0, 1.0, 2.0, 440.0}, Case{2.0, 1.0, 1.0, 440.0}, Case{0.5, 1.0, 4.0, 440.0},
                         Case{1.0, 1.5, 2.0, 660.0}}) {
        SCOPED_TRACE(QStringLiteral("speed %1 pitch %2").arg(c.speed).arg(c.pitch).toStdString());
        qint64 end = 0;
        const auto wav = render(source, c.speed, c.pitch, &end);
        ASSERT_TRUE(wav.has_value());
        const double seconds = double(wav->frames()) / wav->sampleRate;
        // The margins grow with the value: 6 % is 0.06 s for the 1 second case and 0.24 s for the
        // 4 second one. The 3 % on the tone is about 13 Hz at 440, far from the step to 660.
        EXPECT_NEAR(seconds, c.expectedSeconds, c.expectedSeconds * 0.06);
        EXPECT_NEAR(wav->frequency(), c.expectedHz, c.expectedHz * 0.03);
        // At speed 2 the output lasts 1 second, yet the end position is still 2000, because
        // positions count the source's time.
        EXPECT_NEAR(double(end), 2000.0, 30.0);
    }
}

TEST(AudioEngine, volumeScalesTheOutput) {
    const QString source = Tones::instance().get(QStringLiteral("wav"), 500, 440);
    const QString out = Tones::instance().path(QStringLiteral("render_volume.wav"));
    AppSettings::instance().setOverride(
        QStringLiteral("audio_sink"),
        QStringLiteral("audioconvert ! audio/x-raw,format=S16LE ! wavenc ! filesink location=\"%1\"")
            .arg(out));
    {
        AudioEngine engine;
        AppSettings::instance().setOverride(QStringLiteral("audio_sink"), QString());
        // Set before the load, so that the very first samples are scaled too. The test measures
        // the peak of the whole file, and one unscaled stretch would raise it to 0.5.
        engine.setVolume(0.25);
        ASSERT_TRUE(finish(engine.load(QUrl::fromLocalFile(source))).error.isEmpty());
        engine.play();
        ASSERT_TRUE(waitForState(engine, ProcessingState::completed));
        engine.stop();
    }
    const auto wav = test_audio::readWav(out);
    ASSERT_TRUE(wav.has_value());
    // 0.5 for the tone times 0.25 for the volume gives 0.125.
    EXPECT_NEAR(wav->peak(), 0.125, 0.02); // the tone is made at half scale
}

// Nothing is loaded here, so the effect elements must exist from construction on and can be set up
// before the first song.
TEST(AudioEngine, effectElementsAreReachableByName) {
    AudioEngine engine;
    for (const char* name :
         {"scaletempo", "pitch", "spectrum", "equalizer", "panorama", "boost", "volume", "sink"})
        EXPECT_NE(engine.element(name), nullptr) << name;
    GstElement* eq = engine.element("equalizer");
    guint bands = 0;
    // g_object_get writes through the pointer with the property's own type and reads its arguments
    // up to the closing nullptr, so both the guint and the nullptr are required.
    g_object_get(eq, "num-bands", &bands, nullptr);
    EXPECT_EQ(bands, 5u);
}

TEST(AudioEngine, stopGoesIdleAndPauseKeepsPosition) {
    AudioEngine engine;
    ASSERT_TRUE(finish(engine.load(QUrl::fromLocalFile(Tones::instance().get(QStringLiteral("wav"), 3000)),
                                   {}, 1000ms))
                    .error.isEmpty());
    engine.play();
    // The load starts at 1000 ms, so passing 1100 proves that playback really moved.
    ASSERT_TRUE(spinUntil([&] { return engine.position() > 1100ms; }));
    engine.pause();
    const auto held = engine.position();
    EXPECT_FALSE(engine.playing());
    // Pausing changes only playing(); the source stays loaded and ready. stop, further down, gives
    // the source up, which shows as idle and a position of 0.
    EXPECT_EQ(engine.processingState(), ProcessingState::ready);
    EXPECT_NEAR(double(engine.position().count()), double(held.count()), 30.0);
    engine.stop();
    EXPECT_EQ(engine.processingState(), ProcessingState::idle);
    EXPECT_EQ(engine.position(), 0ms);
}

// A live stream cannot seek: pausing drops it and resuming joins it again with a fresh request.
TEST(AudioEngine, resumingALiveStreamReloadsIt) {
    AudioStreamServer server;
    server.route(QStringLiteral("/live"), AudioStreamServer::Mode::chunked,
                 test_util::readFile(Tones::instance().get(QStringLiteral("mp3"), 3000)));
    AudioEngine engine;
    ASSERT_TRUE(finish(engine.load(QUrl(server.url(QStringLiteral("/live"))))).error.isEmpty());
    EXPECT_TRUE(engine.isLive());
    // A chunked answer does not announce its total size, so there is no length to report.
    EXPECT_FALSE(engine.duration().has_value());
    engine.play();
    ASSERT_TRUE(spinUntil([&] { return engine.position() > 200ms; }));
    engine.pause();
    // Still one request: pausing does not contact the server again, only the later play does.
    EXPECT_EQ(server.hits(QStringLiteral("/live")), 1);
    EXPECT_TRUE(finish(engine.seek(0ms)).error.isEmpty()); // ignored, not an error
    engine.play();
    ASSERT_TRUE(spinUntil([&] { return engine.processingState() == ProcessingState::ready; }));
    EXPECT_EQ(server.hits(QStringLiteral("/live")), 2);
    EXPECT_TRUE(engine.playing());
}

// A source whose open hangs (a file on a hung network mount) holds up only the engine's own worker:
// the event loop goes on, a newer load waits behind the open and wins once it returns, and the late
// failure of the given-up source reaches nobody.
TEST(AudioEngine, aHungOpenStopsNeitherTheEventLoopNorANewerLoad) {
    test_util::HangingOpen hang;
    const QString song = Tones::instance().get(QStringLiteral("wav"), 8000);
    AudioEngine engine;
    // Far longer than the test runs, so the hung load cannot end by timing out and its end must
    // come from the newer load.
    engine.setLoadTimeout(60s);
    QSignalSpy errors(&engine, &AudioEngine::errorOccurred);
    const auto hung = audio_test::start(engine.load(test_util::HangingOpen::url(QStringLiteral("a.mp3"))));
    // Continues only when the open is really being held. Before that, the newer load could replace
    // a source that was never opened.
    ASSERT_TRUE(spinUntil([&] { return hang.holding(); }));
    bool ticked = false;
    // A zero timer fires only when the event loop gets its turn. If the hang is still held
    // afterwards, the loop ran during the open and not after it.
    QTimer::singleShot(0, &engine, [&] { ticked = true; });
    ASSERT_TRUE(spinUntil([&] { return ticked; }));
    EXPECT_TRUE(hang.holding()) << "the event loop ran only after the open had given up";

    const auto newer = audio_test::start(engine.load(fileUrl(song)));
    // Asked while nothing is ready to play. The wish must survive until the newer load succeeds,
    // which the check of playing() near the end confirms.
    engine.play();
    ASSERT_TRUE(spinUntil([&] { return hung->done; }));
    EXPECT_TRUE(hung->interrupted);
    // The older caller gets its answer while the worker is still stuck, but the newer load cannot
    // finish before the open returns.
    EXPECT_FALSE(newer->done);
    EXPECT_EQ(engine.processingState(), ProcessingState::loading);

    hang.release();
    ASSERT_TRUE(spinUntil([&] { return newer->done; }));
    EXPECT_TRUE(newer->error.isEmpty()) << newer->error.toStdString();
    EXPECT_EQ(engine.uri(), fileUrl(song));
    ASSERT_TRUE(spinUntil([&] { return engine.position() >= 300ms; }));
    EXPECT_TRUE(engine.playing());
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_EQ(hang.opens(), 1);
}

// What is asked while an open hangs applies after it, in order: a load given up for a stop is never
// opened once the open returns, and the engine stays stopped. An engine closed meanwhile does not
// wait for the open.
TEST(AudioEngine, requestsDuringAHungOpenApplyAfterItAndClosingDoesNotWait) {
    const QString song = Tones::instance().get(QStringLiteral("wav"), 8000);
    // Held by pointer, so that the test can destroy the engine at a chosen moment, while an open
    // is still hanging.
    auto engine = std::make_unique<AudioEngine>();
    QStringList opened;
    // source-setup is emitted when a source element has been made for an address, so the list
    // shows which addresses the worker went on to. The callback has to be a plain function, hence
    // the lambda without captures and the list passed as user data.
    g_signal_connect(engine->pipeline(), "source-setup",
                     G_CALLBACK(+[](GstElement*, GstElement* source, QStringList* list) {
                         // The returned string belongs to the caller and is freed below, after it
                         // has been copied into the list.
                         gchar* uri = gst_uri_handler_get_uri(GST_URI_HANDLER(source));
                         list->append(
                             QString::fromUtf8(uri)); // on the worker, read once it holds the next open
                         g_free(uri);
                     }),
                     &opened);
    {
        test_util::HangingOpen hang;
        audio_test::start(engine->load(test_util::HangingOpen::url(QStringLiteral("a.mp3"))));
        ASSERT_TRUE(spinUntil([&] { return hang.holding(); }));
        const auto given = audio_test::start(engine->load(fileUrl(song)));
        engine->play();
        // Comes after play and must have the last word: the waiting load ends as interrupted, and
        // no playback may start once the worker is free.
        engine->stop();
        ASSERT_TRUE(spinUntil([&] { return given->done; }));
        EXPECT_TRUE(given->interrupted);
        EXPECT_EQ(engine->processingState(), ProcessingState::idle);
    }
    // A second held open shows the worker has done everything asked before it.
    test_util::HangingOpen hang;
    audio_test::start(engine->load(test_util::HangingOpen::url(QStringLiteral("b.mp3"))));
    ASSERT_TRUE(spinUntil([&] { return hang.opens() == 1 && hang.holding(); }));
    // The song's address is absent between the two hanging ones, which proves that the worker
    // skipped the load that was given up.
    EXPECT_EQ(opened,
              (QStringList{QStringLiteral("tembrohang:///a.mp3"), QStringLiteral("tembrohang:///b.mp3")}));
    EXPECT_FALSE(engine->playing());

    // Destroys the engine with the worker still inside the open. The hang must still be held when
    // this returns, or closing would have blocked.
    engine.reset();
    EXPECT_TRUE(hang.holding()) << "closing the engine waited for the open";
}
