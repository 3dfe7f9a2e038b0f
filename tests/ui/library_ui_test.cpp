// SPDX-License-Identifier: GPL-3.0-or-later
// The app started with a music folder and a file on the command line: the file plays, the library
// shows its folders and the albums tab its albums.
#include "app/startup.h"
#include "audio/audio_engine.h"
#include "platform/platform.h"
#include "screens/album_detail_screen_state.h"
#include "screens/albums_screen_state.h"
#include "screens/library_screen_state.h"
#include "services/local_music_service.h"
#include "services/locale_service.h"
#include "services/player_service.h"
#include "support/audio_files.h"
#include "support/quick_items.h"
#include "support/screenshots.h"
#include "support/test_util.h"
#include "theme/app_theme_manager.h"
#include "theme/theme_controller.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using test_util::spinUntil;

void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace {

QQuickItem* findItem(QQuickItem* root, const QString& name) {
    return test_util::findItem(root, name, /*visibleOnly=*/true);
}

/// A music folder of two folders (Live in two places, Studio) and a file outside it for the command
/// line, then the app started as a user would start it.
class LibraryApp {
public:
    LibraryApp() {
        home = dir.path() + QStringLiteral("/home");
        const QString tone = dir.path() + QStringLiteral("/tone.wav");
        test_audio::makeTone(tone, QStringLiteral("wavenc"), 20000);
        for (const char* relative :
             {"home/Music/Studio/Morning Light.wav", "home/Music/Studio/Blue Hour.wav",
              "home/Music/Studio/Night Drive.wav", "home/Music/Studio/Afterglow.wav",
              "home/Music/Tour/Live/Opening.wav", "home/Music/Tour/Live/Encore.wav",
              "home/Music/Sessions/Live/Soundcheck.wav", "cli/Command Line Song.wav"}) {
            const QString path = dir.path() + u'/' + QString::fromUtf8(relative);
            QDir().mkpath(QFileInfo(path).path());
            QFile::link(tone, path);
        }
        cliFile = dir.path() + QStringLiteral("/cli/Command Line Song.wav");
        savedHome = qgetenv("HOME");
        qputenv("HOME", home.toUtf8());
        qunsetenv("USERPROFILE");

        Platform::instance().preferencesStore = std::make_unique<MemoryPreferencesStore>();
        LocaleService::instance().resetForTest();
        ThemeController::instance().resetForTest();
        startup = std::make_unique<Startup>();
        test_util::run(startup->main({QStringLiteral("--verbose"), cliFile}));
        window = qobject_cast<QQuickWindow*>(startup->engine()->rootObjects().value(0));
    }
    ~LibraryApp() { qputenv("HOME", savedHome); }

    QQuickItem* item(const QString& name) const { return findItem(window->contentItem(), name); }

    bool waitForMain() const {
        QQuickItem* routes = item(QStringLiteral("routes"));
        return spinUntil([&] {
            return window->property("mainShown").toBool() && !routes->property("busy").toBool() &&
                   item(QStringLiteral("splashScreen")) == nullptr;
        });
    }
    bool click(const QString& name) const {
        QQuickItem* target = nullptr;
        if (!spinUntil([&] { return (target = item(name)) != nullptr; }, std::chrono::seconds(5)))
            return false;
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
        return true;
    }
    LibraryScreenState* library() const {
        QQuickItem* screen = item(QStringLiteral("libraryScreen"));
        return screen ? qobject_cast<LibraryScreenState*>(screen->property("libraryState").value<QObject*>())
                      : nullptr;
    }
    AlbumsScreenState* albums() const {
        QQuickItem* screen = item(QStringLiteral("albumsScreen"));
        return screen ? qobject_cast<AlbumsScreenState*>(screen->property("albumsState").value<QObject*>())
                      : nullptr;
    }
    int routeDepth() const { return item(QStringLiteral("routes"))->property("depth").toInt(); }
    bool routesIdle() const {
        return spinUntil([&] { return !item(QStringLiteral("routes"))->property("busy").toBool(); });
    }

    QTemporaryDir dir;
    QString home;
    QString cliFile;
    QByteArray savedHome;
    std::unique_ptr<Startup> startup;
    QQuickWindow* window = nullptr;
};

/// Walks the library as a user would; @p shot (may be empty) is called at each picture-worthy place.
void walkTheLibrary(LibraryApp& app, const std::function<void(const char*)>& shot) {
    ASSERT_NE(app.window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(app.window));
    // Keyboard focus needs an active window (an X server without a window manager activates none).
    app.window->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(app.window));
    ASSERT_TRUE(app.waitForMain());

    // The command-line file plays once the library has loaded.
    LibraryScreenState* library = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (library = app.library()) != nullptr && !library->loading(); }));
    ASSERT_TRUE(spinUntil([&] {
        const auto current = PlayerService::instance().currentSong();
        return current && current->data == app.cliFile && PlayerService::instance().player()->playing();
    }));
    EXPECT_TRUE(LocalMusicService::pendingOpenPaths.isEmpty());

    // Folders by name: both Live directories are one card.
    EXPECT_EQ(library->folderNames(), (QStringList{"Studio", "cli", "Live"}));
    QQuickItem* folderList = app.item(QStringLiteral("libraryFolderList"));
    ASSERT_NE(folderList, nullptr);
    EXPECT_EQ(folderList->property("count").toInt(), 3);
    ASSERT_NE(app.item(QStringLiteral("folderCard_1")), nullptr);
    if (shot)
        shot("library_folders.png");

    // A folder opens; Ctrl+F reaches the search; a search for the raw artist keeps every song.
    ASSERT_TRUE(app.click(QStringLiteral("folderCard_0")));
    ASSERT_TRUE(library->folderOpen());
    EXPECT_EQ(library->openFolderName(), QStringLiteral("Studio"));
    QQuickItem* search = app.item(QStringLiteral("librarySearchField"));
    ASSERT_NE(search, nullptr);
    QTest::keyClick(app.window, Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(search->hasActiveFocus());
    for (QChar c : QStringLiteral("NKN"))
        QTest::keyClick(app.window, c.toLatin1());
    EXPECT_EQ(library->searchText(), QStringLiteral("NKN"));
    EXPECT_EQ(library->shownSongs().size(), 4);
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(app.window, Qt::Key_Backspace);
    QTest::keyClick(app.window, 'l');
    ASSERT_EQ(library->shownSongs().size(), 3) << "Afterglow, Blue Hour, Morning Light";
    ASSERT_NE(app.item(QStringLiteral("librarySearchClear")), nullptr);
    if (shot)
        shot("library_folder_search.png");

    // Down from the search moves into the list; Enter plays the filtered list from that row.
    QTest::keyClick(app.window, Qt::Key_Down);
    QTest::keyClick(app.window, Qt::Key_Down);
    QTest::keyClick(app.window, Qt::Key_Return);
    ASSERT_TRUE(spinUntil([&] {
        const auto current = PlayerService::instance().currentSong();
        return current && current->title == QStringLiteral("Blue Hour") &&
               PlayerService::instance().audioHandler()->songQueue().size() == 3;
    }));

    // A click on the third row plays the filtered list from its third song.
    ASSERT_TRUE(app.click(QStringLiteral("songRow_2")));
    ASSERT_TRUE(spinUntil([&] {
        const auto current = PlayerService::instance().currentSong();
        return current && current->title == QStringLiteral("Morning Light") &&
               PlayerService::instance().audioHandler()->currentIndex() == 2;
    }));

    // Back closes the folder and clears the search; a second back is not the library's.
    QTest::keyClick(app.window, Qt::Key_Escape);
    EXPECT_FALSE(library->folderOpen());
    EXPECT_TRUE(library->searchText().isEmpty());
    EXPECT_NE(app.item(QStringLiteral("libraryFolderList")), nullptr);
    QTest::keyClick(app.window, Qt::Key_Escape);
    EXPECT_FALSE(library->folderOpen());
    EXPECT_EQ(app.routeDepth(), 1);

    // Back belongs to the library only while its tab is the one shown.
    ASSERT_TRUE(app.click(QStringLiteral("folderCard_2")));
    ASSERT_TRUE(library->folderOpen());
    ASSERT_TRUE(app.click(QStringLiteral("tab_radio")));
    QTest::keyClick(app.window, Qt::Key_Escape);
    EXPECT_TRUE(library->folderOpen()) << "the radio tab is shown";
    ASSERT_TRUE(app.click(QStringLiteral("tab_myMusic")));
    ASSERT_TRUE(spinUntil([&] { return app.item(QStringLiteral("libraryBackToFolders")) != nullptr; }));
    QTest::keyClick(app.window, Qt::Key_Escape);
    EXPECT_FALSE(library->folderOpen());

    // The albums tab: one row per directory, so two rows named Live. The command-line file was played
    // once, not added to the library, so a fresh scan no longer finds it.
    ASSERT_TRUE(app.click(QStringLiteral("libraryTab_albums")));
    AlbumsScreenState* albums = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (albums = app.albums()) != nullptr && !albums->loading(); }));
    QStringList names;
    for (const Album& album : albums->albums())
        names << album.name;
    EXPECT_EQ(names, (QStringList{"Live", "Live", "Studio"}));
    QQuickItem* studioRow = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (studioRow = app.item(QStringLiteral("albumRow_2"))) != nullptr; }));
    EXPECT_EQ(studioRow->property("subtitle").toString(), QStringLiteral("Unknown Artist · 4 songs"));
    if (shot)
        shot("library_albums.png");

    // A row opens the album's page over the navigation; back closes it.
    ASSERT_TRUE(app.click(QStringLiteral("albumRow_2")));
    ASSERT_TRUE(spinUntil([&] { return app.routeDepth() == 2; }));
    ASSERT_TRUE(app.routesIdle());
    QQuickItem* detailPage = app.item(QStringLiteral("albumDetailScreen"));
    ASSERT_NE(detailPage, nullptr);
    auto* detail =
        qobject_cast<AlbumDetailScreenState*>(detailPage->property("detailState").value<QObject*>());
    ASSERT_NE(detail, nullptr);
    ASSERT_TRUE(spinUntil([&] { return !detail->loading(); }));
    EXPECT_EQ(detail->songs().size(), 4);
    ASSERT_TRUE(spinUntil([&] { return app.item(QStringLiteral("albumPlay")) != nullptr; }));
    EXPECT_TRUE(app.item(QStringLiteral("albumPlay"))->isEnabled());
    EXPECT_EQ(app.item(QStringLiteral("albumDetailTitle"))->property("text").toString(),
              QStringLiteral("Studio"));
    QQuickItem* hero = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        hero = app.item(detail->heroTag());
        return hero && hero->scale() == 1.0 && hero->opacity() == 1.0;
    }));
    ASSERT_TRUE(app.click(QStringLiteral("albumSongRow_1")));
    ASSERT_TRUE(spinUntil([&] {
        const auto current = PlayerService::instance().currentSong();
        return current && current->title == QStringLiteral("Blue Hour") &&
               PlayerService::instance().audioHandler()->songQueue().size() == 4;
    }));
    if (shot)
        shot("album_detail.png");
    QTest::keyClick(app.window, Qt::Key_Escape);
    ASSERT_TRUE(spinUntil([&] { return app.routeDepth() == 1; }));
    ASSERT_TRUE(app.routesIdle());

    // Two more songs on disk (the played command-line file is gone from the count): a rescan changes the
    // count and the albums tab is made anew.
    QDir().mkpath(app.home + QStringLiteral("/Music/New"));
    QFile::link(app.dir.path() + QStringLiteral("/tone.wav"),
                app.home + QStringLiteral("/Music/New/Fresh.wav"));
    QFile::link(app.dir.path() + QStringLiteral("/tone.wav"),
                app.home + QStringLiteral("/Music/New/Second.wav"));
    QPointer<AlbumsScreenState> firstAlbums(albums);
    ASSERT_TRUE(app.click(QStringLiteral("libraryRescan")));
    ASSERT_TRUE(spinUntil([&] { return !library->loading() && library->allSongsCount() == 9; }));
    AlbumsScreenState* rebuilt = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        rebuilt = app.albums();
        return firstAlbums.isNull() && rebuilt && !rebuilt->loading();
    }));
    EXPECT_EQ(rebuilt->albums().size(), 4);
}

TEST(LibraryUi, commandLineFilePlaysAndTheLibraryShowsFoldersAndAlbums) {
    LibraryApp app;
    walkTheLibrary(app, {});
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
    QDir().mkpath(QStringLiteral(TEMBRO_TEST_ARTIFACTS));
    const QDir out(QStringLiteral(TEMBRO_TEST_ARTIFACTS));
    LibraryApp app;
    auto save = [&](const char* name) { screenshots::saveSettled(app.window, name); };
    walkTheLibrary(app, save);

    // A narrow window in Hindi: the long labels of the action row shorten instead of overlapping.
    ASSERT_TRUE(app.click(QStringLiteral("libraryTab_songsFolders")));
    LocaleService::instance().selectLanguage(QStringLiteral("hi"));
    app.window->resize(380, 760);
    ASSERT_TRUE(spinUntil([&] { return app.item(QStringLiteral("routes"))->width() == 380; }));
    save("library_narrow_hindi.png");
    LocaleService::instance().selectLanguage(QStringLiteral("en"));
}

} // namespace
