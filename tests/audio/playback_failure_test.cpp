// SPDX-License-Identifier: GPL-3.0-or-later
// Playback that fails after it began (a stream that stalls mid-play) and local paths that are no files
// to play (a FIFO): the player says so, moves on or reconnects, and never freezes.
#include "app/startup.h"
#include "services/audio_handler.h"
#include "services/localization.h"
#include "services/player_service.h"
#include "widgets/snack_bar_service.h"

#include "audio_test_helpers.h"
#include "platform/app_settings.h"
#include "platform/debug_log.h"
#include "support/audio_stream_server.h"
#include "support/fifo_watch.h"
#include "support/fresh_state.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using audio_test::finish;
using audio_test::Tones;
using test_util::spinUntil;

namespace {

Song localSong(int64_t id, const QString& path) {
    return Song{.id = id,
                .title = QStringLiteral("Song %1").arg(id),
                .artist = QStringLiteral("Artist"),
                .album = QStringLiteral("Album"),
                .data = path,
                .uri = path};
}

Song webSong(int64_t id, const QString& title, const QString& url, SongSourceKind kind) {
    return Song{.id = id,
                .title = title,
                .artist = QStringLiteral("Host"),
                .data = url,
                .uri = url,
                .sourceKind = kind};
}

bool playsFrom(KorvaneAudioHandler& handler, int index) {
    return handler.currentIndex() == index && handler.player().playing() &&
           handler.player().processingState() == ProcessingState::ready;
}

class PlaybackFailureTest : public ::testing::Test {
protected:
    void SetUp() override {
        test_util::freshState();
        DebugLog::clearRecent();
        // A stalled web source gives up after a second instead of the usual quarter minute.
        AppSettings::instance().setOverride(QStringLiteral("stream_read_timeout_s"), QStringLiteral("1"));
    }
    void TearDown() override {
        AppSettings::instance().setOverride(QStringLiteral("stream_read_timeout_s"), QString());
    }
};

} // namespace

// An episode whose stream stops sending mid-play, first of a two-song queue: the failure is told like
// a song that cannot be loaded, and the next song plays.
TEST_F(PlaybackFailureTest, aStreamThatStallsMidPlayIsToldAndTheNextSongPlays) {
    AudioStreamServer server;
    server.route(QStringLiteral("/episode.mp3"), AudioStreamServer::Mode::stallHalfway,
                 test_util::readFile(Tones::instance().get(QStringLiteral("mp3"), 4000)));
    const QString next = Tones::instance().get(QStringLiteral("wav"), 8000);
    const Song episode = webSong(-7, QStringLiteral("Episode"), server.url(QStringLiteral("/episode.mp3")),
                                 SongSourceKind::podcast);
    KorvaneAudioHandler handler;
    QSignalSpy failed(&handler, &KorvaneAudioHandler::songFailed);
    ASSERT_TRUE(finish(handler.playQueue({episode, localSong(2, next)}, 0)).error.isEmpty());
    ASSERT_TRUE(failed.isEmpty()) << "the stream loaded and started";

    ASSERT_TRUE(spinUntil([&] { return playsFrom(handler, 1); }, 60s));
    ASSERT_EQ(failed.size(), 1);
    EXPECT_EQ(failed.first().at(0).value<Song>().id, episode.id);
    EXPECT_EQ(handler.player().uri().toLocalFile(), next);
}

// A station that stalls: the app's snack bar says the connection was lost, and the player reconnects
// by itself once the station sends again.
TEST_F(PlaybackFailureTest, aStationThatStallsSaysSoAndReconnectsByItself) {
    Localization::instance().init(QStringLiteral(":/assets/translations"), QStringLiteral("en"));
    AudioStreamServer server;
    const QByteArray body = test_util::readFile(Tones::instance().get(QStringLiteral("mp3"), 4000));
    server.route(QStringLiteral("/live"), AudioStreamServer::Mode::stallHalfway, body);
    auto* handler = new KorvaneAudioHandler(); // the player service keeps it for the process
    handler->reconnectPause = 200ms;
    Startup startup;
    test_util::run(startup.steps.attachHandler(handler));
    QSignalSpy interrupted(handler, &KorvaneAudioHandler::streamInterrupted);

    const Song station =
        webSong(-9, QStringLiteral("Loop FM"), server.url(QStringLiteral("/live")), SongSourceKind::radio);
    test_util::run(PlayerService::instance().playQueue({station}, 0));
    ASSERT_TRUE(spinUntil([&] { return !interrupted.isEmpty(); }, 60s));
    EXPECT_EQ(SnackBarService::instance().text(),
              QStringLiteral("Lost the connection to Loop FM. Reconnecting…"));
    EXPECT_EQ(PlayerService::instance().playbackError(), SnackBarService::instance().text());

    server.route(QStringLiteral("/live"), AudioStreamServer::Mode::endless, body);
    ASSERT_TRUE(
        spinUntil([&] { return server.hits(QStringLiteral("/live")) == 1 && playsFrom(*handler, 0); }));
    EXPECT_EQ(handler->player().uri().toString(), *station.uri);
    EXPECT_TRUE(PlayerService::instance().playbackError().isEmpty()) << "the station plays again";

    // Another station stalls, and while the player waits to reconnect the user picks a song: the song
    // plays, and the reconnect gives way to it.
    server.route(QStringLiteral("/other"), AudioStreamServer::Mode::stallHalfway, body);
    const Song other =
        webSong(-10, QStringLiteral("Other FM"), server.url(QStringLiteral("/other")), SongSourceKind::radio);
    test_util::run(PlayerService::instance().playQueue({other}, 0));
    ASSERT_TRUE(spinUntil([&] { return interrupted.size() == 2; }, 60s));
    const QString song = Tones::instance().get(QStringLiteral("wav"), 8000);
    test_util::run(PlayerService::instance().playQueue({localSong(3, song)}, 0));
    ASSERT_TRUE(spinUntil([&] {
        return !DebugLog::recent().filter(QStringLiteral("Reconnect to Other FM given up")).isEmpty();
    }));
    EXPECT_TRUE(playsFrom(*handler, 0));
    EXPECT_EQ(handler->player().uri().toLocalFile(), song);
    EXPECT_TRUE(DebugLog::recent().filter(QStringLiteral("Reconnecting to Other FM")).isEmpty());
}

// A FIFO among the songs is never opened (opening one waits for a writer and would freeze the player):
// the advance passes over it like a file that cannot be played, and played by itself it fails.
TEST_F(PlaybackFailureTest, aFifoIsNeverOpenedAndFailsLikeAnUnplayableFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("fifo.mp3"));
    test_util::FifoWatch fifo(path);
    ASSERT_TRUE(fifo.made());
    const QString last = Tones::instance().get(QStringLiteral("wav"), 8000);
    KorvaneAudioHandler handler;
    const QList<Song> songs{localSong(1, Tones::instance().get(QStringLiteral("wav"), 300)),
                            localSong(2, path), localSong(3, last)};
    ASSERT_TRUE(finish(handler.playQueue(songs, 0)).error.isEmpty());
    ASSERT_TRUE(spinUntil([&] { return playsFrom(handler, 2); }));
    EXPECT_EQ(handler.player().uri().toLocalFile(), last);
    const QStringList skipped = DebugLog::recent().filter(QStringLiteral("advance to index 1 failed: "));
    ASSERT_EQ(skipped.size(), 1);
    EXPECT_TRUE(skipped.first().contains(QStringLiteral("Not a regular file")))
        << skipped.first().toStdString();

    const auto outcome = finish(handler.playQueue({localSong(2, path)}, 0));
    EXPECT_FALSE(outcome.error.isEmpty());
    EXPECT_FALSE(handler.player().playing());
    EXPECT_EQ(handler.player().processingState(), ProcessingState::idle);
    EXPECT_FALSE(fifo.readerSeen());
}

namespace {

/// A local file that breaks off or turns to noise part of the way through.
struct BrokenFile {
    const char* format;
    enum { truncated, noiseInTheMiddle } damage;
};

class BrokenLocalFileTest : public PlaybackFailureTest, public ::testing::WithParamInterface<BrokenFile> {};

} // namespace

// A damaged local file reached by the queue does not stop it: it ends early, or fails to load and is
// passed over, and the next song plays. (A song the user starts that fails to load is told instead.)
TEST_P(BrokenLocalFileTest, theNextSongPlays) {
    const BrokenFile broken = GetParam();
    QByteArray bytes = test_util::readFile(Tones::instance().get(QString::fromLatin1(broken.format), 3000));
    ASSERT_GT(bytes.size(), 1000);
    if (broken.damage == BrokenFile::truncated) {
        bytes.truncate(bytes.size() / 3);
    } else {
        for (qsizetype i = bytes.size() / 3; i < bytes.size() * 2 / 3; ++i)
            bytes[i] = char((i * 7919) & 0xff);
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("broken.") + QString::fromLatin1(broken.format));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    const QString next = Tones::instance().get(QStringLiteral("wav"), 8000);

    KorvaneAudioHandler handler;
    const QList<Song> songs{localSong(1, Tones::instance().get(QStringLiteral("wav"), 300)),
                            localSong(2, path), localSong(3, next)};
    ASSERT_TRUE(finish(handler.playQueue(songs, 0)).error.isEmpty());
    ASSERT_TRUE(spinUntil([&] { return playsFrom(handler, 2); }, 60s))
        << "index " << handler.currentIndex() << ", "
        << processingStateName(handler.player().processingState()).toStdString() << ", position "
        << handler.player().position().count() << " ms\n"
        << DebugLog::recent().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(handler.player().uri().toLocalFile(), next);
}

INSTANTIATE_TEST_SUITE_P(Damage, BrokenLocalFileTest,
                         ::testing::Values(BrokenFile{"mp3", BrokenFile::truncated},
                                           BrokenFile{"wav", BrokenFile::truncated},
                                           BrokenFile{"flac", BrokenFile::truncated},
                                           BrokenFile{"ogg", BrokenFile::truncated},
                                           BrokenFile{"mp3", BrokenFile::noiseInTheMiddle},
                                           BrokenFile{"flac", BrokenFile::noiseInTheMiddle}),
                         [](const ::testing::TestParamInfo<BrokenFile>& test) {
                             return std::string(test.param.format) +
                                    (test.param.damage == BrokenFile::truncated ? "Truncated" : "Noise");
                         });
