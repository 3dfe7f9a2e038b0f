// SPDX-License-Identifier: GPL-3.0-or-later
// Listening controls through the real handler and engine: skips of 15 and 30 seconds, the episode
// speed beside the music presets, and the sleep timer's fade and pause (after a time, and at the end
// of an episode).
#include "audio_test_helpers.h"
#include "platform/platform.h"
#include "platform/preference_keys.h"
#include "services/listening_controls.h"
#include "services/localization.h"
#include "services/player_fx_service.h"
#include "services/player_service.h"
#include "support/audio_files.h"
#include "support/audio_stream_server.h"
#include "support/fresh_state.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using test_util::run;
using test_util::spinUntil;
using Mode = AudioStreamServer::Mode;
using Ms = std::chrono::milliseconds;

namespace {

// Long enough for the skips to have room: 30 seconds forward from near the start stays inside the
// episode, and the tests that need the end seek to a point counted back from this length.
constexpr int kEpisodeMs = 80000;

// Runs the process-wide player, effects and listening-control services on one real handler, with
// two podcast episodes streamed from a loopback server. SetUp clears the stored state before the
// handler is built and attached to the three services.
class ListeningControlsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Localization::instance().init();
        test_util::freshState();
        handler = new KorvaneAudioHandler();
        run(PlayerService::instance().attachHandler(handler));
        PlayerFXService::instance().setAudioHandler(handler);
        controls().attach(handler);
        // Both addresses serve the same bytes, so the episodes differ just in title, address and
        // the id derived from that address. The tests tell them apart by id.
        const QByteArray mp3 =
            test_util::readFile(test_audio::Tones::instance().get(QStringLiteral("mp3"), kEpisodeMs));
        hosts.route(QStringLiteral("/one.mp3"), Mode::sized, mp3);
        hosts.route(QStringLiteral("/two.mp3"), Mode::sized, mp3);
        for (const char* path : {"/one.mp3", "/two.mp3"}) {
            const QString url = hosts.url(QString::fromLatin1(path));
            episodes << Song{.id = Song::remoteIdFor(QStringLiteral("podrss:") + url),
                             .title = QString::fromLatin1(path),
                             .artist = QStringLiteral("Loopback Show"),
                             .album = QStringLiteral("Podcast"),
                             .data = url,
                             .uri = url,
                             .sourceKind = SongSourceKind::podcast};
        }
    }
    // The services are singletons that outlive the fixture, and the tests change their speed, fade
    // length and tick interval, so they are reset here.
    void TearDown() override {
        controls().resetForTest();
        PlayerFXService::instance().resetForTest();
    }
    static ListeningControls& controls() { return ListeningControls::instance(); }
    AudioEngine& engine() { return handler->player(); }
    void playEpisode(int index) {
        run(PlayerService::instance().playQueue(episodes, index));
        // Waiting until 300 ms have been played means a test starts from real playback and not
        // from a stream that is still loading.
        ASSERT_TRUE(spinUntil([&] {
            return engine().playing() && engine().processingState() == ProcessingState::ready &&
                   engine().position() > 300ms;
        }));
    }
    /// Waits for the seek asked for to settle and answers where it landed.
    qint64 positionAfterSeek(const std::function<void()>& ask) {
        // The spy must exist before the request is made, or a seek that completes during the call
        // would be missed. With no signal the answer is -1, which no caller accepts as a landing
        // place.
        QSignalSpy seeked(&engine(), &AudioEngine::seekCompleted);
        ask();
        EXPECT_TRUE(spinUntil([&] { return seeked.count() > 0; }));
        return seeked.isEmpty() ? -1 : seeked.last().at(0).toLongLong();
    }

    AudioStreamServer hosts;
    QList<Song> episodes;
    KorvaneAudioHandler* handler = nullptr;
};

} // namespace

TEST(ListeningControlsFade, fallsAlongAnEqualPowerCurveToSilence) {
    struct Case {
        Ms remaining;
        double expected;
    };
    // Halfway through a 10-second fade the factor is sqrt(5000 / 10000), about 0.707, so 0.8 falls
    // to about 0.566. More time left than the fade lasts keeps the full 0.8, and a deadline
    // already passed gives 0 rather than the root of a negative number.
    for (const Case& c : {Case{10000ms, 0.8}, Case{12000ms, 0.8}, Case{5000ms, 0.8 * std::sqrt(0.5)},
                          Case{0ms, 0.0}, Case{-50ms, 0.0}}) {
        SCOPED_TRACE(c.remaining.count());
        EXPECT_NEAR(ListeningControls::fadedVolume(0.8, c.remaining, 10000ms), c.expected, 1e-9);
    }
}

TEST_F(ListeningControlsTest, skipsMoveBack15AndForward30WithinTheEpisode) {
    playEpisode(0);
    const qint64 start = engine().position().count();
    const qint64 forward = positionAfterSeek([] { controls().skipForward(); });
    // Playback runs on between reading the start and the skip, so the landing place may be a
    // little late: from 400 ms, anything from 30400 up to 32400 passes.
    EXPECT_GE(forward, start + 30000);
    EXPECT_LT(forward, start + 32000);
    const qint64 back = positionAfterSeek([] { controls().skipBack(); });
    // The skip starts from wherever playback has got to since the last one landed. After landing
    // at 30400, a result from 15300 up to 17400 passes.
    EXPECT_GE(back, forward - 15100);
    EXPECT_LT(back, forward - 13000);
    // Never before the start, never past the end.
    EXPECT_EQ(positionAfterSeek([] { controls().skipBy(-60000); }), 0);
    // From 70000 ms a 30-second skip would reach 100000, past the 80000 ms episode, so it has to
    // be cut short at the end.
    run(handler->seek(Ms(kEpisodeMs - 10000)));
    const qint64 end = positionAfterSeek([] { controls().skipForward(); });
    EXPECT_LE(end, kEpisodeMs);
    EXPECT_GE(end, kEpisodeMs - 1500);
}

TEST_F(ListeningControlsTest, episodesPlayAtTheEpisodeSpeedAndSongsGetTheMusicPresetBack) {
    run(PlayerFXService::instance().setAudioPreset(AudioPreset::nightcore));
    playEpisode(0);
    // The preset's pitch is no voice for an episode; its speed is the episode speed (1.0 so far).
    ASSERT_TRUE(spinUntil([&] { return engine().speed() == 1.0 && engine().pitch() == 1.0; }));
    controls().setEpisodeSpeed(1.5);
    ASSERT_TRUE(spinUntil([&] { return engine().speed() == 1.5; }));
    EXPECT_EQ(engine().pitch(), 1.0);
    EXPECT_EQ(Platform::instance().preferences().getDouble(pref_keys::podcastEpisodeSpeed), 1.5);
    // A speed out of range is held to the maximum, not refused. The next call sets 1.5 again
    // because the second episode is expected to play at it.
    controls().setEpisodeSpeed(7.0);
    EXPECT_EQ(controls().episodeSpeed(), ListeningControls::kMaxSpeed);
    controls().setEpisodeSpeed(1.5);

    const Song song = test_audio::localSong(7, QStringLiteral("Song"), test_audio::tone(20000));
    run(PlayerService::instance().playQueue({song}, 0));
    ASSERT_TRUE(spinUntil([&] {
        // These are the preset's own speed and pitch, back without being set again once a song
        // replaces the episode.
        return engine().speed() == 1.25 && std::abs(engine().pitch() - 1.2) < 1e-6;
    })) << engine().speed()
        << " " << engine().pitch() << " " << int(engine().processingState());

    playEpisode(1);
    ASSERT_TRUE(spinUntil([&] { return engine().speed() == 1.5 && engine().pitch() == 1.0; }));
}

TEST_F(ListeningControlsTest, theTimerFadesOutThenPausesAndPutsTheVolumeBack) {
    // With 800 ms of fade in a 1500 ms timer, the volume holds for about 700 ms first. On the
    // equal-power curve it drops below 0.8 of the base when about 512 ms are left, since sqrt(512
    // / 800) is 0.8.
    controls().fadeLength = 800ms;
    controls().tickInterval = 20ms;
    playEpisode(0);
    const double base = handler->boostEngineVolume();
    QSignalSpy fired(&controls(), &ListeningControls::sleepTimerFired);
    controls().startSleepTimerFor(1500ms);
    EXPECT_TRUE(controls().sleepActive());
    EXPECT_FALSE(controls().sleepText().isEmpty());
    // Fading: still playing, quieter than before, and never louder again until the pause.
    ASSERT_TRUE(spinUntil([&] { return engine().volume() < base * 0.8; }));
    EXPECT_TRUE(engine().playing());
    double lowest = engine().volume();
    ASSERT_TRUE(spinUntil([&] {
        // Checked on each poll against the lowest volume seen so far, so a rise between two polls
        // fails even if the fade still ends in a pause.
        EXPECT_LE(engine().volume(), lowest + 1e-9);
        lowest = std::min(lowest, engine().volume());
        return fired.count() > 0;
    }));
    EXPECT_FALSE(engine().playing());
    EXPECT_FALSE(controls().sleepActive());
    // The volume is restored after the pause, so the check that follows makes sure that bringing
    // it back did not start playback again.
    ASSERT_TRUE(spinUntil([&] { return engine().volume() == base; }));
    EXPECT_FALSE(engine().playing());
}

TEST_F(ListeningControlsTest, atTheEndOfTheEpisodeTheNextOneWaitsForPlay) {
    controls().fadeLength = 1000ms;
    controls().tickInterval = 20ms;
    playEpisode(0);
    const double base = handler->boostEngineVolume();
    controls().sleepAtEndOfTrack();
    // Leaves 2.5 seconds to play, so the one-second fade starts near 79000 ms.
    run(handler->seek(Ms(kEpisodeMs - 2500)));
    ASSERT_TRUE(spinUntil([&] { return engine().volume() < base * 0.8; }, 10s));
    ASSERT_TRUE(spinUntil(
        [&] { return handler->currentSongOrNull() && handler->currentSongOrNull()->id == episodes[1].id; },
        10s));
    ASSERT_TRUE(spinUntil([&] { return !engine().playing() && engine().volume() == base; }));
    EXPECT_FALSE(controls().sleepActive());

    // Cancelled in the middle of a fade, the volume comes back at once.
    playEpisode(1);
    controls().sleepAtEndOfTrack();
    run(handler->seek(Ms(kEpisodeMs - 3000)));
    ASSERT_TRUE(spinUntil([&] { return engine().volume() < base; }, 10s));
    controls().cancelSleepTimer();
    // Read without waiting: cancelling has to restore the volume before it returns.
    EXPECT_EQ(engine().volume(), base);
}

TEST_F(ListeningControlsTest, theLastEpisodeOrStationComesBackAtStartUpWithoutPlaying) {
    // The episode: back at its place, paused.
    PreferencesStore& prefs = Platform::instance().preferences();
    ASSERT_TRUE(prefs.setString(pref_keys::lastSongRecord, json_util::dumpQ(episodes[1].toJson())));
    ASSERT_TRUE(prefs.setInt(pref_keys::lastSongId, episodes[1].id));
    ASSERT_TRUE(prefs.setInt(pref_keys::lastPosition, 42000));
    run(PlayerService::instance().restoreLastPlayed());
    ASSERT_EQ(handler->songQueue().size(), 1);
    EXPECT_EQ(handler->currentSongOrNull()->id, episodes[1].id);
    EXPECT_FALSE(engine().playing());
    EXPECT_NEAR(double(engine().position().count()), 42000.0, 300.0);

    // A record that is neither a file nor a web address restores nothing.
    Song odd = episodes[0];
    // Both the address and the data path are changed, so neither leaves a usable source.
    odd.uri = QStringLiteral("ftp://example.org/a.mp3");
    odd.data = *odd.uri;
    ASSERT_TRUE(prefs.setString(pref_keys::lastSongRecord, json_util::dumpQ(odd.toJson())));
    // This is the first episode's id while the second is still loaded, so the check below would
    // notice if the record were restored after all.
    ASSERT_TRUE(prefs.setInt(pref_keys::lastSongId, odd.id));
    run(PlayerService::instance().restoreLastPlayed());
    EXPECT_EQ(handler->currentSongOrNull()->id, episodes[1].id) << "nothing new was loaded";

    // A station: loaded at its live point, waiting for play.
    hosts.route(QStringLiteral("/live"), Mode::endless,
                test_util::readFile(test_audio::Tones::instance().get(QStringLiteral("mp3"), 20000)));
    const Song station = test_audio::radioSong(QStringLiteral("Loop FM"), hosts.url(QStringLiteral("/live")));
    ASSERT_TRUE(prefs.setString(pref_keys::lastSongRecord, json_util::dumpQ(station.toJson())));
    ASSERT_TRUE(prefs.setInt(pref_keys::lastSongId, station.id));
    ASSERT_TRUE(prefs.setInt(pref_keys::lastPosition, 42000));
    run(PlayerService::instance().restoreLastPlayed());
    ASSERT_EQ(handler->songQueue().size(), 1);
    EXPECT_EQ(handler->currentSongOrNull()->id, station.id);
    EXPECT_FALSE(engine().playing());
}
