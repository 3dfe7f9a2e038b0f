// SPDX-License-Identifier: GPL-3.0-or-later
// Consecutive local songs measured on what the engine renders: the second follows the first without a
// sample of silence, and everything that follows the current song moves on with it.
#include "audio/audio_engine.h"
#include "audio_test_helpers.h"
#include "platform/app_settings.h"
#include "rendered_audio.h"
#include "services/audio_handler.h"
#include "services/history_service.h"
#include "services/player_service.h"
#include "support/fresh_state.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <numbers>

using namespace std::chrono_literals;
using audio_test::finish;
using audio_test::Tones;
using test_util::run;
using test_util::spinUntil;

namespace {

constexpr qint64 kFramesA = 44100;      // 1 s
constexpr qint64 kFramesB = 30870 + 17; // 0.7 s and a few frames: no boundary on a block edge

/// One continuous sine, cut in two at kFramesA: any inserted or lost sample shows as a mismatch.
double sine(qint64 frame) {
    return 0.5 * std::sin(2 * std::numbers::pi * 1000.0 * double(frame) / rendered_audio::kRate);
}

/// The two halves of the sine as FLAC files.
std::pair<QString, QString> halves() {
    const QString a = Tones::instance().path(QStringLiteral("half_a.flac"));
    const QString b = Tones::instance().path(QStringLiteral("half_b.flac"));
    if (!QFile::exists(a)) {
        const QString wa =
            rendered_audio::writeWav(Tones::instance().path(QStringLiteral("half_a.wav")), kFramesA, sine);
        const QString wb = rendered_audio::writeWav(Tones::instance().path(QStringLiteral("half_b.wav")),
                                                    kFramesB, [](qint64 i) { return sine(i + kFramesA); });
        rendered_audio::toFlac(wa, a);
        rendered_audio::toFlac(wb, b);
    }
    return {a, b};
}

Song songOf(int64_t id, const QString& path) {
    return Song{.id = id,
                .title = QStringLiteral("Half %1").arg(id),
                .artist = QStringLiteral("Artist"),
                .album = QStringLiteral("Album"),
                .data = path,
                .uri = path};
}

class GaplessAudio : public ::testing::Test {
protected:
    void SetUp() override { test_util::freshState(); }
};

} // namespace

// Rendered to a WAV file: exactly the frames of both files, the second's first sample right after the
// first's last, within the 16-bit output's dither.
TEST_F(GaplessAudio, twoFlacFilesRenderBackToBackWithoutInsertedSilence) {
    const auto [a, b] = halves();
    const QString out = Tones::instance().path(QStringLiteral("gapless.wav"));
    AppSettings::instance().setOverride(QStringLiteral("audio_sink"), rendered_audio::wavSink(out));
    {
        AudioEngine engine;
        AppSettings::instance().setOverride(QStringLiteral("audio_sink"), QString());
        QSignalSpy advanced(&engine, &AudioEngine::advancedToNext);
        QSignalSpy durations(&engine, &AudioEngine::durationChanged);
        ASSERT_TRUE(finish(engine.load(QUrl::fromLocalFile(a))).error.isEmpty());
        engine.setNextUri(QUrl::fromLocalFile(b));
        engine.play();
        ASSERT_TRUE(spinUntil([&] { return engine.processingState() == ProcessingState::completed; }, 30s));
        ASSERT_EQ(advanced.count(), 1);
        EXPECT_EQ(advanced.first().first().toUrl(), QUrl::fromLocalFile(b));
        EXPECT_EQ(engine.uri(), QUrl::fromLocalFile(b));
        // The length is the second file's own once it plays.
        ASSERT_TRUE(engine.duration().has_value());
        EXPECT_NEAR(double(engine.duration()->count()), kFramesB * 1000.0 / rendered_audio::kRate, 2.0);
        EXPECT_TRUE(engine.nextUri().isEmpty()); // taken once
        engine.stop();
    }
    const auto wav = test_audio::readWav(out);
    ASSERT_TRUE(wav.has_value());
    EXPECT_EQ(wav->frames(), kFramesA + kFramesB);
    std::vector<float> left;
    for (qint64 i = 0; i < wav->frames(); ++i)
        left.push_back(float(rendered_audio::sampleAt(*wav, i)));
    EXPECT_EQ(rendered_audio::firstMismatch(left, sine, kFramesA + kFramesB, 4.0 / 32768), -1);
}

// Through the queue: the engine is given the next song ahead, and when it plays, the handler, the
// player service, the media session and the history follow it; the sound has no gap.
TEST_F(GaplessAudio, theQueueFeedsTheNextSongAndTheStateFollowsTheSwitch) {
    const auto [a, b] = halves();
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    auto* handler = new KorvaneAudioHandler();
    run(PlayerService::instance().attachHandler(handler));
    rendered_audio::Capture capture(handler->player().element("sink"));
    QSignalSpy recorded(handler, &KorvaneAudioHandler::playRecorded);
    QSignalSpy songChanged(&PlayerService::instance(), &PlayerService::currentSongChanged);
    const QList<Song> songs{songOf(1, a), songOf(2, b)};

    ASSERT_TRUE(finish(handler->setQueue(songs, 0)).error.isEmpty());
    EXPECT_EQ(handler->upcomingIndex(), 1);
    EXPECT_EQ(handler->player().nextUri(), QUrl::fromLocalFile(b));
    QSignalSpy advanced(&handler->player(), &AudioEngine::advancedToNext);
    ASSERT_TRUE(finish(handler->play()).error.isEmpty());
    ASSERT_TRUE(spinUntil([&] { return handler->currentIndex() == 1; }, 30s));
    EXPECT_EQ(advanced.count(), 1);
    // Just after the switch: the second song's position, length and media item.
    EXPECT_LT(handler->player().position(), 700ms);
    ASSERT_TRUE(handler->mediaItem().has_value());
    EXPECT_EQ(handler->mediaItem()->id, QStringLiteral("2"));
    ASSERT_TRUE(handler->mediaItem()->duration.has_value());
    EXPECT_NEAR(double(handler->mediaItem()->duration->count()), 700.0, 5.0);
    ASSERT_TRUE(PlayerService::instance().currentSong().has_value());
    EXPECT_EQ(PlayerService::instance().currentSong()->id, 2);
    EXPECT_GE(songChanged.count(), 1);
    EXPECT_EQ(handler->playbackState().queueIndex, 1);
    EXPECT_FALSE(handler->upcomingIndex().has_value()); // the last song: nothing follows
    EXPECT_TRUE(handler->player().nextUri().isEmpty());

    ASSERT_TRUE(spinUntil([&] { return capture.ended(); }, 30s));
    EXPECT_EQ(rendered_audio::firstMismatch(capture.samples(), sine, kFramesA + kFramesB, 1e-4), -1);
    EXPECT_GE(qint64(capture.samples().size()), kFramesA + kFramesB);

    ASSERT_EQ(recorded.count(), 2);
    EXPECT_EQ(recorded[1].first().value<Song>().id, 2);
    const QList<Song> recent = run(HistoryService::instance().getRecentlyPlayed(songs));
    ASSERT_EQ(recent.size(), 2);
    EXPECT_EQ(recent.first().id, 2);
    // The end of the queue: the handler rests at the start of the last song, as without the handover.
    ASSERT_TRUE(spinUntil([&] { return !handler->player().playing(); }, 30s));
    EXPECT_EQ(handler->currentIndex(), 1);
}

// An edit of the queue re-decides the song given to the engine ahead, so a gapless start never
// plays the song that followed before the edit.
TEST_F(GaplessAudio, theSongQueuedAheadFollowsEditsOfTheQueue) {
    const auto [a, b] = halves();
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    auto* handler = new KorvaneAudioHandler();
    run(PlayerService::instance().attachHandler(handler));
    const QList<Song> songs{songOf(1, a), songOf(2, b), songOf(3, a)};
    ASSERT_TRUE(finish(handler->setQueue(songs, 0)).error.isEmpty());
    ASSERT_EQ(handler->player().nextUri(), QUrl::fromLocalFile(b));

    ASSERT_TRUE(handler->moveUpcoming(1, 0)); // the third song now plays next
    EXPECT_EQ(handler->upcomingIndex(), handler->upcomingIndices().value(0));
    EXPECT_EQ(handler->player().nextUri(), QUrl::fromLocalFile(a));
    ASSERT_TRUE(handler->removeUpcoming(0));
    EXPECT_EQ(handler->player().nextUri(), QUrl::fromLocalFile(b));
    handler->clearUpcoming();
    EXPECT_TRUE(handler->player().nextUri().isEmpty());
}

// With the pitch shifter in the flow, the boundary neither resets it nor falls silent: the shifted
// tone runs on across it without a jump.
TEST_F(GaplessAudio, theShiftedSoundRunsOnAcrossTheBoundary) {
    const auto [a, b] = halves();
    AudioEngine engine;
    rendered_audio::Capture capture(engine.element("sink"));
    engine.setPitch(1.25);
    ASSERT_TRUE(finish(engine.load(QUrl::fromLocalFile(a))).error.isEmpty());
    engine.setNextUri(QUrl::fromLocalFile(b));
    engine.play();
    ASSERT_TRUE(spinUntil([&] { return capture.ended(); }, 30s));
    const std::vector<float> s = capture.samples();
    ASSERT_GT(qint64(s.size()), kFramesA + kFramesB / 2);
    // Around the boundary (the shifter's backlog delays it by less than 200 ms).
    const size_t from = size_t(kFramesA - rendered_audio::kRate / 5),
                 to = size_t(kFramesA + rendered_audio::kRate / 2);
    int run = 0, longest = 0;
    double step = 0;
    for (size_t i = from; i < to && i < s.size(); ++i) {
        run = std::abs(s[i]) < 2e-3f ? run + 1 : 0;
        longest = std::max(longest, run);
        step = std::max(step, double(std::abs(s[i] - s[i - 1])));
    }
    EXPECT_LT(longest, 8);
    // A 1.25 kHz tone of amplitude 0.5 moves at most 0.09 from one sample to the next.
    EXPECT_LT(step, 0.15);
}
