// SPDX-License-Identifier: GPL-3.0-or-later
// Loudness measured for songs without ReplayGain tags: a tone at a known level gets the gain EBU R128
// gives it, once (kept with the tag cache), measured again when the file changes, never while the
// choice is off; the player applies it where the file has no gain of its own, and the rendered level
// follows.
#include "audio/audio_engine.h"
#include "audio_test_helpers.h"
#include "platform/app_settings.h"
#include "platform/platform.h"
#include "platform/preference_keys.h"
#include "rendered_audio.h"
#include "screens/playback_settings_state.h"
#include "services/audio_handler.h"
#include "services/loudness_service.h"
#include "services/player_service.h"
#include "services/tag_cache.h"
#include "support/fresh_state.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cmath>
#include <numbers>

using namespace std::chrono_literals;
using audio_test::finish;
using audio_test::Tones;
using test_util::run;
using test_util::spinUntil;

namespace {

/// A three-second 997 Hz stereo tone with @p amplitude (0.1 = -20 dBFS), as FLAC without tags, at
/// @p name. Its integrated loudness is 20·log10(amplitude) LUFS (K-weighting is flat near 1 kHz).
QString toneFlac(const QString& name, double amplitude, const QString& tags = QString()) {
    const QString wav = rendered_audio::writeWav(
        Tones::instance().path(name + QStringLiteral(".wav")), 3 * rendered_audio::kRate, [=](qint64 i) {
            return amplitude * std::sin(2 * std::numbers::pi * 997.0 * double(i) / rendered_audio::kRate);
        });
    return rendered_audio::toFlac(wav, Tones::instance().path(name + QStringLiteral(".flac")), tags);
}

double expectedGain(double amplitude) {
    return loudness::kReferenceLufs - 20 * std::log10(amplitude);
}

/// Waits for the worker to finish what it was given.
bool settled() {
    return spinUntil([] { return !LoudnessService::instance().busy(); }, 60s);
}

double rms(const QString& wavPath) {
    const auto wav = test_audio::readWav(wavPath);
    if (!wav || wav->frames() == 0)
        return -1;
    double sum = 0;
    const qint64 from = rendered_audio::kRate / 10; // past any fade-in
    for (qint64 i = from; i < wav->frames(); ++i)
        sum += rendered_audio::sampleAt(*wav, i) * rendered_audio::sampleAt(*wav, i);
    return std::sqrt(sum / double(wav->frames() - from));
}

/// RMS of @p source rendered with track gain on and @p untaggedGain for files without tags.
double renderedRms(const QString& source, double untaggedGain) {
    const QString out = Tones::instance().path(QStringLiteral("ln_out.wav"));
    AppSettings::instance().setOverride(QStringLiteral("audio_sink"), rendered_audio::wavSink(out));
    {
        AudioEngine engine;
        AppSettings::instance().setOverride(QStringLiteral("audio_sink"), QString());
        engine.setReplayGain(ReplayGainMode::track, 0.0, true);
        engine.setUntaggedGain(untaggedGain);
        if (!finish(engine.load(QUrl::fromLocalFile(source))).error.isEmpty())
            return -1;
        engine.play();
        if (!spinUntil([&] { return engine.processingState() == ProcessingState::completed; }, 30s))
            return -1;
        engine.stop();
    }
    return rms(out);
}

class LoudnessAudio : public ::testing::Test {
protected:
    void SetUp() override { test_util::freshState(); }
};

} // namespace

TEST_F(LoudnessAudio, anUntaggedFileIsMeasuredOnceKeptAndMeasuredAgainWhenItChanges) {
    LoudnessService& service = LoudnessService::instance();
    const QString quiet = toneFlac(QStringLiteral("ln_quiet"), 0.1);
    const QString tagged = toneFlac(QStringLiteral("ln_tagged"), 0.1,
                                    QStringLiteral("replaygain-track-gain=-6.0,replaygain-track-peak=0.1"));

    // Off (the default): nothing is measured or queued.
    EXPECT_FALSE(service.enabled());
    EXPECT_FALSE(service.gainFor(quiet).has_value());
    service.request({quiet, tagged});
    EXPECT_FALSE(service.busy());
    EXPECT_EQ(service.decodes(), 0);

    PlaybackSettingsState settings;
    settings.setMeasureUntagged(true);
    EXPECT_EQ(Platform::instance().preferences().getBool(pref_keys::replayGainMeasure), true);
    EXPECT_FALSE(service.gainFor(quiet).has_value()); // not yet: queued
    service.request({tagged});
    ASSERT_TRUE(settled());
    EXPECT_EQ(service.decodes(), 2);
    const std::optional<MeasuredLoudness> m = service.measurement(quiet);
    ASSERT_TRUE(m.has_value());
    EXPECT_EQ(m->state, MeasuredLoudness::State::measured);
    EXPECT_NEAR(m->gainDb, expectedGain(0.1), 0.5); // +2 dB
    EXPECT_NEAR(m->peak, 0.1, 0.01);
    EXPECT_NEAR(service.gainFor(quiet).value_or(-99), expectedGain(0.1), 0.5);
    // A file with its own gain is left to it.
    ASSERT_TRUE(service.measurement(tagged).has_value());
    EXPECT_EQ(service.measurement(tagged)->state, MeasuredLoudness::State::tagged);
    EXPECT_FALSE(service.gainFor(tagged).has_value());

    // The next run finds it in the tag cache: nothing is decoded again.
    service.resetForTest();
    EXPECT_NEAR(service.gainFor(quiet).value_or(-99), expectedGain(0.1), 0.5);
    service.request({quiet, tagged});
    EXPECT_FALSE(service.busy());
    EXPECT_EQ(service.decodes(), 0);

    // The file changes (louder, so another size and time): the old figure goes and the new one comes.
    toneFlac(QStringLiteral("ln_quiet"), 0.3);
    EXPECT_FALSE(service.gainFor(quiet).has_value());
    ASSERT_TRUE(settled());
    EXPECT_EQ(service.decodes(), 1);
    EXPECT_NEAR(service.gainFor(quiet).value_or(-99), expectedGain(0.3), 0.5); // about -7.5 dB

    // Tags read again for a changed file take its measurement with them in the cache.
    TagCache cache(TagCache::defaultFilePath());
    ASSERT_TRUE(cache.loadLoudness().contains(quiet));
    CachedTags changed;
    changed.stamp = {1, 2};
    ASSERT_TRUE(cache.store({{quiet, changed}}));
    EXPECT_FALSE(cache.loadLoudness().contains(quiet));
    EXPECT_TRUE(cache.loadLoudness().contains(tagged));

    // Off again: nothing new is measured.
    settings.setMeasureUntagged(false);
    service.resetForTest();
    EXPECT_FALSE(service.gainFor(quiet).has_value());
    EXPECT_FALSE(service.busy());
    EXPECT_EQ(service.decodes(), 0);
}

// The measured gain raises a quiet song and lowers a loud one by as many decibels on the rendered
// output; the player hands it to the engine for the song it plays while ReplayGain and measuring are on.
TEST_F(LoudnessAudio, theMeasuredGainChangesTheRenderedLevelAndFollowsTheSettings) {
    LoudnessService& service = LoudnessService::instance();
    PlaybackSettingsState settings;
    settings.setMeasureUntagged(true);
    struct Case {
        const char* name;
        double amplitude;
    };
    for (const Case c : {Case{"ln_soft", 0.1}, Case{"ln_loud", 0.4}}) {
        SCOPED_TRACE(c.name);
        const QString flac = toneFlac(QString::fromLatin1(c.name), c.amplitude);
        service.request({flac});
        ASSERT_TRUE(settled());
        const std::optional<double> gain = service.gainFor(flac);
        ASSERT_TRUE(gain.has_value());
        const double plain = renderedRms(flac, 0.0);
        ASSERT_GT(plain, 0.0);
        const double levelled = renderedRms(flac, *gain);
        ASSERT_GT(levelled, 0.0);
        EXPECT_NEAR(20 * std::log10(levelled / plain), expectedGain(c.amplitude), 0.5);
        // Both end near the reference: -18 LUFS is an RMS of about 0.126 per channel for a sine.
        EXPECT_NEAR(20 * std::log10(levelled * std::sqrt(2.0)), loudness::kReferenceLufs, 0.6);
    }

    // The player: the measured gain of the song it plays, 0 while ReplayGain or measuring is off.
    const QString flac = Tones::instance().path(QStringLiteral("ln_soft.flac"));
    auto* handler = new KorvaneAudioHandler();
    run(PlayerService::instance().attachHandler(handler));
    const Song song{.id = 1, .title = QStringLiteral("Soft"), .data = flac, .uri = flac};
    ASSERT_TRUE(finish(handler->setQueue({song}, 0)).error.isEmpty());
    settings.setReplayGainMode(1);
    EXPECT_NEAR(handler->player().untaggedGain(), expectedGain(0.1), 0.5);
    settings.setMeasureUntagged(false);
    EXPECT_EQ(handler->player().untaggedGain(), 0.0);
    settings.setMeasureUntagged(true);
    EXPECT_NEAR(handler->player().untaggedGain(), expectedGain(0.1), 0.5);
    settings.setReplayGainMode(0);
    EXPECT_EQ(handler->player().untaggedGain(), 0.0);
}

// A tag cache written before measurements were kept opens with its tags intact and gains the table.
TEST_F(LoudnessAudio, anOlderTagCacheKeepsItsTagsAndTakesMeasurements) {
    const QString file = TagCache::defaultFilePath();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(file).path()));
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.toUtf8().constData(), &db), SQLITE_OK);
    ASSERT_EQ(
        sqlite3_exec(db,
                     "CREATE TABLE tags (path BLOB PRIMARY KEY NOT NULL, size INTEGER NOT NULL, mtime "
                     "INTEGER NOT NULL, title TEXT, artist TEXT, album TEXT, track INTEGER, disc INTEGER, "
                     "year INTEGER, duration INTEGER, cover TEXT);"
                     "INSERT INTO tags VALUES (CAST('/music/old.flac' AS BLOB), 5, 6, 'Old', 'A', 'B', 1, "
                     "1, 2001, 1000, '');",
                     nullptr, nullptr, nullptr),
        SQLITE_OK);
    sqlite3_close(db);

    TagCache cache(file);
    const QString path = QStringLiteral("/music/old.flac");
    EXPECT_EQ(cache.loadAll().value(path).tags.title, QStringLiteral("Old"));
    EXPECT_TRUE(cache.loadLoudness().isEmpty());
    MeasuredLoudness m;
    m.stamp = {5, 6};
    m.gainDb = -3.25;
    m.peak = 0.5;
    ASSERT_TRUE(cache.storeLoudness(path, m));
    EXPECT_DOUBLE_EQ(cache.loadLoudness().value(path).gainDb, -3.25);
    // The same tags stored again (the file unchanged) keep the measurement.
    CachedTags same = cache.loadAll().value(path);
    ASSERT_TRUE(cache.store({{path, same}}));
    EXPECT_TRUE(cache.loadLoudness().contains(path));
}
