// SPDX-License-Identifier: GPL-3.0-or-later
// Scans of large and changing trees on the real file system.
#include "platform/platform.h"
#include "screens/library_screen_state.h"
#include "services/library_watcher.h"
#include "services/local_music_service.h"
#include "support/fresh_state.h"
#include "support/temp_tree.h"
#include "support/test_util.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/stat.h>

using test_util::run;

namespace {

class LocalMusicScanTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(_tmp.isValid());
        root = _tmp.path();
        _home = qgetenv("HOME");
        _homeSet = qEnvironmentVariableIsSet("HOME");
        _profile = qgetenv("USERPROFILE");
        _profileSet = qEnvironmentVariableIsSet("USERPROFILE");
        qunsetenv("USERPROFILE");
        qputenv("HOME", root.toUtf8()); // the default folder is root/Music
        std::swap(Platform::instance().preferencesImpl, _savedPrefs);
        test_util::freshState();
        LocalMusicService::pendingOpenPaths = QStringList();
    }
    void TearDown() override {
        LocalMusicService::scanSliceMs = _slice;
        LocalMusicService::pendingOpenPaths = QStringList();
        std::swap(Platform::instance().preferencesImpl, _savedPrefs);
        _homeSet ? qputenv("HOME", _home) : qunsetenv("HOME");
        _profileSet ? qputenv("USERPROFILE", _profile) : qunsetenv("USERPROFILE");
        temp_tree::removeAll(root.toUtf8());
    }

    /// @p count empty audio files named "<prefix><n>.mp3" in @p dir (under root).
    QString makeFiles(const QString& dir, int count, const char* prefix = "song ") {
        const QByteArray full = (root + u'/' + dir).toUtf8();
        EXPECT_TRUE(temp_tree::makeDirs(full));
        for (int i = 0; i < count; ++i)
            EXPECT_TRUE(temp_tree::makeFile(full + '/' + prefix + QByteArray::number(i) + ".mp3"));
        return root + u'/' + dir;
    }

    QString root;

private:
    QTemporaryDir _tmp;
    int _slice = LocalMusicService::scanSliceMs;
    QByteArray _home, _profile;
    bool _homeSet = false, _profileSet = false;
    std::unique_ptr<PreferencesStore> _savedPrefs;
};

} // namespace

TEST_F(LocalMusicScanTest, directoryScanningStopsAt20000SongsButOpenedFilesStillCount) {
    makeFiles(QStringLiteral("Music/Huge"), 25000);
    makeFiles(QStringLiteral("Music/Later"), 5);
    const QString stored =
        makeFiles(QStringLiteral("Opened"), 1, "stored ") + QStringLiteral("/stored 0.mp3");
    const QString pending =
        makeFiles(QStringLiteral("Cli"), 1, "pending ") + QStringLiteral("/pending 0.mp3");
    EXPECT_TRUE(
        Platform::instance().preferences().setStringList(QStringLiteral("desktop_music_files"), {stored}));
    LocalMusicService::pendingOpenPaths = {pending};

    LocalMusicService service;
    const QList<Song> songs = run(service.fetchLocalSongs());
    ASSERT_EQ(songs.size(), LocalMusicService::maxScannedSongs + 2);
    const auto has = [&](const QString& path) {
        return std::any_of(songs.begin(), songs.end(), [&](const Song& s) { return s.data == path; });
    };
    EXPECT_TRUE(has(stored));
    EXPECT_TRUE(has(pending));
    for (qsizetype i = 1; i < songs.size(); ++i)
        ASSERT_LE(songs[i - 1].title.toLower(), songs[i].title.toLower()) << i;
}

TEST_F(LocalMusicScanTest, theEventLoopRunsDuringAScanAndScansRunSideBySide) {
    makeFiles(QStringLiteral("Music/A"), 3000);
    makeFiles(QStringLiteral("Music/B/C"), 3000);
    LocalMusicService::scanSliceMs = 0; // give way at every chance

    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(0);

    LocalMusicService first;
    auto* second = new LocalMusicService;
    auto firstScan = first.fetchLocalSongs();
    auto secondScan = second->fetchLocalSongs();
    delete second; // the screen that started it went away mid-scan
    const QList<Song> a = run(std::move(firstScan));
    const QList<Song> b = run(std::move(secondScan));
    EXPECT_GT(ticks, 100);
    EXPECT_EQ(a.size(), 6000);
    EXPECT_EQ(b.size(), 6000);
    EXPECT_EQ(first.songs().size(), 6000);
}

TEST_F(LocalMusicScanTest, entriesVanishingMidScanAreSkippedAndTheRestIsKept) {
    makeFiles(QStringLiteral("Music/Big"), 3000);
    makeFiles(QStringLiteral("Music/Sub/Deeper"), 200);
    const QString kept = makeFiles(QStringLiteral("Kept"), 40);
    EXPECT_TRUE(
        Platform::instance().preferences().setStringList(QStringLiteral("desktop_music_folders"), {kept}));
    LocalMusicService::scanSliceMs = 0;

    // At the scan's first turn of the event loop the whole default folder goes away, while listings of
    // it are still being read.
    bool removed = false;
    QTimer::singleShot(0, [&] {
        temp_tree::removeAll((root + QStringLiteral("/Music")).toUtf8());
        removed = true;
    });
    LocalMusicService service;
    const QList<Song> songs = run(service.fetchLocalSongs());
    ASSERT_TRUE(removed);

    int fromKept = 0;
    int vanished = 0;
    for (const Song& s : songs) {
        if (s.data.startsWith(kept + u'/'))
            ++fromKept;
        else
            ++vanished;
    }
    EXPECT_EQ(fromKept, 40);
    // Only what was handled before the first turn (a few entries) can name files that are gone; the
    // thousands listed in the same batch but not yet handled must not become songs.
    EXPECT_LE(vanished, 32);
}

// The library's folders as the library page lists them: an added one is removed (its songs leave, the
// default folder stays), and a file copied into a watched folder appears without a rescan.
TEST_F(LocalMusicScanTest, addedFoldersAreListedRemovedAndWatched) {
    makeFiles(QStringLiteral("Music/Artist/Album"), 2);
    const QString added = makeFiles(QStringLiteral("Elsewhere"), 3);
    ASSERT_TRUE(
        Platform::instance().preferences().setStringList(QStringLiteral("desktop_music_folders"), {added}));
    LibraryWatcher::debounceMs = 50;

    LibraryScreenState page;
    ASSERT_TRUE(test_util::spinUntil([&] { return !page.loading() && page.loadsRunning() == 0; }));
    ASSERT_EQ(page.allSongsCount(), 5);
    const QVariantList folders = page.libraryFolders();
    ASSERT_EQ(folders.size(), 2);
    EXPECT_EQ(folders[0].toMap()[QStringLiteral("path")].toString(), root + QStringLiteral("/Music"));
    EXPECT_FALSE(folders[0].toMap()[QStringLiteral("removable")].toBool());
    EXPECT_EQ(folders[0].toMap()[QStringLiteral("songCount")].toInt(), 2);
    EXPECT_TRUE(folders[1].toMap()[QStringLiteral("removable")].toBool());
    EXPECT_EQ(folders[1].toMap()[QStringLiteral("songCount")].toInt(), 3);
    // The directories between a root and its songs are watched too: a new album under "Artist" is seen.
    EXPECT_TRUE(LibraryWatcher::instance().watched().contains(root + QStringLiteral("/Music/Artist")));

    // The default folder cannot be taken out; the added one can, and its songs leave the library.
    EXPECT_FALSE(page.removeFolder(root + QStringLiteral("/Music")));
    ASSERT_TRUE(page.removeFolder(added));
    ASSERT_TRUE(test_util::spinUntil([&] { return page.loadsRunning() == 0 && page.allSongsCount() == 2; }));
    EXPECT_EQ(page.libraryFolders().size(), 1);
    EXPECT_EQ(Platform::instance().preferences().getStringList(QStringLiteral("desktop_music_folders")),
              QStringList());

    // A file copied in: one reload after the quiet time, with the new song.
    QSignalSpy changed(&LibraryWatcher::instance(), &LibraryWatcher::libraryChanged);
    makeFiles(QStringLiteral("Music/Artist/New Album"), 1, "fresh ");
    ASSERT_TRUE(test_util::spinUntil([&] { return page.loadsRunning() == 0 && page.allSongsCount() == 3; }));
    EXPECT_EQ(changed.count(), 1);
    LibraryWatcher::debounceMs = 1500;
}
