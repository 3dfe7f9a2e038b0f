// SPDX-License-Identifier: GPL-3.0-or-later
// The app started with a music folder and a file on the command line: the file plays, the library
// shows its folders and the albums tab its albums.
#include "audio/audio_engine.h"
#include "screens/album_detail_screen_state.h"
#include "screens/albums_screen_state.h"
#include "screens/library_screen_state.h"
#include "services/local_music_service.h"
#include "services/locale_service.h"
#include "services/player_service.h"
#include "support/audio_files.h"
#include "support/quick_items.h"
#include "support/running_app.h"
#include "support/screenshots.h"
#include "support/test_util.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace {

/// A music folder of two folders (Live in two places, Studio) and a file outside it for the command
/// line, under a private HOME.
MusicHome libraryHome() {
    return MusicHome({QStringLiteral("Studio/Morning Light.wav"), QStringLiteral("Studio/Blue Hour.wav"),
                      QStringLiteral("Studio/Night Drive.wav"), QStringLiteral("Studio/Afterglow.wav"),
                      QStringLiteral("Tour/Live/Opening.wav"), QStringLiteral("Tour/Live/Encore.wav"),
                      QStringLiteral("Sessions/Live/Soundcheck.wav")},
                     std::chrono::seconds(20), {QStringLiteral("cli/Command Line Song.wav")});
}

/// The music home, then the app started with "--verbose" and the command-line file, as a user would.
struct LibraryApp {
    MusicHome music = libraryHome();
    const QString cliFile = music.elsewhere(QStringLiteral("cli/Command Line Song.wav"));
    RunningApp app{{.arguments = {QStringLiteral("--verbose"), cliFile}}};
};

bool isPlaying(const QString& title, qsizetype queueSize) {
    const auto current = PlayerService::instance().currentSong();
    return current && current->title == title &&
           PlayerService::instance().audioHandler()->songQueue().size() == queueSize;
}

/// The library walked as a user would, one named step after another; each step starts where the one
/// before it left off. @p onShot (may be empty) is called at each picture-worthy place.
class LibraryWalk {
public:
    LibraryWalk(LibraryApp& fixture, std::function<void(const char*)> onShot)
        : music(fixture.music), cliFile(fixture.cliFile), app(fixture.app), shot(std::move(onShot)) {}

    void run() {
        ASSERT_NO_FATAL_FAILURE(startAndPlayTheCommandLineFile());
        ASSERT_NO_FATAL_FAILURE(foldersAreListedByName());
        ASSERT_NO_FATAL_FAILURE(openAFolderAndSearchIt());
        ASSERT_NO_FATAL_FAILURE(playTheFilteredListFromTheKeyboard());
        ASSERT_NO_FATAL_FAILURE(playTheFilteredListFromAClick());
        ASSERT_NO_FATAL_FAILURE(backClosesTheFolderAndClearsTheSearch());
        ASSERT_NO_FATAL_FAILURE(backBelongsToTheLibraryOnlyWhileItsTabIsShown());
        ASSERT_NO_FATAL_FAILURE(albumsAreOnePerDirectory());
        ASSERT_NO_FATAL_FAILURE(anAlbumOpensOverTheNavigationAndPlays());
        ASSERT_NO_FATAL_FAILURE(aRescanFindsNewSongsAndRebuildsTheAlbums());
    }

private:
    void picture(const char* file) const {
        if (shot)
            shot(file);
    }
    /// The state object of a shown screen.
    template <typename T> T* shownState(const char* screen, const char* property) const {
        QQuickItem* view = app.shown(QString::fromLatin1(screen));
        return view ? qobject_cast<T*>(view->property(property).value<QObject*>()) : nullptr;
    }
    LibraryScreenState* libraryState() const {
        return shownState<LibraryScreenState>("libraryScreen", "libraryState");
    }
    AlbumsScreenState* albumsState() const {
        return shownState<AlbumsScreenState>("albumsScreen", "albumsState");
    }

    void startAndPlayTheCommandLineFile() {
        ASSERT_NE(app.window, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(app.window));
        // Keyboard focus needs an active window (an X server without a window manager activates none).
        app.window->requestActivate();
        ASSERT_TRUE(QTest::qWaitForWindowActive(app.window));
        ASSERT_TRUE(app.waitForMain());

        // The command-line file plays once the library has loaded.
        ASSERT_TRUE(
            app.waitFor([&] { return (library = libraryState()) != nullptr && !library->loading(); }));
        ASSERT_TRUE(app.waitFor([&] {
            const auto current = PlayerService::instance().currentSong();
            return current && current->data == cliFile && PlayerService::instance().player()->playing();
        }));
        EXPECT_TRUE(LocalMusicService::pendingOpenPaths.isEmpty());
    }

    // One card per directory: the two Live directories are two cards, each saying which it is.
    void foldersAreListedByName() {
        EXPECT_EQ(library->folderNames(), (QStringList{"Studio", "cli", "Live", "Live"}));
        QQuickItem* folderList = app.shown(QStringLiteral("libraryFolderList"));
        ASSERT_NE(folderList, nullptr);
        EXPECT_EQ(folderList->property("count").toInt(), 4);
        ASSERT_NE(app.shown(QStringLiteral("folderCard_1")), nullptr);
        const auto subtitle = [&](int card) {
            QQuickItem* row = app.waitShown(QStringLiteral("folderCard_%1").arg(card));
            QQuickItem* label = row ? test_util::findItem(row, QStringLiteral("folderSubtitle")) : nullptr;
            return label ? label->property("text").toString() : QString();
        };
        EXPECT_FALSE(subtitle(0).contains(u'·')) << "a name of one folder needs no more";
        EXPECT_TRUE(subtitle(2).startsWith(QStringLiteral("Tour · "))) << subtitle(2).toStdString();
        EXPECT_TRUE(subtitle(3).startsWith(QStringLiteral("Sessions · "))) << subtitle(3).toStdString();
        picture("library_folders.png");
    }

    // A folder opens; Ctrl+F reaches the search; a search for the raw artist keeps every song.
    void openAFolderAndSearchIt() {
        ASSERT_TRUE(app.click(QStringLiteral("folderCard_0")));
        ASSERT_TRUE(library->folderOpen());
        EXPECT_EQ(library->openFolderName(), QStringLiteral("Studio"));
        QQuickItem* search = app.shown(QStringLiteral("librarySearchField"));
        ASSERT_NE(search, nullptr);
        app.press(Qt::Key_F, Qt::ControlModifier);
        ASSERT_TRUE(search->hasActiveFocus());
        for (QChar c : QStringLiteral("NKN"))
            QTest::keyClick(app.window, c.toLatin1());
        EXPECT_EQ(library->searchText(), QStringLiteral("NKN"));
        EXPECT_EQ(library->shownSongs().size(), 4);
        for (int i = 0; i < 3; ++i)
            app.press(Qt::Key_Backspace);
        QTest::keyClick(app.window, 'l');
        ASSERT_EQ(library->shownSongs().size(), 3) << "Afterglow, Blue Hour, Morning Light";
        ASSERT_NE(app.shown(QStringLiteral("librarySearchClear")), nullptr);
        picture("library_folder_search.png");
    }

    // Down from the search moves into the list; Enter plays the filtered list from that row.
    void playTheFilteredListFromTheKeyboard() {
        app.press(Qt::Key_Down);
        app.press(Qt::Key_Down);
        app.press(Qt::Key_Return);
        ASSERT_TRUE(app.waitFor([&] { return isPlaying(QStringLiteral("Blue Hour"), 3); }));
    }

    // A click on the third row plays the filtered list from its third song.
    void playTheFilteredListFromAClick() {
        ASSERT_TRUE(app.click(QStringLiteral("songRow_2")));
        ASSERT_TRUE(app.waitFor([&] {
            const auto current = PlayerService::instance().currentSong();
            return current && current->title == QStringLiteral("Morning Light") &&
                   PlayerService::instance().audioHandler()->currentIndex() == 2;
        }));
    }

    // Back closes the folder and clears the search; a second back is not the library's.
    void backClosesTheFolderAndClearsTheSearch() {
        app.press(Qt::Key_Escape);
        EXPECT_FALSE(library->folderOpen());
        EXPECT_TRUE(library->searchText().isEmpty());
        EXPECT_NE(app.shown(QStringLiteral("libraryFolderList")), nullptr);
        app.press(Qt::Key_Escape);
        EXPECT_FALSE(library->folderOpen());
        EXPECT_EQ(app.routeDepth(), 1);
    }

    void backBelongsToTheLibraryOnlyWhileItsTabIsShown() {
        ASSERT_TRUE(app.click(QStringLiteral("folderCard_2")));
        ASSERT_TRUE(library->folderOpen());
        ASSERT_TRUE(app.openTab(QStringLiteral("radio")));
        app.press(Qt::Key_Escape);
        EXPECT_TRUE(library->folderOpen()) << "the radio tab is shown";
        ASSERT_TRUE(app.openTab(QStringLiteral("myMusic")));
        ASSERT_TRUE(
            app.waitFor([&] { return app.shown(QStringLiteral("libraryBackToFolders")) != nullptr; }));
        app.press(Qt::Key_Escape);
        EXPECT_FALSE(library->folderOpen());
    }

    // The albums tab: one row per directory, so two rows named Live. The command-line file was played
    // once, not added to the library, so a fresh scan no longer finds it.
    void albumsAreOnePerDirectory() {
        ASSERT_TRUE(app.click(QStringLiteral("libraryTab_albums")));
        ASSERT_TRUE(app.waitFor([&] { return (albums = albumsState()) != nullptr && !albums->loading(); }));
        QStringList names;
        for (const Album& album : albums->albums())
            names << album.name;
        EXPECT_EQ(names, (QStringList{"Live", "Live", "Studio"}));
        QQuickItem* studioRow = nullptr;
        ASSERT_TRUE(
            app.waitFor([&] { return (studioRow = app.shown(QStringLiteral("albumRow_2"))) != nullptr; }));
        EXPECT_EQ(studioRow->property("subtitle").toString(), QStringLiteral("Unknown Artist · 4 songs"));
        picture("library_albums.png");
    }

    // A row opens the album's page over the navigation; back closes it.
    void anAlbumOpensOverTheNavigationAndPlays() {
        ASSERT_TRUE(app.click(QStringLiteral("albumRow_2")));
        ASSERT_TRUE(app.waitFor([&] { return app.routeDepth() == 2; }));
        ASSERT_TRUE(app.routesIdle());
        QQuickItem* detailPage = app.shown(QStringLiteral("albumDetailScreen"));
        ASSERT_NE(detailPage, nullptr);
        auto* detail =
            qobject_cast<AlbumDetailScreenState*>(detailPage->property("detailState").value<QObject*>());
        ASSERT_NE(detail, nullptr);
        ASSERT_TRUE(app.waitFor([&] { return !detail->loading(); }));
        EXPECT_EQ(detail->songs().size(), 4);
        ASSERT_TRUE(app.waitFor([&] { return app.shown(QStringLiteral("albumPlay")) != nullptr; }));
        EXPECT_TRUE(app.shown(QStringLiteral("albumPlay"))->isEnabled());
        EXPECT_EQ(app.shown(QStringLiteral("albumDetailTitle"))->property("text").toString(),
                  QStringLiteral("Studio"));
        QQuickItem* hero = nullptr;
        ASSERT_TRUE(app.waitFor([&] {
            hero = app.shown(detail->heroTag());
            // Within a ten-thousandth: on a starved machine an animation can stop a millisecond short.
            return hero && std::abs(hero->scale() - 1.0) < 1e-4 && std::abs(hero->opacity() - 1.0) < 1e-4;
        }));
        ASSERT_TRUE(app.click(QStringLiteral("albumSongRow_1")));
        ASSERT_TRUE(app.waitFor([&] { return isPlaying(QStringLiteral("Blue Hour"), 4); }));
        picture("album_detail.png");
        app.press(Qt::Key_Escape);
        ASSERT_TRUE(app.waitFor([&] { return app.routeDepth() == 1; }));
        ASSERT_TRUE(app.routesIdle());
    }

    // Two more songs on disk (the played command-line file is gone from the count): a rescan changes the
    // count and the albums tab is made anew.
    void aRescanFindsNewSongsAndRebuildsTheAlbums() {
        music.addSong(QStringLiteral("New/Fresh.wav"));
        music.addSong(QStringLiteral("New/Second.wav"));
        QPointer<AlbumsScreenState> firstAlbums(albums);
        ASSERT_TRUE(app.click(QStringLiteral("libraryRescan")));
        ASSERT_TRUE(app.waitFor([&] { return !library->loading() && library->allSongsCount() == 9; }));
        AlbumsScreenState* rebuilt = nullptr;
        ASSERT_TRUE(app.waitFor([&] {
            rebuilt = albumsState();
            return firstAlbums.isNull() && rebuilt && !rebuilt->loading();
        }));
        EXPECT_EQ(rebuilt->albums().size(), 4);
    }

    MusicHome& music;
    const QString cliFile;
    RunningApp& app;
    std::function<void(const char*)> shot;
    LibraryScreenState* library = nullptr;
    AlbumsScreenState* albums = nullptr;
};

TEST(LibraryUi, commandLineFilePlaysAndTheLibraryShowsFoldersAndAlbums) {
    LibraryApp fixture;
    LibraryWalk(fixture, {}).run();
}

// Pictures need real OpenGL (the album squares are shader gradients), so they are taken by a child run
// of this program on the X server that scripts/test.sh provides.
TEST(LibraryScreenshots, underX11) {
    if (!screenshots::haveDisplay())
        GTEST_SKIP() << "no DISPLAY: screenshots need an X server (scripts/test.sh runs one)";
    screenshots::captureInChild(QStringLiteral("LibraryScreenshotChild.*"),
                                {"library_folders.png", "library_folder_search.png", "library_albums.png",
                                 "album_detail.png", "library_narrow_hindi.png"},
                                120000);
}

TEST(LibraryScreenshotChild, capture) {
    if (!screenshots::isChild())
        GTEST_SKIP() << "run by LibraryScreenshots.underX11";
    LibraryApp fixture;
    RunningApp& app = fixture.app;
    ASSERT_NO_FATAL_FAILURE(LibraryWalk(fixture, [&](const char* file) { app.screenshot(file); }).run());

    // A narrow window in Hindi: the long labels of the action row shorten instead of overlapping.
    ASSERT_TRUE(app.click(QStringLiteral("libraryTab_songsFolders")));
    LocaleService::instance().selectLanguage(QStringLiteral("hi"));
    app.window->resize(380, 760);
    ASSERT_TRUE(app.waitFor([&] { return app.item(QStringLiteral("routes"))->width() == 380; }));
    app.screenshot("library_narrow_hindi.png");
    LocaleService::instance().selectLanguage(QStringLiteral("en"));
}

} // namespace
