// SPDX-License-Identifier: GPL-3.0-or-later
// The library and album pages' states on small trees, playing through the real player service on a
// fake sink.
#include "screens/album_detail_screen_state.h"
#include "screens/albums_screen_state.h"
#include "screens/library_screen_state.h"

#include "audio_test_helpers.h"
#include "platform/platform.h"
#include "services/local_music_service.h"
#include "services/player_service.h"
#include "services/tag_service.h"
#include "support/fake_file_picker.h"
#include "support/fresh_state.h"
#include "support/tagged_files.h"
#include "support/temp_tree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using audio_test::Tones;
using test_util::run;
using test_util::spinUntil;

// Checks how the library page, the album list and the album page group, order, search and play
// songs found in a folder tree. A test first lays out its songs, stored folders or pending files,
// and only then builds a page state, because building the state already starts the scan. It then
// waits for the load to finish before reading songs, folders or albums. Playback goes from the
// page state into the process-wide player service, so those checks read the queue and position
// back from the handler. Environment, file picker and static scan settings are shared by the whole
// process, which is why the fixture sets them before a test and tidies up after it.
void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace {

// Keeps list order and duplicates, so one comparison checks both which songs are there and how
// they are sorted. The songs made here have no tags of their own, so their titles are the file
// names without the ending: two.wav becomes "two".
QStringList titles(const QList<Song>& songs) {
    QStringList out;
    for (const Song& song : songs)
        out << song.title;
    return out;
}

// Gives a test its own home folder with an empty Music folder, a scripted file picker and a player
// that is not playing a song from an earlier test.
class LibraryScreensTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(_tmp.isValid());
        root = _tmp.path();
        home = root + QStringLiteral("/home");
        ASSERT_TRUE(QDir().mkpath(home + QStringLiteral("/Music")));
        _savedHome = qgetenv("HOME");
        qputenv("HOME", home.toUtf8());
        // With this variable gone, HOME is the only one of the two that can name a home folder, so
        // a scan cannot pick up the real user's music through it.
        qunsetenv("USERPROFILE");
        auto fake = std::make_unique<FakeFilePicker>();
        // The plain pointer has to be taken before the move below, which leaves the unique_ptr
        // empty. Platform owns the picker from then on; the fixture only uses the pointer to
        // script answers and count calls.
        picker = fake.get();
        Platform::instance().filePickerImpl = std::move(fake);
        test_util::freshState();
        // The list is static: paths left by an earlier test would be taken by the next page's
        // first load and start playing.
        LocalMusicService::pendingOpenPaths = QStringList();
        // Scans give way as often as they can, so that loads really overlap and a page can close
        // during one.
        LocalMusicService::scanSliceMs = 0;
        // One handler for the whole process: the service takes only one.
        if (!player().isAttached())
            run(player().attachHandler(new KorvaneAudioHandler()));
        // One audio file serves as the target of the links that song() makes, so trees with dozens
        // of songs need no further audio data.
        tone = Tones::instance().get(QStringLiteral("wav"), 30000);
    }
    void TearDown() override {
        LocalMusicService::pendingOpenPaths = QStringList();
        // The setting is static and would otherwise stay at the zero from SetUp for other tests in
        // the same process.
        LocalMusicService::scanSliceMs = 8;
        // The handler outlives the test, while the files it plays are links in a folder that is
        // deleted with the fixture. Playback therefore stops here, before the members are
        // destroyed.
        if (player().currentSong())
            run(player().stop());
        qputenv("HOME", _savedHome);
    }

    static PlayerService& player() { return PlayerService::instance(); }
    // Dereferences the service's handler, so it may be used only once SetUp has attached one.
    static KorvaneAudioHandler& handler() { return *player().audioHandler(); }

    /// A playable file at @p relative under the temporary folder; its full path.
    QString song(const QString& relative) {
        const QString path = root + u'/' + relative;
        // The checks in this helper are EXPECT and not ASSERT because a fatal assertion returns
        // without a value, which a function returning QString does not allow.
        EXPECT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        // The link's own name gives the song its title. Linking fails if the name already exists,
        // so using the same relative path twice in a test is reported here.
        EXPECT_TRUE(QFile::link(tone, path)) << path.toStdString();
        return path;
    }
    // Call this before building a page state, since the first scan starts in the constructor. The
    // stored folders add to the Music folder under home and do not replace it.
    void storeFolders(const QStringList& folders) {
        EXPECT_TRUE(Platform::instance().preferences().setStringList(QStringLiteral("desktop_music_folders"),
                                                                     folders));
    }
    // Loads can overlap, so the count must reach zero as well as the loading flag clearing;
    // otherwise a later load could still replace what the test is about to check. The wait can
    // fail, so callers assert the result.
    static bool settled(const LibraryScreenState& state) {
        return spinUntil([&] { return state.loadsRunning() == 0 && !state.loading(); });
    }
    /// Waits until the player's queue holds @p expected and plays the song at @p index of it.
    static bool playing(const QStringList& expected, int index) {
        // Queue, index, current song and playing state are tested together in one pass, since they
        // need not change at the same moment. The index must lie within the expected list, as it
        // is used to look up the title there.
        return spinUntil([&] {
            const auto current = player().currentSong();
            return titles(handler().songQueue()) == expected && handler().currentIndex() == index &&
                   current && current->title == expected[index] && player().player()->playing();
        });
    }

    QString root;
    QString home;
    QString tone;
    FakeFilePicker* picker = nullptr;

private:
    // Deleted with the fixture object, which happens after TearDown, so the files still exist
    // while playback is being stopped.
    QTemporaryDir _tmp;
    QByteArray _savedHome;
};

} // namespace

// Folders are sorted by the first title in them: alpha, bravo, charlie, golf puts Studio ahead of
// the three named Live. Only names that occur more than once need more than the name to be told
// apart.
TEST_F(LibraryScreensTest, foldersAreOnePerDirectoryInFirstTitleOrderAndSharedNamesSayWhere) {
    // Three folders named Live in different places: two under folders named A.
    song(QStringLiteral("x/A/Live/bravo.wav"));
    song(QStringLiteral("x/A/Live/delta.wav"));
    song(QStringLiteral("x/B/Live/charlie.wav"));
    song(QStringLiteral("x/B/Live/echo.wav"));
    song(QStringLiteral("y/A/Live/golf.wav"));
    song(QStringLiteral("home/Music/Studio/alpha.wav"));
    song(QStringLiteral("home/Music/Studio/foxtrot.wav"));
    storeFolders({root + QStringLiteral("/x/A"), root + QStringLiteral("/x/B"), root + QStringLiteral("/y")});

    LibraryScreenState state;
    EXPECT_TRUE(state.loading()) << "the shimmer shows until the first scan ends";
    ASSERT_TRUE(settled(state));
    EXPECT_EQ(state.folderNames(), (QStringList{"Studio", "Live", "Live", "Live"}));
    const QStringList keys = state.folderKeys();
    ASSERT_EQ(keys.size(), 4);
    EXPECT_EQ(keys[0], QStringLiteral("Studio")) << "a name of one directory opens it, as before";
    // What one folder card should offer: the key that opens it, the text saying where it lies, and
    // its songs in title order.
    struct Card {
        QString key;
        QString parent;
        QStringList titles;
    };
    // The first entry only keeps the indices in step with the model; the loop starts at 1 and
    // Studio's key and parent are checked separately. Of the three Live folders, the one in B is
    // told apart by "B" alone, while the two in folders named A need the full parent path. The key
    // of a shared name is always the folder's full path.
    const QList<Card> cards{
        {QString(), QString(), {"alpha", "foxtrot"}},
        {root + QStringLiteral("/x/A/Live"), root + QStringLiteral("/x/A"), {"bravo", "delta"}},
        {root + QStringLiteral("/x/B/Live"), QStringLiteral("B"), {"charlie", "echo"}},
        {root + QStringLiteral("/y/A/Live"), root + QStringLiteral("/y/A"), {"golf"}}};
    ASSERT_EQ(state.folders()->count(), 4);
    for (int i = 1; i < cards.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(keys[i], cards[i].key);
        EXPECT_EQ(titles(state.folderSongs(keys[i])), cards[i].titles);
        const QModelIndex card = state.folders()->index(i);
        EXPECT_EQ(card.data(FolderListModel::NameRole).toString(), QStringLiteral("Live"));
        EXPECT_EQ(card.data(FolderListModel::KeyRole).toString(), cards[i].key);
        EXPECT_EQ(card.data(FolderListModel::ParentRole).toString(), cards[i].parent);
        EXPECT_EQ(card.data(FolderListModel::SongCountRole).toInt(), cards[i].titles.size());
    }
    EXPECT_TRUE(state.folders()->index(0).data(FolderListModel::ParentRole).toString().isEmpty());
    // Two songs each in x/A/Live, x/B/Live and Studio, and one in y/A/Live.
    EXPECT_EQ(state.allSongsCount(), 7);
    EXPECT_FALSE(state.folderOpen());
    EXPECT_EQ(state.shownSongs().size(), 7);

    // Opening goes by key, since the name Live would fit three folders. The open folder's name is
    // still the plain one.
    state.openFolder(keys[2]);
    EXPECT_EQ(state.openFolderName(), QStringLiteral("Live"));
    EXPECT_EQ(titles(state.shownSongs()), (QStringList{"charlie", "echo"}));
    // The ids stored elsewhere (favorites, history, playlists) do not depend on the folders.
    EXPECT_EQ(state.shownSongs().first().id,
              LocalMusicService::_stableId(root + QStringLiteral("/x/B/Live/charlie.wav")));
}

// The untagged files carry a raw artist that contains "<unknown>", so a query such as "nkn" finds
// all five songs of the folder although no title has it. The search looks at that raw value and
// not at the "Unknown Artist" shown on album pages.
TEST_F(LibraryScreensTest, searchLowerCasesTheQueryAndLooksAtTitleAndRawArtist) {
    for (const char* name : {"Morning Song", "evening song", "Night Drive", "Songbird", "drive home"})
        song(QStringLiteral("home/Music/Mix/%1.wav").arg(QLatin1String(name)));
    song(QStringLiteral("home/Music/Other/song elsewhere.wav"));
    // Enough other songs that a folder's search looks at its rows one by one, while a search over
    // all songs goes through every title at once: both ways are checked.
    for (int i = 0; i < 40; ++i)
        song(QStringLiteral("home/Music/Other/filler %1.wav").arg(i, 2, 10, QLatin1Char('0')));
    LibraryScreenState state;
    ASSERT_TRUE(settled(state));
    state.openFolder(QStringLiteral("Mix"));
    // The sixth song with "song" in its title lies in Other and must not turn up while Mix is
    // open.
    ASSERT_EQ(state.shownSongs().size(), 5);

    struct Case {
        QString query;
        QStringList shown;
    };
    // The queries run in this order on one state. From "dri" through "driv" to "drive h" the
    // result can only shrink; the following "d" must bring back rows that were dropped. Blanks
    // count: " song" finds "evening song" but not "Songbird", and "song " finds nothing because no
    // title has a blank after that word.
    const QList<Case> cases = {
        {QStringLiteral("SONG"), {"evening song", "Morning Song", "Songbird"}},
        {QStringLiteral("song "), {}}, // not trimmed
        {QStringLiteral(" song"), {"evening song", "Morning Song"}},
        {QStringLiteral("nkn"), {"drive home", "evening song", "Morning Song", "Night Drive", "Songbird"}},
        {QStringLiteral("<UNKNOWN>"),
         {"drive home", "evening song", "Morning Song", "Night Drive", "Songbird"}},
        {QStringLiteral("dri"), {"drive home", "Night Drive"}},
        {QStringLiteral("driv"), {"drive home", "Night Drive"}},
        {QStringLiteral("drive h"), {"drive home"}},
        {QStringLiteral("d"), {"drive home", "Night Drive", "Songbird"}}, // wider again after narrowing
        {QStringLiteral("zzz"), {}},
        {QString(), {"drive home", "evening song", "Morning Song", "Night Drive", "Songbird"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query.toStdString());
        state.setSearchText(c.query);
        // Read straight after setting the text, with no wait: the list and its model must both be
        // up to date when setSearchText returns.
        EXPECT_EQ(titles(state.shownSongs()), c.shown);
        EXPECT_EQ(state.shownSongsModel()->count(), c.shown.size());
    }

    // With no folder open the search covers every song.
    state.closeFolder();
    // "drive home" and "evening song" are neighbours in title order, so "homeevening" would match
    // if titles were searched as one run of text without regard to where each ends. "filler 3"
    // finds 30 to 39 but not "filler 03", whose number starts with a zero.
    const QList<Case> all = {
        {QStringLiteral("SONG"), {"evening song", "Morning Song", "song elsewhere", "Songbird"}},
        {QStringLiteral("songbird"), {"Songbird"}},
        {QStringLiteral("e"), {}},           // placeholder: every title with an e, filled in below
        {QStringLiteral("homeevening"), {}}, // never across two titles
        {QStringLiteral("filler 3"),
         {"filler 30", "filler 31", "filler 32", "filler 33", "filler 34", "filler 35", "filler 36",
          "filler 37", "filler 38", "filler 39"}},
    };
    for (const Case& c : all) {
        SCOPED_TRACE(c.query.toStdString());
        state.setSearchText(c.query);
        QStringList expected = c.shown;
        if (c.query == QStringLiteral("e")) {
            for (const Song& s : state.allSongs())
                if (s.title.toLower().contains(u'e'))
                    expected << s.title;
            // The 40 fillers plus "drive home", "evening song", "Night Drive" and "song
            // elsewhere". The fixed count keeps the comparison below from passing on a list that
            // was built wrongly.
            ASSERT_EQ(expected.size(), 44);
        }
        EXPECT_EQ(titles(state.shownSongs()), expected);
    }
}

// The query drops "bravo tune", so row 2 of the shown list is "delta song", which is row 3 of the
// folder. Taking the row number as an index into the unfiltered folder would start "charlie song"
// instead.
TEST_F(LibraryScreensTest, tappingTheThirdRowOfAFilteredListPlaysTheFilteredList) {
    for (const char* name : {"alpha song", "bravo tune", "charlie song", "delta song", "echo song"})
        song(QStringLiteral("home/Music/Mix/%1.wav").arg(QLatin1String(name)));
    LibraryScreenState state;
    ASSERT_TRUE(settled(state));
    state.openFolder(QStringLiteral("Mix"));
    state.setSearchText(QStringLiteral("Song"));
    ASSERT_EQ(state.shownSongsModel()->count(), 4);
    EXPECT_EQ(state.shownSongsModel()->index(2).data(SongListModel::TitleRole).toString(),
              QStringLiteral("delta song"));

    // The index counts shown rows, and the queue becomes exactly those four songs, without the one
    // filtered out.
    state.playShownAt(2);
    EXPECT_TRUE(playing({"alpha song", "charlie song", "delta song", "echo song"}, 2));
}

TEST_F(LibraryScreensTest, backClosesAnOpenFolderOnceAndRescanReturnsToTheFolders) {
    song(QStringLiteral("home/Music/Live/one.wav"));
    song(QStringLiteral("home/Music/Live/two.wav"));
    song(QStringLiteral("home/Music/Studio/three.wav"));
    LibraryScreenState state;
    ASSERT_TRUE(settled(state));

    EXPECT_FALSE(state.handleBack()) << "with no folder open, back is the enclosing page's";
    state.openFolder(QStringLiteral("Live"));
    state.setSearchText(QStringLiteral("tw"));
    ASSERT_EQ(titles(state.shownSongs()), QStringList{"two"});
    // True means the page used up the back action. One call closes the folder and clears the
    // search together, so the next call already returns false.
    EXPECT_TRUE(state.handleBack());
    EXPECT_FALSE(state.folderOpen());
    EXPECT_TRUE(state.searchText().isEmpty());
    EXPECT_EQ(state.shownSongs().size(), 3);
    EXPECT_FALSE(state.handleBack());

    // A rescan with a folder open shows the shimmer, then the folder list.
    state.openFolder(QStringLiteral("Studio"));
    QSignalSpy finished(&state, &LibraryScreenState::loadFinished);
    state.rescan();
    // Loading is set before rescan returns, so the page never shows the old list as if it were
    // current.
    EXPECT_TRUE(state.loading());
    ASSERT_TRUE(settled(state));
    EXPECT_EQ(finished.size(), 1);
    EXPECT_FALSE(state.folderOpen());
    EXPECT_EQ(state.shownSongs().size(), 3);

    // A folder that vanished in a rescan shows nothing rather than stale songs.
    state.openFolder(QStringLiteral("Nowhere"));
    EXPECT_TRUE(state.shownSongs().isEmpty());
}

TEST_F(LibraryScreensTest, openedFilesStartAsOneQueueInTitleOrderAndACancelledPickerChangesNothing) {
    song(QStringLiteral("home/Music/Live/mango.wav"));
    const QString zulu = song(QStringLiteral("elsewhere/zulu.wav"));
    const QString alpha = song(QStringLiteral("elsewhere/alpha.wav"));
    LibraryScreenState state;
    ASSERT_TRUE(settled(state));
    QSignalSpy finished(&state, &LibraryScreenState::loadFinished);

    // Cancelled: no loading state, no load.
    picker->files = std::nullopt;
    // Runs the action to its end, so the checks below see its final state. The openFiles call
    // further down only starts it, and the test has to wait for the loads.
    run(state._openFiles());
    EXPECT_FALSE(state.loading());
    EXPECT_EQ(state.loadsRunning(), 0);
    EXPECT_EQ(finished.size(), 0);

    // The picker's order is zulu, alpha; the queue is in title order. The action's own load and the
    // library tick's load overlap; the files start once.
    picker->files =
        QList<PickedFile>{{zulu, QStringLiteral("zulu.wav")}, {alpha, QStringLiteral("alpha.wav")}};
    state.openFiles();
    EXPECT_TRUE(state.loading());
    ASSERT_TRUE(settled(state));
    EXPECT_EQ(finished.size(), 2);
    // The two files lie outside the scanned folders but join the library, sorted in with the
    // scanned song.
    EXPECT_EQ(titles(state.allSongs()), (QStringList{"alpha", "mango", "zulu"}));
    EXPECT_EQ(state.folderNames(), (QStringList{"elsewhere", "Live"}));
    // Only the opened files make up the queue; mango is in the library but was not picked.
    EXPECT_TRUE(playing({"alpha", "zulu"}, 0));
    // The load that starts the files also empties the list, so the other load finds nothing left
    // to start.
    EXPECT_TRUE(LocalMusicService::pendingOpenPaths.isEmpty());
}

TEST_F(LibraryScreensTest, commandLineFilesWaitForTheFirstLoadAndAClosedPageLeavesThemPending) {
    const QString b = song(QStringLiteral("home/Music/Live/b.wav"));
    const QString a = song(QStringLiteral("home/Music/Live/a.wav"));
    // Set before a page exists, as the first load is what picks them up. They are listed as b, a,
    // while the queue expected at the end is a, b.
    LocalMusicService::pendingOpenPaths = {b, a};

    // A page closed during its scan drops the result and takes nothing.
    auto closed = std::make_unique<LibraryScreenState>();
    // Shows that the constructor has already started a load, so the reset below really happens in
    // the middle of one.
    ASSERT_EQ(closed->loadsRunning(), 1);
    closed.reset();
    {
        LocalMusicService scanner;
        // Waiting for a whole scan gives the dropped one time to come to its end. Without it the
        // check below would pass simply because the paths had not been taken yet.
        run(scanner.fetchLocalSongs()); // at least as long as the dropped scan
    }
    EXPECT_EQ(LocalMusicService::pendingOpenPaths.size(), 2);

    LibraryScreenState state;
    ASSERT_TRUE(settled(state));
    EXPECT_TRUE(playing({"a", "b"}, 0));
}

// The extra folder lies outside home/Music and is not stored, so the first scan cannot see it
// until it is picked.
TEST_F(LibraryScreensTest, anEmptyLibraryLoadsToNothingAndAnAddedFolderFillsIt) {
    song(QStringLiteral("extra/Jazz/two.wav"));
    song(QStringLiteral("extra/Jazz/one.wav"));
    LibraryScreenState state; // a scan of an empty folder may end before the page is even shown
    ASSERT_TRUE(settled(state));
    EXPECT_EQ(state.allSongsCount(), 0) << "the empty state shows";
    EXPECT_TRUE(state.folderNames().isEmpty());
    QSignalSpy finished(&state, &LibraryScreenState::loadFinished);

    picker->folder = std::nullopt;
    run(state._addFolder());
    // The picker was asked once, so the missing load comes from the cancelled choice and not from
    // an action that never ran.
    EXPECT_EQ(picker->calls, 1);
    EXPECT_EQ(finished.size(), 0);
    EXPECT_FALSE(state.loading());

    picker->folder = root + QStringLiteral("/extra");
    state.addFolder();
    ASSERT_TRUE(settled(state));
    EXPECT_EQ(state.folderNames(), QStringList{"Jazz"});
    EXPECT_EQ(titles(state.folderSongs(QStringLiteral("Jazz"))), (QStringList{"one", "two"}));
}

// Two directories both named Live must stay two albums with different ids.
TEST_F(LibraryScreensTest, albumsAreOnePerDirectoryAndTheDetailPlaysTheWholeAlbum) {
    song(QStringLiteral("x/A/Live/a1.wav"));
    song(QStringLiteral("x/A/Live/a2.wav"));
    for (const char* name : {"b4", "b1", "b3", "b2"})
        song(QStringLiteral("x/B/Live/%1.wav").arg(QLatin1String(name)));
    storeFolders({root + QStringLiteral("/x/A"), root + QStringLiteral("/x/B")});

    AlbumsScreenState albums;
    EXPECT_TRUE(albums.loading());
    ASSERT_TRUE(spinUntil([&] { return !albums.loading(); }));
    const QList<Album> list = albums.albums();
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0].name, QStringLiteral("Live"));
    EXPECT_EQ(list[1].name, QStringLiteral("Live"));
    EXPECT_NE(list[0].id, list[1].id);
    // The order of two albums with the same name is not relied on; the one wanted is found by its
    // four songs against the other's two.
    const int big = list[0].songCount == 4 ? 0 : 1;
    ASSERT_EQ(list[big].songCount, 4);
    const QModelIndex row = albums.albumsModel()->index(big);
    EXPECT_EQ(row.data(AlbumListModel::DisplayArtistRole).toString(), QStringLiteral("Unknown Artist"));
    EXPECT_EQ(row.data(AlbumListModel::DisplayNameRole).toString(), QStringLiteral("Live"));

    AlbumDetailScreenState detail;
    detail.setAlbum(albums.albumAt(big));
    // Title, artist and tag come from the album handed over and can be read before the page has
    // loaded its songs.
    EXPECT_EQ(detail.title(), QStringLiteral("Live"));
    EXPECT_EQ(detail.artist(), QStringLiteral("Unknown Artist"));
    EXPECT_EQ(detail.heroTag(), QStringLiteral("album_") + QString::number(list[big].id));
    ASSERT_TRUE(spinUntil([&] { return !detail.loading(); }));
    EXPECT_EQ(titles(detail.songs()), (QStringList{"b1", "b2", "b3", "b4"}));
    EXPECT_TRUE(detail.canPlay());
    // The whole album is queued and starts at b3, so the songs before it stay in the queue as
    // well.
    detail.playAt(2);
    EXPECT_TRUE(playing({"b1", "b2", "b3", "b4"}, 2));
    detail.playAlbum();
    EXPECT_TRUE(playing({"b1", "b2", "b3", "b4"}, 0));
}

// An album page lists and plays by disc and track, titles breaking ties and files without a track number
// last; the folder keeps title order.
TEST_F(LibraryScreensTest, anAlbumListsAndPlaysInDiscAndTrackOrder) {
    // A zero in track or disc means the file gives no such number.
    struct File {
        const char* name;
        const char* title;
        int track;
        int disc;
    };
    ASSERT_TRUE(QDir().mkpath(home + QStringLiteral("/Music/Tidewater")));
    for (const File& f :
         {File{"1.flac", "Zephyr", 1, 1}, File{"2.flac", "Anchor", 2, 1}, File{"3.flac", "Moor", 1, 2},
          File{"4.flac", "Beacon", 0, 0}, File{"5.flac", "Aardvark", 0, 0}, File{"6.flac", "Kestrel", 2, 0},
          File{"7.flac", "Harbour", 2, 0}})
        tagged_files::make(home + QStringLiteral("/Music/Tidewater/") + QLatin1String(f.name),
                           {QLatin1String(f.title),
                            QStringLiteral("The Quays"),
                            QStringLiteral("Tidewater"),
                            {},
                            {},
                            f.track,
                            f.disc});
    // A missing disc counts as disc 1, so Anchor, Harbour and Kestrel all stand at disc 1, track 2
    // and are sorted by title. Moor is track 1 but on disc 2, so it follows them. Aardvark and
    // Beacon have no track number and come last, again by title.
    const QStringList albumOrder{"Zephyr", "Anchor", "Harbour", "Kestrel", "Moor", "Aardvark", "Beacon"};

    AlbumsScreenState albums;
    ASSERT_TRUE(spinUntil([&] { return !albums.loading(); }));
    ASSERT_EQ(albums.albums().size(), 1);
    AlbumDetailScreenState detail;
    detail.setAlbum(albums.albumAt(0));
    // The first scan of these files reads their tags in the background: the page follows them.
    ASSERT_TRUE(spinUntil([&] { return !detail.loading() && titles(detail.songs()) == albumOrder; }))
        << titles(detail.songs()).join(u',').toStdString();
    // The files are half a second long: the queue and where it starts are what counts here.
    const auto queued = [&](int index) {
        // Unlike playing(), this leaves out the current song and whether sound is running, since
        // so short a song may be over before the check sees it.
        return spinUntil(
            [&] { return titles(handler().songQueue()) == albumOrder && handler().currentIndex() == index; });
    };
    detail.playAlbum();
    EXPECT_TRUE(queued(0));
    // Index 4 is Moor in album order; in title order it would be Kestrel.
    detail.playAt(4);
    EXPECT_TRUE(queued(4));

    // Tags known from the start give the same order at once.
    ASSERT_TRUE(spinUntil([&] { return !TagService::instance().busy(); }));
    AlbumDetailScreenState again;
    again.setAlbum(albums.albumAt(0));
    ASSERT_TRUE(spinUntil([&] { return !again.loading(); }));
    EXPECT_EQ(titles(again.songs()), albumOrder);

    LibraryScreenState library;
    ASSERT_TRUE(settled(library));
    EXPECT_EQ(titles(library.folderSongs(QStringLiteral("Tidewater"))),
              (QStringList{"Aardvark", "Anchor", "Beacon", "Harbour", "Kestrel", "Moor", "Zephyr"}));
}

// The album handed over still says two songs, but the page looks the songs up again and goes by
// what it finds.
TEST_F(LibraryScreensTest, anAlbumEmptiedAfterTheListWasBuiltShowsNoSongsAndCannotPlay) {
    song(QStringLiteral("home/Music/Gone/g1.wav"));
    song(QStringLiteral("home/Music/Gone/g2.wav"));
    song(QStringLiteral("home/Music/Kept/k1.wav"));
    AlbumsScreenState albums;
    ASSERT_TRUE(spinUntil([&] { return !albums.loading(); }));
    ASSERT_EQ(albums.albums().size(), 2);
    // Fixes Gone at index 0, which the test relies on when it opens the album after removing its
    // files.
    ASSERT_EQ(albums.albums()[0].name, QStringLiteral("Gone"));
    ASSERT_EQ(albums.albums()[0].songCount, 2);

    for (const char* name : {"g1.wav", "g2.wav"})
        ASSERT_TRUE(QFile::remove(home + QStringLiteral("/Music/Gone/") + QLatin1String(name)));
    AlbumDetailScreenState detail;
    detail.setAlbum(albums.albumAt(0));
    ASSERT_TRUE(spinUntil([&] { return !detail.loading(); }));
    EXPECT_TRUE(detail.songs().isEmpty());
    EXPECT_FALSE(detail.canPlay());
    detail.playAlbum(); // does nothing
    // An earlier song is allowed; what must not happen is that g1 or g2 plays. The has_value test
    // comes first because reading an empty optional is undefined.
    EXPECT_FALSE(player().currentSong().has_value() && player().currentSong()->title.startsWith(u'g'));
}

TEST_F(LibraryScreensTest, blankAlbumNamesShowTheFallbacks) {
    AlbumDetailScreenState detail;
    // A plain map stands in for an album from the list. A name made only of blanks is treated like
    // an empty one, while the tag still uses the id.
    detail.setAlbum(QVariant(QVariantMap{{"id", 7}, {"name", "  "}, {"artist", ""}, {"songCount", 0}}));
    EXPECT_EQ(detail.title(), QStringLiteral("Unknown Album"));
    EXPECT_EQ(detail.artist(), QStringLiteral("Unknown Artist"));
    EXPECT_EQ(detail.heroTag(), QStringLiteral("album_7"));
    // Loading must end even though no song belongs to this album, or the page would wait forever.
    ASSERT_TRUE(spinUntil([&] { return !detail.loading(); }));
    EXPECT_FALSE(detail.canPlay());
}
