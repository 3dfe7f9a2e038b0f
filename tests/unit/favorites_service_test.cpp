// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/platform.h"
#include "services/auth_service.h"
#include "services/cloud_library_sync.h"
#include "services/favorites_service.h"
#include "support/faulty_disk.h"
#include "support/fresh_state.h"
#include "support/test_util.h"

#include <QCoroSignal>
#include <QCoroTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

namespace {

// A favorite is kept under two keys: its id in a string list and its full record in a JSON text.
// The tests read and write both directly, so they can check that the two agree or set up states
// where they don't.
const QString kIds = QStringLiteral("favorite_song_ids");
const QString kMeta = QStringLiteral("favorite_song_meta");

// The path is built from the id, so two local songs with different ids also differ in path. A
// match between them has to come from title, artist and duration.
Song local(int64_t id, const QString& title, const QString& artist = QStringLiteral("<unknown>"),
           int64_t duration = 0) {
    return Song{.id = id,
                .title = title,
                .artist = artist,
                .duration = duration,
                .data = QStringLiteral("/music/%1.mp3").arg(id)};
}

// An empty address leaves uri unset and data empty, which gives a station that can't be matched by
// address.
Song radio(int64_t id, const QString& title, const QString& address) {
    return Song{.id = id,
                .title = title,
                .artist = QStringLiteral("Radio"),
                .data = address,
                .uri = address.isEmpty() ? std::nullopt : std::optional<QString>(address),
                .sourceKind = SongSourceKind::radio};
}

QList<int64_t> ids(const QList<Song>& songs) {
    QList<int64_t> out;
    for (const Song& s : songs)
        out.append(s.id);
    return out;
}

// Drives the service singleton through blocking helpers and looks at its three outputs: the id
// list, the records and the texts offered for upload. Static hooks on AuthService are set before
// and reset after each test, since they would otherwise carry over.
class FavoritesTest : public ::testing::Test {
protected:
    void SetUp() override {
        prefs = &test_util::freshState();
        AuthService::suppressCloudSync = false;
        // Only patches that carry favorites are noted, so an empty uploads list means no favorites
        // were sent, whatever else was synced.
        AuthService::syncObserver = [this](const AuthService::ProfilePatch& p) {
            if (p.favoritesJson)
                uploads.append(*p.favoritesJson);
        };
    }
    void TearDown() override {
        // The observer captures this fixture, so it must be gone before the fixture is destroyed.
        AuthService::syncObserver = nullptr;
        AuthService::suppressCloudSync = false;
    }
    static FavoritesService& fav() { return FavoritesService::instance(); }
    bool isFavorite(const Song& s) { return test_util::run(fav().isFavorite(s)); }
    bool toggle(const Song& s) { return test_util::run(fav().toggleFavorite(s)); }
    // A missing key reads as an empty list here. A test that must tell a removed key from an empty
    // one has to ask containsKey.
    QStringList storedIds() const { return prefs->getStringList(kIds).value_or(QStringList{}); }
    QList<Song> records() const { return CloudLibrarySync::decodeFavoritesMeta(prefs->getString(kMeta)); }
    // Writes the records past the service and leaves the id list alone, so there is no upload and
    // the two keys may disagree on purpose.
    void storeRecords(const QList<Song>& songs) {
        EXPECT_TRUE(prefs->setString(kMeta, CloudLibrarySync::encodeFavoritesMeta(songs)));
    }

    // Not owned. A test that installs another store must point this at it before using the
    // stored-state helpers, as the refused-save test does.
    MemoryPreferencesStore* prefs = nullptr;
    QStringList uploads;
};

} // namespace

TEST_F(FavoritesTest, toggleStoresIdAndRecordAndUploads) {
    const Song s = local(5, QStringLiteral("Tune"), QStringLiteral("Band"), 1000);
    QSignalSpy spy(&fav(), &FavoritesService::revisionChanged);
    const int before = fav().revision();

    EXPECT_TRUE(toggle(s));
    EXPECT_EQ(storedIds(), QStringList{QStringLiteral("5")});
    EXPECT_EQ(*prefs->getString(kMeta), CloudLibrarySync::encodeFavoritesMeta({s}));
    EXPECT_TRUE(isFavorite(s));
    // Both keys are written in one toggle, yet the revision rises by one and the signal fires
    // once, so listeners refresh once per change.
    EXPECT_EQ(fav().revision(), before + 1);
    EXPECT_EQ(spy.count(), 1);
    ASSERT_EQ(uploads.size(), 1);
    EXPECT_EQ(uploads[0], CloudLibrarySync::encodeFavoritesMeta({s}));

    EXPECT_FALSE(toggle(s));
    EXPECT_FALSE(isFavorite(s));
    EXPECT_EQ(storedIds(), QStringList{});
    // Removing the last favorite leaves an empty array in the store and uploads the same text;
    // clearing, in contrast, removes the keys.
    EXPECT_EQ(*prefs->getString(kMeta), QStringLiteral("[]"));
    EXPECT_EQ(uploads.last(), QStringLiteral("[]"));
}

TEST_F(FavoritesTest, toggleTwiceRestoresStateAndDropsUnparsableIds) {
    const Song other = local(9, QStringLiteral("Other"));
    // "12x" must be dropped whole rather than read as 12. The two toggles add and remove 5, and
    // the list is rewritten from the parsed ids, which leaves just 9.
    EXPECT_TRUE(
        prefs->setStringList(kIds, {QStringLiteral("9"), QStringLiteral("abc"), QStringLiteral("12x")}));
    storeRecords({other});
    const Song s = local(5, QStringLiteral("Tune"));
    toggle(s);
    toggle(s);
    EXPECT_EQ(storedIds(), QStringList{QStringLiteral("9")});
    EXPECT_EQ(ids(records()), QList<int64_t>{9});
    EXPECT_EQ(test_util::run(fav().getFavoriteIds()), QList<int64_t>{9});
}

TEST_F(FavoritesTest, movedFileIsStillAFavoriteAndTogglingRemovesTheOldRecord) {
    // Favorited under an earlier id; the rescan gives the moved file a new id and path.
    const Song before = local(111, QStringLiteral("Night Drive"), QStringLiteral("<unknown>"));
    toggle(before);
    // Id and path both differ from the stored record; title, artist and duration still agree, and
    // that is enough for a match.
    Song moved = local(222, QStringLiteral("Night Drive"), QStringLiteral("<unknown>"));
    moved.data = QStringLiteral("/new/folder/night drive.mp3");

    EXPECT_TRUE(isFavorite(moved));
    // The listing gives the song as the library now knows it, id 222, and not the stored record
    // with id 111, whose path is outdated.
    EXPECT_EQ(ids(test_util::run(fav().allFavorites({moved}))), QList<int64_t>{222});

    EXPECT_FALSE(toggle(moved)); // un-favorites instead of adding a second record
    EXPECT_TRUE(records().isEmpty());
}

TEST_F(FavoritesTest, sameSongRulesByKind) {
    // The id list stays empty, so each answer below comes from comparing with these three records.
    storeRecords({
        radio(-1, QStringLiteral("Jazz"), QStringLiteral("http://jazz")),
        radio(-2, QStringLiteral("Empty address"), QString()),
        local(3, QStringLiteral("Song"), QStringLiteral("Artist"), 1000),
    });
    struct Case {
        const char* name;
        Song song;
        bool favorite;
    };
    // Stations with an address on both sides are compared by address with outer spaces ignored, so
    // the title doesn't matter. If either address is blank, title and artist decide, ignoring
    // case. Local songs also need the same duration: 1000 matches 1000 but not 2000. A podcast
    // doesn't match a radio record even with equal title and address, but an equal id matches
    // whatever the rest says, as local(-1) shows.
    const Case cases[] = {
        {"radio by address, other title",
         radio(-50, QStringLiteral("Other"), QStringLiteral(" http://jazz ")), true},
        {"radio by another address", radio(-51, QStringLiteral("Jazz"), QStringLiteral("http://rock")),
         false},
        {"radio with blank address by keys",
         Song{.id = -52,
              .title = QStringLiteral("empty ADDRESS"),
              .artist = QStringLiteral("Radio"),
              .data = QString(),
              .sourceKind = SongSourceKind::radio},
         true},
        {"record without address vs song with one",
         radio(-53, QStringLiteral("Empty address"), QStringLiteral("http://e")), true},
        {"local by keys", local(77, QStringLiteral(" song "), QStringLiteral("ARTIST"), 1000), true},
        {"local with another duration", local(77, QStringLiteral("Song"), QStringLiteral("Artist"), 2000),
         false},
        {"podcast never matches a radio record",
         Song{.id = -54,
              .title = QStringLiteral("Jazz"),
              .artist = QStringLiteral("Radio"),
              .data = QStringLiteral("http://jazz"),
              .sourceKind = SongSourceKind::podcast},
         false},
        {"same id, nothing else alike", local(-1, QStringLiteral("x"), QStringLiteral("y")), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isFavorite(c.song), c.favorite);
    }
}

TEST_F(FavoritesTest, togglingOneOfTwoStationsWithOneAddressRemovesBoth) {
    storeRecords({radio(-1, QStringLiteral("Jazz"), QStringLiteral("http://jazz")),
                  radio(-2, QStringLiteral("Jazz HD"), QStringLiteral("http://jazz")),
                  radio(-3, QStringLiteral("Rock"), QStringLiteral("http://rock"))});
    EXPECT_TRUE(
        prefs->setStringList(kIds, {QStringLiteral("-1"), QStringLiteral("-2"), QStringLiteral("-3")}));
    // Records are removed by the same-song rule, so -1 takes -2 with it through the shared
    // address. Ids are removed by value, so only -1 leaves the id list.
    EXPECT_FALSE(toggle(radio(-1, QStringLiteral("Jazz"), QStringLiteral("http://jazz"))));
    EXPECT_EQ(ids(records()), QList<int64_t>{-3});
    // The id of the second station stays in the id list: it is its own song.
    EXPECT_EQ(storedIds(), (QStringList{QStringLiteral("-2"), QStringLiteral("-3")}));
}

TEST_F(FavoritesTest, allFavoritesWithoutLocalSongsGivesStationsAndEpisodesInOrder) {
    const Song ep{.id = -20,
                  .title = QStringLiteral("Ep"),
                  .artist = QStringLiteral("Pod"),
                  .data = QStringLiteral("https://p/1.mp3"),
                  .sourceKind = SongSourceKind::podcast};
    storeRecords(
        {local(1, QStringLiteral("a")), radio(-10, QStringLiteral("R"), QStringLiteral("http://r")), ep});
    // With no library the local record has no song to stand for it and is left out. Stations and
    // episodes play from their own address, so they are listed from their records in stored order.
    EXPECT_EQ(ids(test_util::run(fav().allFavorites({}))), (QList<int64_t>{-10, -20}));
    EXPECT_EQ(records().size(), 3); // nothing is dropped from the store by listing
}

TEST_F(FavoritesTest, storedRemoteRecordWithIdZeroGetsANegativeId) {
    EXPECT_TRUE(prefs->setString(
        kMeta, QStringLiteral(R"([{"id":0,"title":"FM","data":"http://fm","sourceKind":"radio"}])")));
    const QList<Song> shown = test_util::run(fav().allFavorites({}));
    ASSERT_EQ(shown.size(), 1);
    // The id is computed from the kind and the address, so the same station gets the same id each
    // time it is listed.
    EXPECT_EQ(shown[0].id, Song::remoteIdFor(QStringLiteral("radio:http://fm")));
}

TEST_F(FavoritesTest, damagedRecordsCountAsNoneAndAreOverwrittenOnSave) {
    EXPECT_TRUE(prefs->setString(kMeta, QStringLiteral("{broken")));
    const Song s = local(5, QStringLiteral("Tune"));
    // Text that can't be parsed reads as no records instead of failing, and the toggle below then
    // replaces it with a valid array.
    EXPECT_FALSE(isFavorite(s));
    toggle(s);
    EXPECT_EQ(ids(records()), QList<int64_t>{5});
}

TEST_F(FavoritesTest, cloudTextIsBuiltFromIdsWhenNoRecordsExist) {
    EXPECT_TRUE(
        prefs->setStringList(kIds, {QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("404")}));
    const QList<Song> library = {local(1, QStringLiteral("one")), local(2, QStringLiteral("two")),
                                 local(3, QStringLiteral("three"))};
    uploads.clear();
    // With no records to go by, the ids pick songs from the library: 2 and 1 are found, 404 is
    // not. The text follows the library's order, 1 then 2, and not the order of the ids.
    const QString text = test_util::run(fav().encodeFavoritesForCloud(library));
    // Local-list order; the ids with no song on this device stay in the id list.
    EXPECT_EQ(text, CloudLibrarySync::encodeFavoritesMeta({library[0], library[1]}));
    // The records built here are saved as well, so the next call can start from them. The text is
    // returned to the caller and not uploaded by this method itself.
    EXPECT_EQ(*prefs->getString(kMeta), text);
    EXPECT_EQ(storedIds(), (QStringList{QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("404")}));
    EXPECT_TRUE(uploads.isEmpty());
}

TEST_F(FavoritesTest, cloudTextRematchesAndCleansOrKeepsRecords) {
    // Rematched: the store is cleaned up to the songs found.
    storeRecords({local(100, QStringLiteral("one")), local(101, QStringLiteral("gone"))});
    EXPECT_TRUE(prefs->setStringList(kIds, {QStringLiteral("100"), QStringLiteral("101")}));
    const QList<Song> library = {local(1, QStringLiteral("one"))};
    // Record 100 is matched to library song 1 by title, artist and duration, and 101 has no
    // counterpart. Since something matched, both keys are rewritten, which changes the ids from
    // 100 and 101 to 1.
    EXPECT_EQ(test_util::run(fav().encodeFavoritesForCloud(library)),
              CloudLibrarySync::encodeFavoritesMeta(library));
    EXPECT_EQ(storedIds(), QStringList{QStringLiteral("1")});

    // Nothing matches but records exist: they are sent unchanged and nothing is saved.
    storeRecords({local(101, QStringLiteral("gone"))});
    // The id list still holds 1 from the first half, and the library has that song, yet the stored
    // record decides what is sent. Dropping unmatched records here would wipe the cloud copy from
    // a device that has none of the files.
    const int rev = fav().revision();
    EXPECT_EQ(test_util::run(fav().encodeFavoritesForCloud(library)),
              CloudLibrarySync::encodeFavoritesMeta({local(101, QStringLiteral("gone"))}));
    EXPECT_EQ(fav().revision(), rev);
    EXPECT_TRUE(uploads.isEmpty());
}

TEST_F(FavoritesTest, replaceAllAndClear) {
    // Song 1 comes twice on purpose. The id list keeps it once, while the records are stored as
    // given, so there are two ids but three records.
    const QList<Song> restored = {local(1, QStringLiteral("a")),
                                  radio(-5, QStringLiteral("r"), QStringLiteral("http://r")),
                                  local(1, QStringLiteral("a"))};
    test_util::run(fav().replaceAll(restored));
    EXPECT_EQ(storedIds(), (QStringList{QStringLiteral("1"), QStringLiteral("-5")}));
    EXPECT_EQ(records().size(), 3);
    EXPECT_TRUE(uploads.isEmpty());

    int rev = fav().revision();
    // Passing false clears without telling the cloud: both keys go and the revision still rises,
    // so the screen is refreshed.
    test_util::run(fav().clearFavorites(false));
    EXPECT_FALSE(prefs->containsKey(kIds));
    EXPECT_FALSE(prefs->containsKey(kMeta));
    EXPECT_EQ(fav().revision(), rev + 1);
    EXPECT_TRUE(uploads.isEmpty());

    // Clearing what is already empty still uploads an empty array, so the cloud copy is emptied
    // even when this device had nothing left.
    test_util::run(fav().clearFavorites());
    EXPECT_EQ(uploads, QStringList{QStringLiteral("[]")});

    // The flag stops uploads and nothing else. The toggle and the clear each raise the revision,
    // but uploads stays at the one entry from before.
    AuthService::suppressCloudSync = true;
    rev = fav().revision();
    toggle(local(3, QStringLiteral("c")));
    test_util::run(fav().clearFavorites());
    EXPECT_EQ(fav().revision(), rev + 2);
    EXPECT_EQ(uploads.size(), 1);
}

/// Refuses writes to one key, as a full disk might halfway through a save.
class RefusingStore : public MemoryPreferencesStore {
public:
    // Set this after seeding the store, because seeding the same key would be refused too.
    QString refusedKey;
    bool set(const QString& key, const PrefValue& value) override {
        return key == refusedKey ? false : MemoryPreferencesStore::set(key, value);
    }
};

TEST_F(FavoritesTest, aRefusedSaveKeepsThePreviousStateInBothKeys) {
    const Song kept = local(1, QStringLiteral("Kept"));
    toggle(kept);
    const QStringList idsBefore = storedIds();
    const QString metaBefore = *prefs->getString(kMeta);

    // Each key is refused in turn, so the test covers a failure on the first write and on the
    // second, in whichever order the service makes them. When the second is refused, the first has
    // to be undone.
    for (const QString& refused : {kMeta, kIds}) {
        SCOPED_TRACE(refused.toStdString());
        auto store = std::make_unique<RefusingStore>();
        EXPECT_TRUE(store->setStringList(kIds, idsBefore));
        EXPECT_TRUE(store->setString(kMeta, metaBefore));
        store->refusedKey = refused;
        // The raw pointer is taken before the store is moved into the platform, because the
        // unique_ptr is empty afterwards.
        prefs = store.get();
        Platform::instance().preferencesImpl = std::move(store);
        uploads.clear();

        const Song s = local(2, QStringLiteral("New"));
        // The answer is false although a favorite was asked for: neither key changed, so song 2 is
        // not a favorite, and a heart drawn from the answer matches the store.
        EXPECT_FALSE(toggle(s)); // answers the state actually stored
        EXPECT_FALSE(isFavorite(s));
        EXPECT_EQ(storedIds(), idsBefore);
        EXPECT_EQ(*prefs->getString(kMeta), metaBefore);
        EXPECT_TRUE(uploads.isEmpty());
    }
}

namespace {

/// What the store file itself holds under @p key, read past the store's memory.
QString onDisk(const QString& path, const QString& key) {
    // A second, read-only connection sees just what was committed to the file, not values the
    // store still holds in memory. A missing key gives an empty string.
    sqlite3* db = nullptr;
    QString out;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "SELECT value FROM prefs WHERE key = ?1", -1, &st, nullptr);
        const QByteArray k = key.toUtf8();
        sqlite3_bind_text(st, 1, k.constData(), int(k.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(st) == SQLITE_ROW)
            out = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        // The column text belongs to the statement and ends with it, so it is copied into out
        // before this call.
        sqlite3_finalize(st);
    }
    // SQLite may hand back a connection even when opening fails, so it is closed on both paths.
    sqlite3_close_v2(db);
    return out;
}

QList<int64_t> recordIdsOnDisk(const QString& path) {
    return ids(CloudLibrarySync::decodeFavoritesMeta(onDisk(path, kMeta)));
}

} // namespace

// A heart clicked on a full disk: the player shows the new state at once, the file keeps the ids and
// records of the state before until space returns, and then takes both of the new state together.
TEST_F(FavoritesTest, aFullDiskKeepsIdsAndRecordsOfOneState) {
    // Locals are destroyed in reverse order, so the directory outlasts the disk. The fixture's
    // prefs is not the store used in this test; checks go through the service or read the file.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("p.sqlite"));
    FaultyDisk disk;
    auto owned = std::make_unique<SqlitePreferencesStore>(path);
    SqlitePreferencesStore* store = owned.get();
    Platform::instance().preferencesImpl = std::move(owned);
    const Song a = local(1, QStringLiteral("A"));
    const Song b = radio(-5, QStringLiteral("B"), QStringLiteral("http://radio.example/b"));
    ASSERT_TRUE(toggle(a));

    // This differs from a refused write: the store accepts the value in memory and keeps it
    // pending, so the toggle answers true and the service shows both favorites.
    FaultyDisk::writeError = SQLITE_FULL;
    EXPECT_TRUE(toggle(b));
    EXPECT_TRUE(isFavorite(b));
    EXPECT_EQ(ids(test_util::run(fav().allFavorites({a}))), (QList<int64_t>{1, -5}));
    // The file must hold the earlier state under both keys. One key with -5 and the other without
    // it would be a mix of two states after a restart.
    EXPECT_EQ(onDisk(path, kIds), QStringLiteral("[\"1\"]"));
    EXPECT_EQ(recordIdsOnDisk(path), QList<int64_t>{1});

    FaultyDisk::writeError = 0;
    // The pending values of both keys are written now, without another toggle, and the file
    // catches up with what the service has been showing.
    EXPECT_TRUE(store->retryPendingWrites());
    EXPECT_EQ(onDisk(path, kIds), QStringLiteral("[\"1\",\"-5\"]"));
    EXPECT_EQ(recordIdsOnDisk(path), (QList<int64_t>{1, -5}));
    // The store goes before the disk it writes through.
    Platform::instance().preferencesImpl = std::make_unique<MemoryPreferencesStore>();
}

// Overlapping toggles run one after another in the order they were asked for: the second click
// un-favorites, and the keys never disagree or hold a song twice.
TEST_F(FavoritesTest, overlappingTogglesAreOrdered) {
    const Song s = local(5, QStringLiteral("Tune"));
    for (int clicks = 1; clicks <= 4; ++clicks) {
        SCOPED_TRACE(clicks);
        // Each round starts with no favorites, so the expected answers depend on the number of
        // clicks alone.
        test_util::run(fav().clearFavorites(false));
        std::vector<QCoro::Task<bool>> started;
        // A QCoro task starts running when it is called, so all the toggles are under way or
        // queued before the first one is awaited.
        for (int i = 0; i < clicks; ++i)
            started.push_back(fav().toggleFavorite(s));
        QList<bool> answers;
        for (auto& t : started)
            answers.append(test_util::run(std::move(t)));
        // Answers alternate from true, so an odd number of clicks ends as a favorite: three give
        // true, false, true and leave 5 stored once, while four leave both keys empty.
        for (int i = 0; i < clicks; ++i)
            EXPECT_EQ(answers[i], i % 2 == 0);
        const bool favorite = clicks % 2 == 1;
        EXPECT_EQ(storedIds(), favorite ? QStringList{QStringLiteral("5")} : QStringList{});
        EXPECT_EQ(ids(records()), favorite ? QList<int64_t>{5} : QList<int64_t>{});
    }
}

// A change that waits while it holds its turn keeps a later one out until it has finished.
TEST(SerialQueueTest, laterOperationWaitsForTheEarlierOne) {
    SerialQueue queue;
    QStringList events;
    // The lambda must stay a named local. Its captures live in the lambda object and not in the
    // coroutine, which uses them again after each suspension.
    auto slow = [&]() -> QCoro::Task<> {
        // No call gives the turn back; it ends when this local is destroyed at the end of the
        // coroutine. Without a name it would end at once, and the sleep would no longer be
        // covered.
        const auto turn = co_await queue.next();
        events.append(QStringLiteral("slow start"));
        co_await QCoro::sleepFor(std::chrono::milliseconds(5));
        events.append(QStringLiteral("slow end"));
    };
    // The name is taken by value so that the coroutine holds its own copy. A reference would point
    // to a temporary that is gone by the time the turn comes.
    auto quick = [&](QString name) -> QCoro::Task<> {
        const auto turn = co_await queue.next();
        events.append(name);
    };
    auto a = slow();
    auto b = quick(QStringLiteral("b"));
    auto c = quick(QStringLiteral("c"));
    // The slow operation got its turn at once and is in its sleep, so it doesn't count as waiting;
    // b and c do.
    EXPECT_EQ(queue.waiting(), 2);
    // Awaiting the last one first shows that the order comes from the queue and not from the order
    // in which the results are collected.
    test_util::run(std::move(c));
    test_util::run(std::move(a));
    test_util::run(std::move(b));
    EXPECT_EQ(events, (QStringList{QStringLiteral("slow start"), QStringLiteral("slow end"),
                                   QStringLiteral("b"), QStringLiteral("c")}));
    EXPECT_FALSE(queue.busy());
}
