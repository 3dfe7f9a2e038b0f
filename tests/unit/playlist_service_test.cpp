// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/platform.h"
#include "platform/preference_keys.h"
#include "services/auth_service.h"
#include "services/cloud_library_sync.h"
#include "services/playlist_service.h"
#include "support/fresh_state.h"
#include "support/test_util.h"

#include <QDateTime>
#include <QSet>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

const QString kKey = QStringLiteral("playlists");

Song local(int64_t id, const QString& title) {
    return Song{.id = id,
                .title = title,
                .artist = QStringLiteral("<unknown>"),
                .data = QStringLiteral("/music/%1.mp3").arg(title)};
}

Song station() {
    const QString address = QStringLiteral("https://streams.example/jazz.mp3");
    return Song{.id = Song::remoteIdFor(QStringLiteral("radio:9617a958")),
                .title = QStringLiteral("Jazz FM"),
                .artist = QStringLiteral("Radio"),
                .data = address,
                .uri = address,
                .artworkUrl = QStringLiteral("https://streams.example/logo.png"),
                .sourceKind = SongSourceKind::radio};
}

/// Counts the saves of "playlists" (every write) on top of the memory store.
class CountingStore : public MemoryPreferencesStore {
public:
    bool set(const QString& key, const PrefValue& value) override {
        if (key == kKey)
            ++saves;
        return MemoryPreferencesStore::set(key, value);
    }
    int saves = 0;
};

class PlaylistServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        prefs = &test_util::freshState(std::make_unique<CountingStore>());
        AuthService::suppressCloudSync = false;
        AuthService::syncObserver = [this](const AuthService::ProfilePatch& p) {
            if (p.playlistsJson)
                uploads.append(*p.playlistsJson);
        };
    }
    void TearDown() override {
        AuthService::syncObserver = nullptr;
        service().resetForTest();
    }
    static PlaylistService& service() { return PlaylistService::instance(); }
    QString create(const QString& name) { return test_util::run(service().createPlaylist(name)); }
    QList<Playlist> stored() const {
        return CloudLibrarySync::decodePlaylistsJson(prefs->getString(kKey).value_or(""));
    }

    CountingStore* prefs = nullptr;
    QStringList uploads;
};

} // namespace

// A song already in the playlist is not added again: no save, no notification, no upload.
TEST_F(PlaylistServiceTest, duplicateAddSavesAndNotifiesOnce) {
    test_util::run(service().loadPlaylists());
    const QString id = create(QStringLiteral("Road trip"));
    QSignalSpy changed(&service(), &PlaylistService::changed);
    const int savesBefore = prefs->saves;
    uploads.clear();
    test_util::run(service().addSongToPlaylist(id, local(7, QStringLiteral("Encore"))));
    test_util::run(service().addSongToPlaylist(id, local(7, QStringLiteral("Encore"))));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(prefs->saves - savesBefore, 1);
    EXPECT_EQ(uploads.size(), 1);
    ASSERT_EQ(stored().size(), 1);
    EXPECT_EQ(stored()[0].songs.size(), 1);

    // Unknown playlist ids change nothing at all.
    test_util::run(service().addSongToPlaylist(QStringLiteral("404"), local(8, QStringLiteral("Other"))));
    test_util::run(service().removeSongFromPlaylist(QStringLiteral("404"), 7));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(prefs->saves - savesBefore, 1);
}

// A station keeps its full record in the store and comes back whole after a restart.
TEST_F(PlaylistServiceTest, stationIsStoredWholeAndReadBack) {
    test_util::run(service().loadPlaylists());
    const QString id = create(QStringLiteral("Radio"));
    test_util::run(service().addSongToPlaylist(id, station()));
    service().resetForTest(); // a new run
    test_util::run(service().loadPlaylists());
    ASSERT_EQ(service().playlists().size(), 1);
    const Song back = service().playlists()[0].songs.value(0);
    EXPECT_EQ(back.toJson(), station().toJson());
    EXPECT_EQ(back.playbackUri(), QStringLiteral("https://streams.example/jazz.mp3"));
    EXPECT_TRUE(back.hasPlayableSource());
}

// A song id that occurs twice (restored from the server) leaves entirely; deleting an unknown id still
// saves and notifies.
TEST_F(PlaylistServiceTest, removingAnIdRemovesEveryEntryAndDeletingAlwaysSaves) {
    test_util::run(service().replaceAll({Playlist(
        QStringLiteral("1700000000000"), QStringLiteral("Mix"),
        {local(5, QStringLiteral("A")), local(6, QStringLiteral("B")), local(5, QStringLiteral("A"))})}));
    test_util::run(service().removeSongFromPlaylist(QStringLiteral("1700000000000"), 5));
    ASSERT_EQ(stored().value(0).songs.size(), 1);
    EXPECT_EQ(stored()[0].songs[0].id, 6);

    QSignalSpy changed(&service(), &PlaylistService::changed);
    const int savesBefore = prefs->saves;
    test_util::run(service().deletePlaylist(QStringLiteral("no such id")));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(prefs->saves - savesBefore, 1);
}

// Loading reads once per run; a missing key leaves an empty list and still notifies once; a stored text
// that is not an array of playlists fails, changes nothing and leaves the store not loaded.
TEST_F(PlaylistServiceTest, loadReadsOnceAndRefusesADamagedText) {
    QSignalSpy changed(&service(), &PlaylistService::changed);
    test_util::run(service().loadPlaylists());
    test_util::run(service().loadPlaylists());
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(service().playlists().isEmpty());
    EXPECT_TRUE(service().loaded());

    for (const char* damaged :
         {R"({"id":"1","name":"x","songs":[]})", "not json", R"([{"id":"1","songs":[]}])"}) {
        service().resetForTest();
        EXPECT_TRUE(prefs->setString(kKey, QString::fromUtf8(damaged)));
        changed.clear();
        EXPECT_THROW(test_util::run(service().loadPlaylists()), FormatException) << damaged;
        EXPECT_FALSE(service().loaded()) << damaged;
        EXPECT_TRUE(service().playlists().isEmpty()) << damaged;
        EXPECT_EQ(changed.count(), 0) << damaged;
        EXPECT_EQ(prefs->getString(kKey), QString::fromUtf8(damaged)) << "the text is left as it was";
    }
}

// A change made before the first load keeps the stored playlists: it loads them and applies on top.
// Over a text nobody can read, the change keeps a copy of that text before it starts afresh.
TEST_F(PlaylistServiceTest, changeBeforeFirstLoadKeepsStoredPlaylists) {
    EXPECT_TRUE(prefs->setString(kKey, CloudLibrarySync::encodePlaylistsJson({Playlist(
                                           QStringLiteral("1600000000000"), QStringLiteral("Old favourites"),
                                           {local(1, QStringLiteral("One"))})})));
    create(QStringLiteral("Made early"));
    ASSERT_EQ(stored().size(), 2);
    EXPECT_EQ(stored()[0].name, QStringLiteral("Old favourites"));
    EXPECT_EQ(stored()[1].name, QStringLiteral("Made early"));
    QSignalSpy changed(&service(), &PlaylistService::changed);
    test_util::run(service().loadPlaylists()); // the start-up's load comes later and changes nothing
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(service().playlists().size(), 2);

    service().resetForTest();
    EXPECT_TRUE(prefs->setString(kKey, QStringLiteral("[{\"broken\"")));
    create(QStringLiteral("Fresh"));
    EXPECT_EQ(prefs->getString(pref_keys::playlistsUnreadable.text()), QStringLiteral("[{\"broken\""));
    ASSERT_EQ(stored().size(), 1);
    EXPECT_EQ(stored()[0].name, QStringLiteral("Fresh"));
}

// Ids are creation times in milliseconds and stay unique when two playlists are made at once; names
// may repeat.
TEST_F(PlaylistServiceTest, createdIdsAreMillisecondTimesAndUnique) {
    test_util::run(service().loadPlaylists());
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    QStringList ids;
    for (int i = 0; i < 5; ++i)
        ids << create(QStringLiteral("Same name"));
    EXPECT_EQ(QSet<QString>(ids.begin(), ids.end()).size(), 5);
    EXPECT_EQ(ids[0].size(), 13);
    EXPECT_GE(ids[0].toLongLong(), before);
    test_util::run(service().deletePlaylist(ids[2]));
    EXPECT_EQ(service().playlists().size(), 4);
}

// Replacing and clearing store without uploading; after clearAll the key holds "[]".
TEST_F(PlaylistServiceTest, replaceAndClearDoNotUpload) {
    test_util::run(service().replaceAll({Playlist(QStringLiteral("1"), QStringLiteral("Server"), {})}));
    EXPECT_TRUE(service().loaded());
    test_util::run(service().clearAll());
    EXPECT_EQ(prefs->getString(kKey), QStringLiteral("[]"));
    EXPECT_TRUE(uploads.isEmpty());

    // A suppressed sync sends nothing either; a plain change sends the stored text.
    AuthService::suppressCloudSync = true;
    create(QStringLiteral("Quiet"));
    EXPECT_TRUE(uploads.isEmpty());
    AuthService::suppressCloudSync = false;
    create(QStringLiteral("Loud"));
    ASSERT_EQ(uploads.size(), 1);
    EXPECT_EQ(uploads[0], prefs->getString(kKey));
}

// A refused write keeps memory equal to the store, and listeners still hear to re-read.
TEST_F(PlaylistServiceTest, refusedWriteKeepsThePreviousPlaylists) {
    test_util::run(service().loadPlaylists());
    create(QStringLiteral("Kept"));
    prefs->failWrites = true;
    create(QStringLiteral("Lost"));
    prefs->failWrites = false;
    ASSERT_EQ(service().playlists().size(), 1);
    EXPECT_EQ(service().playlists()[0].name, QStringLiteral("Kept"));
}

// A rename and a move each save the playlist in its usual record, upload it, and keep its id; a move
// goes by row, so a song listed twice moves only the entry asked for. A change that changes nothing
// (same name, same row, a row or id that does not exist) saves nothing.
TEST_F(PlaylistServiceTest, renameAndMoveSaveTheRecordAndUpload) {
    const QString id = QStringLiteral("1700000000000");
    test_util::run(
        service().replaceAll({Playlist(id, QStringLiteral("Mix"),
                                       {local(5, QStringLiteral("A")), local(6, QStringLiteral("B")),
                                        local(7, QStringLiteral("C")), local(5, QStringLiteral("A"))})}));
    QSignalSpy changed(&service(), &PlaylistService::changed);
    uploads.clear();

    test_util::run(service().renamePlaylist(id, QStringLiteral("Evening mix")));
    test_util::run(service().moveSongInPlaylist(id, 3, 1)); // A B C A -> A A B C
    test_util::run(service().moveSongInPlaylist(id, 0, 3)); // A A B C -> A B C A
    const Playlist expected(id, QStringLiteral("Evening mix"),
                            {local(5, QStringLiteral("A")), local(6, QStringLiteral("B")),
                             local(7, QStringLiteral("C")), local(5, QStringLiteral("A"))});
    const QString text = CloudLibrarySync::encodePlaylistsJson({expected});
    EXPECT_EQ(prefs->getString(kKey), text);
    EXPECT_EQ(changed.count(), 3);
    ASSERT_EQ(uploads.size(), 3);
    EXPECT_EQ(uploads.last(), text);
    EXPECT_EQ(CloudLibrarySync::decodePlaylistsJson(uploads[1])[0].songs[1].id, 5) << "the row moved, once";

    const int savesBefore = prefs->saves;
    test_util::run(service().renamePlaylist(id, QStringLiteral("Evening mix")));
    test_util::run(service().renamePlaylist(QStringLiteral("404"), QStringLiteral("Other")));
    for (const auto& [from, to] : {std::pair{1, 1}, {-1, 0}, {0, 4}, {4, 0}})
        test_util::run(service().moveSongInPlaylist(id, from, to));
    test_util::run(service().moveSongInPlaylist(QStringLiteral("404"), 0, 1));
    EXPECT_EQ(prefs->saves, savesBefore);
    EXPECT_EQ(changed.count(), 3);
    EXPECT_EQ(uploads.size(), 3);
}
