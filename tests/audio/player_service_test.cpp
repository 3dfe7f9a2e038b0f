// SPDX-License-Identifier: GPL-3.0-or-later
// Each test runs in its own process (ctest), so the process-wide player service starts fresh.
#include "services/player_service.h"

#include "audio_test_helpers.h"
#include "platform/debug_log.h"
#include "platform/platform.h"
#include "screens/mini_player_state.h"
#include "services/history_service.h"
#include "services/local_music_service.h"
#include "services/localization.h"
#include "support/fresh_state.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using audio_test::Tones;
using test_util::run;
using test_util::spinUntil;

namespace {

/// Counts the writes of each key.
class CountingStore : public MemoryPreferencesStore {
public:
    // Counts before passing the value on, so each attempt is counted even when the same value is
    // written again. The tests' own writes through prefs are counted as well.
    bool set(const QString& key, const PrefValue& value) override {
        ++writes[key];
        return MemoryPreferencesStore::set(key, value);
    }
    // Reading with value() gives 0 for a key that was never written.
    QHash<QString, int> writes;
};

class PlayerServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The store is handed over to freshState, and prefs is a reference back into it for
        // reading keys and write counts. It comes first so that whatever runs afterwards sees the
        // new store.
        prefs = &test_util::freshState(std::make_unique<CountingStore>());
        DebugLog::clearRecent();
        qputenv("HOME", home.path().toUtf8());
        qunsetenv("USERPROFILE");
        QDir(home.path()).mkpath(QStringLiteral("Music"));
        handler = new KorvaneAudioHandler();
        // Attached without asking whether a handler is already there. This works because the
        // process is fresh; a second test in the same process would fail here, since the service
        // accepts one handler.
        run(service().attachHandler(handler));
    }
    static PlayerService& service() { return PlayerService::instance(); }

    /// A library of @p count songs (titles t000 …) that all play one tone of @p ms.
    QList<QString> makeLibrary(int count, int ms) {
        // All songs link to one tone, so even 500 of them need a single audio file. The numbers
        // are padded to three digits so that title order equals index order: without padding, t10
        // would sort before t2, and the expected window positions would be wrong.
        const QString tone = Tones::instance().get(QStringLiteral("wav"), ms);
        QList<QString> paths;
        for (int i = 0; i < count; ++i) {
            const QString path =
                home.filePath(QStringLiteral("Music/t%1.wav").arg(i, 3, 10, QLatin1Char('0')));
            EXPECT_TRUE(QFile::link(tone, path));
            paths << path;
        }
        return paths;
    }

    Song songAt(const QString& path) {
        return Song{.id = LocalMusicService::_stableId(path),
                    .title = QFileInfo(path).baseName(),
                    .artist = QStringLiteral("<unknown>"),
                    .data = path,
                    .uri = path};
    }

    QTemporaryDir home;
    CountingStore* prefs = nullptr;
    KorvaneAudioHandler* handler = nullptr;
};

} // namespace

TEST_F(PlayerServiceTest, secondAttachFailsAndKeepsTheFirstHandler) {
    // A local object that ends with this test, so the service must not keep its address after the
    // refusal.
    KorvaneAudioHandler other;
    EXPECT_ANY_THROW(run(service().attachHandler(&other)));
    EXPECT_EQ(service().audioHandler(), handler);
}

TEST_F(PlayerServiceTest, restoreLoadsAWindowPausedAtTheSavedPosition) {
    const QList<QString> paths = makeLibrary(500, 100000);
    struct Case {
        int saved;
        int first;
        int size;
        int index;
    };
    for (const Case c : {Case{10, 0, 51, 10}, Case{480, 440, 60, 40}, Case{250, 210, 81, 40}}) {
        SCOPED_TRACE(c.saved);
        EXPECT_TRUE(prefs->setInt(QStringLiteral("last_played_song_id"),
                                  LocalMusicService::_stableId(paths[c.saved])));
        EXPECT_TRUE(prefs->setInt(QStringLiteral("last_played_position"), 95000));
        run(service().restoreLastPlayed());
        const QList<Song>& queue = handler->songQueue();
        ASSERT_EQ(queue.size(), c.size);
        EXPECT_EQ(queue.first().data, paths[c.first]);
        EXPECT_EQ(handler->currentIndex(), c.index);
        EXPECT_EQ(service().currentSong()->data, paths[c.saved]);
        EXPECT_FALSE(service().player()->playing());
        EXPECT_NEAR(double(service().player()->position().count()), 95000.0, 250.0);
        ASSERT_TRUE(handler->mediaItem().has_value());
        EXPECT_EQ(handler->mediaItem()->album, QStringLiteral("Tembro Player"));
        EXPECT_EQ(handler->mediaItem()->artist, QStringLiteral("Unknown Artist • Tembro Player"));
        // The scanner stores no length: the media session gets the engine's, never 0.
        ASSERT_TRUE(handler->mediaItem()->duration.has_value());
        EXPECT_NEAR(double(handler->mediaItem()->duration->count()), 100000.0, 50.0);
    }
    // Starting the player is no play: the restored song counts once the user plays it, and only once.
    const int64_t restored = LocalMusicService::_stableId(paths[250]);
    EXPECT_EQ(HistoryService::instance().playCount(restored), 0);
    QSignalSpy recorded(handler, &KorvaneAudioHandler::playRecorded);
    run(service().togglePlayPause());
    ASSERT_TRUE(service().player()->playing());
    ASSERT_TRUE(spinUntil([&] { return HistoryService::instance().playCount(restored) == 1; }));
    run(service().togglePlayPause());
    run(service().togglePlayPause());
    ASSERT_EQ(recorded.count(), 1);
    EXPECT_EQ(recorded.first().first().value<Song>().id, restored);
    EXPECT_EQ(HistoryService::instance().playCount(restored), 1);
}

TEST_F(PlayerServiceTest, restoreOfAMissingSongDoesNothingQuietly) {
    makeLibrary(3, 300);
    EXPECT_TRUE(prefs->setInt(QStringLiteral("last_played_song_id"), 12345));
    run(service().restoreLastPlayed());
    EXPECT_TRUE(handler->songQueue().isEmpty());
    EXPECT_TRUE(DebugLog::recent().filter(QStringLiteral("restoreLastPlayed failed: ")).isEmpty());
    EXPECT_TRUE(prefs->remove(QStringLiteral("last_played_song_id")));
    run(service().restoreLastPlayed());
    EXPECT_TRUE(handler->songQueue().isEmpty());
}

TEST_F(PlayerServiceTest, positionIsSavedThrottledWhilePlayingAndAtOnceOnPause) {
    const QList<QString> paths = makeLibrary(1, 4000);
    QSignalSpy positions(service().player(), &AudioEngine::positionChanged);
    run(service().playQueue({songAt(paths[0])}, 0));
    ASSERT_TRUE(spinUntil([&] { return service().player()->position() > 2500ms; }));
    // Copied before the pause below, because pausing writes the position once more. After 2.5
    // seconds of play at least two saves are due, yet fewer than the position events seen by the
    // spy.
    const int saves = prefs->writes.value(QStringLiteral("last_played_position"));
    EXPECT_GE(saves, 2);
    EXPECT_LT(saves, positions.size()) << "one save per position event is not throttled";
    EXPECT_EQ(prefs->getInt(QStringLiteral("last_played_song_id")), LocalMusicService::_stableId(paths[0]));

    run(service().togglePlayPause());
    ASSERT_FALSE(service().player()->playing());
    // The tolerance of 5 ms is the point here: a value left from the last throttled save could lag
    // much further behind the engine.
    EXPECT_NEAR(double(*prefs->getInt(QStringLiteral("last_played_position"))),
                double(service().player()->position().count()), 5.0);
}

// Play after a stop, or after a song that failed to load, plays the current song again, not the first;
// and a failed load shows Play, as the engine (idle) and the media session (Stopped) say.
TEST_F(PlayerServiceTest, togglePlayPauseFromIdleResumesTheCurrentSong) {
    const QList<QString> paths = makeLibrary(3, 3000);
    run(service().playQueue({songAt(paths[0]), songAt(paths[1]), songAt(paths[2])}, 2));
    EXPECT_EQ(handler->currentIndex(), 2);
    run(service().stop());
    ASSERT_EQ(service().player()->processingState(), ProcessingState::idle);
    run(service().togglePlayPause());
    EXPECT_EQ(handler->currentIndex(), 2);
    EXPECT_TRUE(spinUntil([&] { return service().player()->playing(); }));
    EXPECT_EQ(service().player()->uri().toLocalFile(), paths[2]);

    // A song that cannot be loaded while another plays.
    const QString missing = home.filePath(QStringLiteral("Music/gone.wav"));
    run(service().playQueue({songAt(paths[0]), songAt(missing), songAt(paths[1])}, 0));
    ASSERT_TRUE(spinUntil([&] { return service().playing(); }));
    QSignalSpy state(&service(), &PlayerService::playerStateChanged);
    run(service().next());
    EXPECT_EQ(handler->currentIndex(), 1);
    EXPECT_EQ(service().player()->processingState(), ProcessingState::idle);
    EXPECT_FALSE(service().playing());
    ASSERT_FALSE(state.isEmpty());
    EXPECT_FALSE(state.last().at(0).toBool());
    EXPECT_FALSE(handler->playbackState().playing);
    EXPECT_EQ(handler->playbackState().controls.at(1).action, MediaAction::play);

    // Play tries that song again (it still fails), and never jumps back to the first.
    DebugLog::clearRecent();
    run(service().togglePlayPause());
    EXPECT_EQ(handler->currentIndex(), 1);
    EXPECT_FALSE(service().playing());
    EXPECT_EQ(DebugLog::recent().filter(QStringLiteral("Trying audio source: ")).size(), 1);
}

TEST_F(PlayerServiceTest, nextWithAnEmptyQueueStillNotifies) {
    QSignalSpy changed(&service(), &PlayerService::changed);
    // There is no song to move to, but listeners still get exactly one change signal and the
    // current song stays unset.
    run(service().next());
    EXPECT_EQ(changed.size(), 1);
    EXPECT_FALSE(service().currentSong().has_value());
}

// A file played from outside every library folder (the command line, "Open with") comes back at the
// next start from its stored record, as long as the file is still there.
TEST_F(PlayerServiceTest, aFileFromOutsideTheLibraryIsRestoredFromItsRecord) {
    makeLibrary(2, 300);
    const QString outside = home.filePath(QStringLiteral("Downloads/Evening Walk.wav"));
    ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral("Downloads")));
    ASSERT_TRUE(QFile::copy(Tones::instance().get(QStringLiteral("wav"), 30000), outside));
    run(service().playQueue({LocalMusicService::_songFromFile(outside)}, 0));
    // Waiting past 1.2 seconds keeps the saved position well away from 0, so a restore that lost
    // it would miss the 250 ms tolerance below.
    ASSERT_TRUE(spinUntil([&] { return service().player()->position() > 1200ms; }));
    run(service().togglePlayPause());
    // Read right after the pause has stored it and before the queue is emptied, so the later
    // comparison uses the value the restore should find.
    const qint64 saved = *prefs->getInt(QStringLiteral("last_played_position"));

    // The next start: a fresh queue, then the restore.
    run(handler->setQueue({}));
    run(service().restoreLastPlayed());
    ASSERT_EQ(handler->songQueue().size(), 1);
    EXPECT_EQ(service().currentSong()->data, outside);
    EXPECT_EQ(service().currentSong()->title, QStringLiteral("Evening Walk"));
    EXPECT_FALSE(service().player()->playing());
    EXPECT_NEAR(double(service().player()->position().count()), double(saved), 250.0);

    // Gone from the disk: nothing to restore, and nothing said.
    run(handler->setQueue({}));
    // The record in the preferences is still there; just the file is missing. The restore
    // therefore has to check the disk and not rely on the record alone.
    ASSERT_TRUE(QFile::remove(outside));
    run(service().restoreLastPlayed());
    EXPECT_TRUE(handler->songQueue().isEmpty());
    EXPECT_TRUE(DebugLog::recent().filter(QStringLiteral("restoreLastPlayed failed: ")).isEmpty());
}

// A manual next onto a file that cannot be played: the error reaches the mini player (and whoever
// shows it), the queue stays where the user went, and the next skip goes on from there.
TEST_F(PlayerServiceTest, aSkipOntoAnUnplayableFileShowsTheErrorAndTheQueueGoesOn) {
    // The error text is translated, so English is loaded before anything can fail; the exact
    // sentences compared below depend on it.
    Localization::instance().init(QStringLiteral(":/assets/translations"), QStringLiteral("en"));
    const QList<QString> paths = makeLibrary(2, 3000);
    const QString missing = home.filePath(QStringLiteral("Music/gone.wav"));
    Song broken = songAt(missing);
    // The title differs from the file name, gone, so the message shows that it is built from the
    // song's title.
    broken.title = QStringLiteral("Gone Song");
    MiniPlayerState mini;
    QSignalSpy failed(&service(), &PlayerService::playbackFailed);
    run(service().playQueue({songAt(paths[0]), broken, songAt(paths[1])}, 0));
    ASSERT_TRUE(spinUntil([&] { return service().player()->playing(); }));

    // The failure does not escape from next(): it arrives as one signal, one log entry and the
    // mini player's text. The index still moves to 1, so the following skip leads to 2 and does
    // not try the broken song again.
    run(service().next());
    ASSERT_EQ(failed.size(), 1);
    EXPECT_EQ(failed.first().at(0).toString(), QStringLiteral("Could not play Gone Song"));
    EXPECT_EQ(mini.errorText(), QStringLiteral("Could not play Gone Song"));
    EXPECT_EQ(handler->currentIndex(), 1);
    EXPECT_TRUE(DebugLog::recent().filter(QStringLiteral("next failed: ")).size() == 1);

    run(service().next());
    EXPECT_EQ(handler->currentIndex(), 2);
    ASSERT_TRUE(spinUntil([&] { return service().player()->playing(); }));
    EXPECT_EQ(service().currentSong()->data, paths[1]);
    EXPECT_TRUE(mini.errorText().isEmpty()) << "a song plays again";
}
