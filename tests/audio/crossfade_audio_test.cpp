// SPDX-License-Identifier: GPL-3.0-or-later
// The crossfade measured on what the engine renders: the songs overlap by the chosen length, one level
// falls as the other rises, and the next song then goes on from where the overlap left it.
#include "audio/audio_engine.h"
#include "audio_test_helpers.h"
#include "platform/app_settings.h"
#include "platform/platform.h"
#include "platform/preference_keys.h"
#include "rendered_audio.h"
#include "screens/playback_settings_state.h"
#include "services/audio_handler.h"
#include "services/player_service.h"
#include "support/fresh_state.h"

#include <gtest/gtest.h>

#include <numbers>

using namespace std::chrono_literals;
using audio_test::finish;
using audio_test::Tones;
using test_util::run;
using test_util::spinUntil;

namespace {

constexpr qint64 kRate = rendered_audio::kRate;
constexpr qint64 kFramesA = 3 * kRate;
constexpr qint64 kFramesB = 2 * kRate;
constexpr qint64 kFade = kRate; // 1 s

double first(qint64 i) {
    return 0.4 * std::sin(2 * std::numbers::pi * 440.0 * double(i) / kRate);
}
double second(qint64 i) {
    return 0.4 * std::sin(2 * std::numbers::pi * 660.0 * double(i) / kRate);
}

std::pair<QString, QString> songs() {
    const QString a = Tones::instance().path(QStringLiteral("xf_a.flac"));
    const QString b = Tones::instance().path(QStringLiteral("xf_b.flac"));
    if (!QFile::exists(a)) {
        rendered_audio::toFlac(
            rendered_audio::writeWav(Tones::instance().path(QStringLiteral("xf_a.wav")), kFramesA, first), a);
        rendered_audio::toFlac(
            rendered_audio::writeWav(Tones::instance().path(QStringLiteral("xf_b.wav")), kFramesB, second),
            b);
    }
    return {a, b};
}

/// Power at @p hz over frames [from, to) of @p s (Goertzel).
double powerAt(const std::vector<float>& s, qint64 from, qint64 to, double hz) {
    const double k = 2 * std::cos(2 * std::numbers::pi * hz / kRate);
    double s1 = 0, s2 = 0;
    for (qint64 i = from; i < to; ++i) {
        const double v = s[size_t(i)] + k * s1 - s2;
        s2 = s1;
        s1 = v;
    }
    return (s1 * s1 + s2 * s2 - k * s1 * s2) / double(to - from);
}

class CrossfadeAudio : public ::testing::Test {
protected:
    void SetUp() override { test_util::freshState(); }
};

} // namespace

TEST_F(CrossfadeAudio, theSongsOverlapByTheCrossfadeAndTheNextGoesOnFromThere) {
    const auto [a, b] = songs();
    const QString out = Tones::instance().path(QStringLiteral("crossfade.wav"));
    AppSettings::instance().setOverride(QStringLiteral("audio_sink"), rendered_audio::wavSink(out));
    {
        AudioEngine engine;
        AppSettings::instance().setOverride(QStringLiteral("audio_sink"), QString());
        ASSERT_TRUE(finish(engine.load(QUrl::fromLocalFile(a))).error.isEmpty());
        engine.setCrossfade(1000ms);
        engine.setNextUri(QUrl::fromLocalFile(b));
        // The file sink renders faster than real time: wait for the next song's start to be decoded.
        ASSERT_TRUE(spinUntil([&] { return engine.crossfadePrepared(); }, 10s));
        engine.play();
        ASSERT_TRUE(spinUntil([&] { return engine.processingState() == ProcessingState::completed; }, 30s));
        EXPECT_EQ(engine.uri(), QUrl::fromLocalFile(b));
        EXPECT_EQ(engine.lastCrossfadeFrames(), kFade);
        EXPECT_NEAR(double(engine.position().count()), 2000.0, 30.0); // the next song's own length
        engine.stop();
    }
    const auto wav = test_audio::readWav(out);
    ASSERT_TRUE(wav.has_value());
    std::vector<float> s;
    for (qint64 i = 0; i < wav->frames(); ++i)
        s.push_back(float(rendered_audio::sampleAt(*wav, i)));
    // One second shorter than both songs: they overlapped by the crossfade.
    ASSERT_NEAR(double(s.size()), double(kFramesA + kFramesB - kFade), 4.0);
    const double tolerance = 4.0 / 32768;
    // Before the fade: the first song alone.
    EXPECT_EQ(rendered_audio::firstMismatch(s, first, kFramesA - kFade, tolerance), -1);
    // During it: the first falls while the second rises.
    const qint64 fadeAt = kFramesA - kFade, q = kFade / 4;
    const double firstEarly = powerAt(s, fadeAt, fadeAt + q, 440),
                 firstLate = powerAt(s, fadeAt + 3 * q, fadeAt + kFade, 440);
    const double secondEarly = powerAt(s, fadeAt, fadeAt + q, 660),
                 secondLate = powerAt(s, fadeAt + 3 * q, fadeAt + kFade, 660);
    EXPECT_GT(firstEarly, 5 * firstLate);
    EXPECT_GT(secondLate, 5 * secondEarly);
    EXPECT_GT(secondEarly, 0.0);
    EXPECT_GT(firstLate, 0.0);
    // After it: the second song, from one second in, sample for sample.
    std::vector<float> rest(s.begin() + kFramesA, s.end());
    EXPECT_EQ(rendered_audio::firstMismatch(
                  rest, [](qint64 i) { return second(i + kFade); }, kFramesB - kFade, tolerance),
              -1);
    double step = 0;
    for (size_t i = 1; i < s.size(); ++i)
        step = std::max(step, double(std::abs(s[i] - s[i - 1])));
    EXPECT_LT(step, 0.4 * 2 * std::numbers::pi * 660.0 / kRate * 1.5); // no click anywhere
}

// The setting reaches the engine through the settings group; off by default.
TEST_F(CrossfadeAudio, theSettingTurnsItOnForTheQueue) {
    const auto [a, b] = songs();
    auto* handler = new KorvaneAudioHandler();
    run(PlayerService::instance().attachHandler(handler));
    PlaybackSettingsState settings;
    EXPECT_EQ(settings.crossfadeSeconds(), 0);
    const QList<Song> queue{Song{.id = 1, .title = QStringLiteral("A"), .data = a, .uri = a},
                            Song{.id = 2, .title = QStringLiteral("B"), .data = b, .uri = b}};
    ASSERT_TRUE(finish(handler->setQueue(queue, 0)).error.isEmpty());
    EXPECT_EQ(handler->player().crossfade(), 0ms);
    settings.setCrossfadeSeconds(4);
    EXPECT_EQ(handler->player().crossfade(), 4000ms);
    EXPECT_EQ(Platform::instance().preferences().getInt(pref_keys::crossfadeSeconds), 4);
    EXPECT_TRUE(spinUntil([&] { return handler->player().crossfadePrepared(); }, 10s));
    settings.setCrossfadeSeconds(12);
    EXPECT_EQ(settings.crossfadeSeconds(), 10);
}
