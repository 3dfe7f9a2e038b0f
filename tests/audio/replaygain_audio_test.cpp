// SPDX-License-Identifier: GPL-3.0-or-later
// ReplayGain measured on what the engine renders: the tagged gain (track or album, plus the pre-amp)
// changes the level by as many decibels, and the handler picks album gain while an album plays in order.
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

#include <cmath>
#include <numbers>

using namespace std::chrono_literals;
using audio_test::finish;
using audio_test::Tones;
using test_util::run;
using test_util::spinUntil;

namespace {

double tone(qint64 frame) {
    return 0.5 * std::sin(2 * std::numbers::pi * 440.0 * double(frame) / rendered_audio::kRate);
}

/// A half-scale tone tagged with a track gain of -6 dB and an album gain of -3 dB.
QString taggedFlac() {
    const QString flac = Tones::instance().path(QStringLiteral("rg_tagged.flac"));
    if (!QFile::exists(flac)) {
        const QString wav = rendered_audio::writeWav(Tones::instance().path(QStringLiteral("rg.wav")),
                                                     rendered_audio::kRate, tone);
        rendered_audio::toFlac(wav, flac,
                               QStringLiteral("replaygain-track-gain=-6.0,replaygain-track-peak=0.5,"
                                              "replaygain-album-gain=-3.0,replaygain-album-peak=0.5"));
    }
    return flac;
}

/// RMS of the first channel of @p source rendered through an engine with @p mode and @p preamp.
double renderedRms(const QString& source, ReplayGainMode mode, double preamp) {
    const QString out = Tones::instance().path(QStringLiteral("rg_out.wav"));
    AppSettings::instance().setOverride(QStringLiteral("audio_sink"), rendered_audio::wavSink(out));
    {
        AudioEngine engine;
        AppSettings::instance().setOverride(QStringLiteral("audio_sink"), QString());
        engine.setReplayGain(mode, preamp, true);
        if (!finish(engine.load(QUrl::fromLocalFile(source))).error.isEmpty())
            return -1;
        engine.play();
        if (!spinUntil([&] { return engine.processingState() == ProcessingState::completed; }, 30s))
            return -1;
        engine.stop();
    }
    const auto wav = test_audio::readWav(out);
    if (!wav || wav->frames() == 0)
        return -1;
    double sum = 0;
    // The first 50 ms may still fade in from the plain level; the rest is measured.
    const qint64 from = rendered_audio::kRate / 20;
    for (qint64 i = from; i < wav->frames(); ++i)
        sum += rendered_audio::sampleAt(*wav, i) * rendered_audio::sampleAt(*wav, i);
    return std::sqrt(sum / double(wav->frames() - from));
}

double db(double ratio) {
    return 20 * std::log10(ratio);
}

class ReplayGainAudio : public ::testing::Test {
protected:
    void SetUp() override { test_util::freshState(); }
};

} // namespace

TEST_F(ReplayGainAudio, theTaggedGainPlusThePreampChangesTheRenderedLevel) {
    const QString flac = taggedFlac();
    const double plain = renderedRms(flac, ReplayGainMode::off, 0.0);
    ASSERT_GT(plain, 0.3); // half scale: about 0.354
    struct Case {
        ReplayGainMode mode;
        double preamp;
        double expectedDb;
    };
    for (const Case c : {Case{ReplayGainMode::track, 0.0, -6.0}, Case{ReplayGainMode::album, 0.0, -3.0},
                         Case{ReplayGainMode::track, 2.0, -4.0}, Case{ReplayGainMode::off, 6.0, 0.0}}) {
        SCOPED_TRACE(QStringLiteral("mode %1 preamp %2").arg(int(c.mode)).arg(c.preamp).toStdString());
        const double level = renderedRms(flac, c.mode, c.preamp);
        ASSERT_GT(level, 0.0);
        EXPECT_NEAR(db(level / plain), c.expectedDb, 0.25);
    }
    // An untagged file keeps its level.
    const QString untagged = Tones::instance().get(QStringLiteral("wav"), 1000, 440);
    const double untaggedPlain = renderedRms(untagged, ReplayGainMode::off, 0.0);
    EXPECT_NEAR(db(renderedRms(untagged, ReplayGainMode::track, 0.0) / untaggedPlain), 0.0, 0.1);
}

// The stored choice reaches the engine through the settings group; automatic is album gain while the
// queue plays an album in order, and track gain under shuffle or for a song among other albums.
TEST_F(ReplayGainAudio, theSettingsChooseTheModeAndAutomaticFollowsTheQueue) {
    const QString flac = taggedFlac();
    auto* handler = new KorvaneAudioHandler();
    run(PlayerService::instance().attachHandler(handler));
    auto song = [&](int64_t id, const QString& album) {
        return Song{.id = id,
                    .title = QStringLiteral("S%1").arg(id),
                    .artist = QStringLiteral("A"),
                    .album = album,
                    .data = flac,
                    .uri = flac};
    };
    const QList<Song> album{song(1, QStringLiteral("One")), song(2, QStringLiteral("One")),
                            song(3, QStringLiteral("One"))};
    const QList<Song> mixed{song(4, QStringLiteral("One")), song(5, QStringLiteral("Two")),
                            song(6, QStringLiteral("Three"))};
    EXPECT_EQ(handler->player().replayGainMode(), ReplayGainMode::off); // off until chosen

    PlaybackSettingsState settings;
    ASSERT_TRUE(finish(handler->setQueue(album, 1)).error.isEmpty());
    struct Case {
        int choice;
        bool shuffle;
        const QList<Song>* queue;
        ReplayGainMode expected;
    };
    for (const Case c :
         {Case{1, false, &album, ReplayGainMode::track}, Case{2, false, &mixed, ReplayGainMode::album},
          Case{3, false, &album, ReplayGainMode::album}, Case{3, true, &album, ReplayGainMode::track},
          Case{3, false, &mixed, ReplayGainMode::track}, Case{0, false, &album, ReplayGainMode::off}}) {
        SCOPED_TRACE(c.choice);
        run(handler->setShuffleEnabled(c.shuffle));
        ASSERT_TRUE(finish(handler->setQueue(*c.queue, 1)).error.isEmpty());
        settings.setReplayGainMode(c.choice);
        EXPECT_EQ(handler->player().replayGainMode(), c.expected);
    }
    settings.setReplayGainPreamp(3.26);
    EXPECT_DOUBLE_EQ(settings.replayGainPreamp(), 3.5); // half-decibel steps
    settings.setReplayGainLimiter(false);
    PreferencesStore& prefs = Platform::instance().preferences();
    EXPECT_EQ(prefs.getInt(pref_keys::replayGainMode), 0);
    EXPECT_EQ(prefs.getDouble(pref_keys::replayGainPreamp), 3.5);
    EXPECT_EQ(prefs.getBool(pref_keys::replayGainLimiter), false);
    // A new page reads what was stored.
    PlaybackSettingsState again;
    EXPECT_EQ(again.replayGainPreamp(), 3.5);
    EXPECT_FALSE(again.replayGainLimiter());
}
