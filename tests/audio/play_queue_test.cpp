// SPDX-License-Identifier: GPL-3.0-or-later
// The queue as the user edits it: the songs to come in play order (shuffle too), inserted, appended,
// moved, removed, cleared; and the queue brought back after a restart. Each test runs in its own
// process (ctest), so the process-wide player service starts fresh.
#include "services/player_service.h"

#include "audio_test_helpers.h"
#include "platform/platform.h"
#include "platform/preference_keys.h"
#include "screens/play_queue_state.h"
#include "services/local_music_service.h"
#include "services/playlist_service.h"
#include "support/fresh_state.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using audio_test::Tones;
using test_util::run;
using test_util::spinUntil;

namespace {

class PlayQueueTest : public ::testing::Test {
protected:
    void SetUp() override {
        prefs = &test_util::freshState(std::make_unique<MemoryPreferencesStore>());
        qputenv("HOME", home.path().toUtf8());
        qunsetenv("USERPROFILE");
        QDir(home.path()).mkpath(QStringLiteral("Music"));
        handler = new KorvaneAudioHandler();
        handler->seedRandom(7);
        run(PlayerService::instance().attachHandler(handler));
        const QString tone = Tones::instance().get(QStringLiteral("wav"), 60000);
        for (int i = 0; i < 8; ++i)
            EXPECT_TRUE(QFile::link(tone, home.filePath(QStringLiteral("Music/s%1.wav").arg(i))));
        // The songs as the library knows them (its ids are what the stored queue keeps).
        LocalMusicService scanner;
        songs = run(scanner.fetchLocalSongs());
        ASSERT_EQ(songs.size(), 8);
    }
    QStringList upcomingTitles() const {
        QStringList out;
        for (int index : handler->upcomingIndices())
            out << handler->songQueue()[index].title;
        return out;
    }
    static QStringList titles(const QList<Song>& list) {
        QStringList out;
        for (const Song& song : list)
            out << song.title;
        return out;
    }
    QString currentTitle() const { return handler->currentSongOrNull()->title; }

    QTemporaryDir home;
    PreferencesStore* prefs = nullptr;
    KorvaneAudioHandler* handler = nullptr;
    QList<Song> songs;
};

} // namespace

TEST_F(PlayQueueTest, editsInQueueOrder) {
    run(handler->setQueue(songs.mid(0, 4), 1)); // s0 s1* s2 s3
    EXPECT_EQ(upcomingTitles(), (QStringList{"s2", "s3"}));
    run(handler->insertNext({songs[5], songs[6]}));
    EXPECT_EQ(upcomingTitles(), (QStringList{"s5", "s6", "s2", "s3"}));
    run(handler->appendToQueue({songs[7]}));
    EXPECT_EQ(upcomingTitles(), (QStringList{"s5", "s6", "s2", "s3", "s7"}));
    EXPECT_TRUE(handler->moveUpcoming(4, 0));
    EXPECT_EQ(upcomingTitles(), (QStringList{"s7", "s5", "s6", "s2", "s3"}));
    EXPECT_FALSE(handler->moveUpcoming(0, 5));
    EXPECT_TRUE(handler->removeUpcoming(2));
    EXPECT_EQ(upcomingTitles(), (QStringList{"s7", "s5", "s2", "s3"}));
    EXPECT_FALSE(handler->removeUpcoming(4));
    EXPECT_EQ(currentTitle(), QStringLiteral("s1"));
    // The media session sees the edited queue; the current song stayed where it was.
    EXPECT_EQ(handler->queue().size(), handler->songQueue().size());
    EXPECT_EQ(handler->playbackState().queueIndex, handler->currentIndex());

    // Next plays what the list said came next.
    run(handler->skipToNext());
    EXPECT_EQ(currentTitle(), QStringLiteral("s7"));
    run(handler->playUpcoming(1));
    EXPECT_EQ(currentTitle(), QStringLiteral("s2"));
    handler->clearUpcoming();
    EXPECT_TRUE(upcomingTitles().isEmpty());
    EXPECT_EQ(currentTitle(), QStringLiteral("s2"));
}

// While shuffle is on, the list is the order the songs will really play in, through every edit.
TEST_F(PlayQueueTest, shuffledListIsThePlayOrder) {
    run(handler->setQueue(songs.mid(0, 6), 0));
    run(handler->setShuffleEnabled(true));
    run(handler->insertNext({songs[7]}));
    EXPECT_EQ(upcomingTitles().first(), QStringLiteral("s7"));
    run(handler->appendToQueue({songs[6]}));
    EXPECT_EQ(upcomingTitles().last(), QStringLiteral("s6"));
    ASSERT_TRUE(handler->moveUpcoming(0, 2));
    ASSERT_TRUE(handler->removeUpcoming(1));
    QStringList expected = upcomingTitles();
    ASSERT_EQ(expected.size(), 6);
    QStringList played;
    for (int i = 0; i < expected.size(); ++i) {
        run(handler->skipToNext());
        played << currentTitle();
    }
    EXPECT_EQ(played, expected);
}

// The queue, its current song and its shuffle order come back after a restart, where before the
// library around the last song did.
TEST_F(PlayQueueTest, queueSurvivesARestart) {
    const QList<Song> album{songs[6], songs[2], songs[4], songs[0]};
    run(PlayerService::instance().playQueue(album, 2));
    run(handler->setShuffleEnabled(true));
    run(handler->appendToQueue({songs[7]}));
    const QStringList before = upcomingTitles();
    ASSERT_TRUE(spinUntil([&] { return prefs->getString(pref_keys::playerQueue).has_value(); }));
    run(handler->seek(std::chrono::milliseconds(4000)));
    PlayerService::instance()._saveCurrentState();
    ASSERT_TRUE(spinUntil([&] {
        const auto text = prefs->getString(pref_keys::playerQueue);
        return text && text->contains(QString::number(songs[7].id));
    }));
    const QString stored = *prefs->getString(pref_keys::playerQueue);
    const std::optional<int64_t> lastId = prefs->getInt(pref_keys::lastSongId);

    // Another queue replaces it in memory, then the stored state is read back as at start-up.
    run(handler->setShuffleEnabled(false));
    run(PlayerService::instance().playQueue(songs, 0));
    run(handler->setShuffleEnabled(true));
    run(handler->pause());
    ASSERT_TRUE(
        spinUntil([&] { return prefs->getString(pref_keys::playerQueue).value_or(stored) != stored; }));
    ASSERT_TRUE(prefs->setString(pref_keys::playerQueue, stored));
    ASSERT_TRUE(prefs->setInt(pref_keys::lastSongId, *lastId));
    ASSERT_TRUE(prefs->setInt(pref_keys::lastPosition, 4000));
    run(PlayerService::instance().restoreLastPlayed());

    QStringList titles;
    for (const Song& song : handler->songQueue())
        titles << song.title;
    EXPECT_EQ(titles, (QStringList{"s6", "s2", "s4", "s0", "s7"}));
    EXPECT_EQ(currentTitle(), QStringLiteral("s4"));
    EXPECT_EQ(upcomingTitles(), before);
    EXPECT_FALSE(PlayerService::instance().player()->playing());
    EXPECT_NEAR(double(PlayerService::instance().position().count()), 4000.0, 250.0);

    // A song whose file is gone is left out; the rest of the queue stays.
    QFile::remove(songs[2].data);
    ASSERT_TRUE(prefs->setString(pref_keys::playerQueue, stored));
    ASSERT_TRUE(prefs->setInt(pref_keys::lastSongId, *lastId));
    run(PlayerService::instance().restoreLastPlayed());
    titles.clear();
    for (const Song& song : handler->songQueue())
        titles << song.title;
    EXPECT_EQ(titles, (QStringList{"s6", "s4", "s0", "s7"}));
    EXPECT_EQ(currentTitle(), QStringLiteral("s4"));
}

// The views' queue follows the handler: its rows are the songs to come.
TEST_F(PlayQueueTest, viewsListTheSongsToCome) {
    PlayQueueState& queue = PlayQueueState::instance();
    run(handler->setQueue(songs.mid(0, 3), 0));
    ASSERT_EQ(queue.upcomingCount(), 2);
    EXPECT_EQ(queue.upcomingSongs().first().title, QStringLiteral("s1"));
    EXPECT_TRUE(queue.move(1, 0));
    EXPECT_EQ(queue.upcomingSongs().first().title, QStringLiteral("s2"));
    queue.clear();
    EXPECT_EQ(queue.upcomingCount(), 0);
    EXPECT_TRUE(queue.hasQueue());

    // A playlist's menu hands over the playlist by id: its songs go after the current one.
    const QString id =
        run(PlaylistService::instance().createPlaylist(QStringLiteral("Mix"), {songs[5], songs[4]}));
    queue.playNext(QVariantMap{{QStringLiteral("playlistId"), id}});
    ASSERT_TRUE(spinUntil([&] { return queue.upcomingCount() == 2; }));
    EXPECT_EQ(titles(queue.upcomingSongs()), (QStringList{"s5", "s4"}));
    queue.addToQueue(QVariant::fromValue(songs[1]));
    ASSERT_TRUE(spinUntil([&] { return queue.upcomingCount() == 3; }));
    EXPECT_EQ(queue.upcomingSongs().last().title, QStringLiteral("s1"));
}
