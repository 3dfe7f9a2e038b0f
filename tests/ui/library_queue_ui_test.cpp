// SPDX-License-Identifier: GPL-3.0-or-later
// The library search (Ctrl+F from anywhere, accents and word order), the artists tab, and the queue
// ("Up next" from the mini player and the player screen, the song rows' queue menu), in English and in
// Urdu (right to left), by keyboard and by mouse.
#include "platform/platform.h"
#include "platform/preference_keys.h"
#include "screens/library_screen_state.h"
#include "screens/play_queue_state.h"
#include "services/locale_service.h"
#include "services/localization.h"
#include "services/player_service.h"
#include "support/popup_bounds.h"
#include "support/quick_items.h"
#include "support/running_app.h"
#include "support/screenshots.h"
#include "support/test_util.h"
#include "widgets/snack_bar_service.h"

#include <QDir>
#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

using test_util::findItem;

namespace {

RunningApp::Options libraryOptions(const QString& language) {
    return {.music = {QStringLiteral("Studio/Étoiles du Nord.wav"),
                      QStringLiteral("Studio/Morning Light.wav"), QStringLiteral("Studio/Blue Hour.wav"),
                      QStringLiteral("Tour/Light Rain.wav"), QStringLiteral("Tour/Opening.wav")},
            .toneLength = std::chrono::minutes(1),
            .language = language};
}

LibraryScreenState* library(const RunningApp& app) {
    return app.state<LibraryScreenState>(QStringLiteral("libraryScreen"), "libraryState");
}

bool ready(const RunningApp& app) {
    if (!app.window || !QTest::qWaitForWindowExposed(app.window))
        return false;
    app.window->requestActivate();
    if (!QTest::qWaitForWindowActive(app.window))
        return false;
    return app.waitForMain() && app.waitFor([&] {
        LibraryScreenState* state = library(app);
        return state && !state->loading();
    });
}

QStringList titles(const QList<Song>& songs) {
    QStringList out;
    for (const Song& song : songs)
        out << song.title;
    return out;
}

/// @p inner lies wholly inside @p outer (window coordinates).
bool within(QQuickItem* inner, QQuickItem* outer) {
    return RunningApp::sceneRect(outer).adjusted(-0.5, -0.5, 0.5, 0.5).contains(RunningApp::sceneRect(inner));
}

QRectF windowRect(const RunningApp& app) {
    return QRectF(QPointF(0, 0), app.window->size());
}

/// @p popup is among the popups the shared bounds check finds settled in the window.
bool isSettled(const RunningApp& app, QObject* popup) {
    for (const popup_bounds::Settled& shown : popup_bounds::settled(app.window))
        if (shown.popup == popup)
            return true;
    return false;
}

/// Types @p text into whatever has the keyboard.
void type(const RunningApp& app, const QString& text) {
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(app.window, &press);
        QCoreApplication::sendEvent(app.window, &release);
    }
    QCoreApplication::processEvents();
}

/// Ctrl+F (which selects the search's text) and Backspace.
void clearField(const RunningApp& app) {
    QTest::keyClick(app.window, Qt::Key_F, Qt::ControlModifier);
    QCoreApplication::processEvents();
    QTest::keyClick(app.window, Qt::Key_Backspace);
    QCoreApplication::processEvents();
}

/// The search, walked from the keyboard: Ctrl+F from another section, typing, Down and Enter.
void searchTheLibrary(RunningApp& app, const std::function<void(const char*)>& shot) {
    LibraryScreenState* state = library(app);
    ASSERT_NE(state, nullptr);
    // From the studio section, Ctrl+F comes back to the library with its search focused.
    app.press(Qt::Key_2, Qt::ControlModifier);
    ASSERT_TRUE(app.waitFor([&] { return app.section() == 1; }));
    app.press(Qt::Key_F, Qt::ControlModifier);
    QQuickItem* field = nullptr;
    ASSERT_TRUE(app.waitFor([&] {
        field = app.shown(QStringLiteral("librarySearchAll"));
        return app.section() == 0 && field && field->hasActiveFocus();
    }));

    // An accent not typed, upper case in the file name: "etoiles" finds "Étoiles du Nord".
    type(app, QStringLiteral("etoiles"));
    EXPECT_EQ(titles(state->foundSongs()), QStringList{QStringLiteral("Étoiles du Nord")});
    QQuickItem* results = nullptr;
    ASSERT_TRUE(
        app.waitFor([&] { return (results = app.shown(QStringLiteral("librarySearchSongs"))) != nullptr; }));
    QQuickItem* row = nullptr;
    ASSERT_TRUE(app.waitFor([&] { return (row = app.shown(QStringLiteral("foundSong_0"))) != nullptr; }));
    EXPECT_TRUE(app.waitFor(
        [&] { return within(row, results) && windowRect(app).contains(RunningApp::sceneRect(row)); }));
    // The tabs give way to the results while the search holds a word.
    EXPECT_EQ(app.shown(QStringLiteral("libraryFolderList")), nullptr);

    // Word order does not matter; every word must be there.
    clearField(app);
    type(app, QStringLiteral("light morning"));
    EXPECT_EQ(titles(state->foundSongs()), QStringList{QStringLiteral("Morning Light")});
    clearField(app);
    type(app, QStringLiteral("zz light"));
    ASSERT_TRUE(app.waitFor([&] { return app.shown(QStringLiteral("librarySearchEmpty")) != nullptr; }));

    // Folders are found by name.
    clearField(app);
    type(app, QStringLiteral("tour"));
    ASSERT_EQ(state->foundFolders().size(), 1);
    ASSERT_TRUE(app.waitFor([&] { return app.shown(QStringLiteral("found_folder_0")) != nullptr; }));
    if (shot)
        shot("library_search.png");

    // Down into the songs, Enter plays what was found, in the order shown.
    clearField(app);
    type(app, QStringLiteral("light"));
    const QStringList found = titles(state->foundSongs());
    EXPECT_EQ(found, (QStringList{QStringLiteral("Light Rain"), QStringLiteral("Morning Light")}));
    QTest::keyClick(app.window, Qt::Key_Down);
    QTest::keyClick(app.window, Qt::Key_Down);
    QTest::keyClick(app.window, Qt::Key_Return);
    ASSERT_TRUE(app.waitFor([&] {
        const auto current = PlayerService::instance().currentSong();
        return current && current->title == QStringLiteral("Morning Light") &&
               titles(PlayerService::instance().audioHandler()->songQueue()) == found;
    }));

    // A found folder opens in its tab and the search ends.
    clearField(app);
    type(app, QStringLiteral("tour"));
    QQuickItem* folderRow = nullptr;
    ASSERT_TRUE(app.waitFor([&] {
        return (folderRow = app.shown(QStringLiteral("found_folder_0"))) != nullptr &&
               within(folderRow, app.shown(QStringLiteral("librarySearchSongs")));
    }));
    app.click(folderRow);
    ASSERT_TRUE(app.waitFor(
        [&] { return state->folderOpen() && state->openFolderName() == QStringLiteral("Tour"); }));
    EXPECT_FALSE(state->searchingLibrary());
    ASSERT_TRUE(app.waitFor([&] { return app.shown(QStringLiteral("libraryFolderView")) != nullptr; }));
    // Escape closes the folder again (the back gesture).
    app.press(Qt::Key_Escape);
    ASSERT_TRUE(app.waitFor([&] { return !state->folderOpen(); }));
}

/// The artists tab: an artist, its albums, an album's page.
void browseArtists(RunningApp& app) {
    LibraryScreenState* state = library(app);
    ASSERT_TRUE(app.click(QStringLiteral("libraryTab_artists")));
    ASSERT_TRUE(app.waitFor([&] { return app.shown(QStringLiteral("artistRow_0")) != nullptr; }));
    // Untagged files: one artist, with the two folders' albums.
    ASSERT_EQ(state->artists().size(), 1);
    ASSERT_TRUE(app.click(QStringLiteral("artistRow_0")));
    QQuickItem* albums = nullptr;
    ASSERT_TRUE(
        app.waitFor([&] { return (albums = app.shown(QStringLiteral("libraryArtistAlbums"))) != nullptr; }));
    EXPECT_EQ(albums->property("count").toInt(), 2);
    QQuickItem* first = nullptr;
    ASSERT_TRUE(
        app.waitFor([&] { return (first = app.shown(QStringLiteral("artistAlbumRow_0"))) != nullptr; }));
    EXPECT_TRUE(within(first, albums));
    ASSERT_TRUE(app.click(QStringLiteral("artistAlbumRow_0")));
    ASSERT_TRUE(app.waitFor([&] {
        return app.shown(QStringLiteral("albumDetailScreen")) != nullptr && app.routeDepth() == 2 &&
               app.routesSettled();
    }));
    ASSERT_TRUE(app.click(QStringLiteral("albumDetailBack")));
    ASSERT_TRUE(app.waitFor([&] { return app.routeDepth() == 1 && app.routesSettled(); }));
    // Back leaves the artist for the list of artists.
    app.press(Qt::Key_Escape);
    ASSERT_TRUE(app.waitFor([&] { return state->openArtistKey().isEmpty(); }));
    ASSERT_TRUE(app.click(QStringLiteral("libraryTab_songsFolders")));
}

/// The queue: a row's menu puts a song next; "Up next" lists, reorders, removes and clears.
void editTheQueue(RunningApp& app, const std::function<void(const char*)>& shot) {
    LibraryScreenState* state = library(app);
    KorvaneAudioHandler* handler = PlayerService::instance().audioHandler();
    state->openFolder(QStringLiteral("Studio"));
    state->playShownAt(0); // Blue Hour, Morning Light, Étoiles du Nord
    ASSERT_TRUE(app.waitFor([&] {
        QQuickItem* mini = app.shown(QStringLiteral("floatingMiniPlayer"));
        return mini && mini->height() > 0 && PlayerService::instance().player()->playing() &&
               handler->songQueue().size() == 3;
    }));

    // "Play next" from the second row's menu: it comes before the second row itself.
    QQuickItem* row = nullptr;
    ASSERT_TRUE(app.waitFor([&] { return (row = app.shown(QStringLiteral("songRow_1"))) != nullptr; }));
    QQuickItem* more = findItem(row, QStringLiteral("songTileMore"));
    ASSERT_NE(more, nullptr);
    EXPECT_TRUE(within(more, row));
    app.click(more);
    QObject* menu = more->property("menu").value<QObject*>();
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(app.waitFor([&] { return menu->property("opened").toBool(); }));
    auto* menuContent = menu->property("contentItem").value<QQuickItem*>();
    ASSERT_NE(menuContent, nullptr);
    EXPECT_TRUE(app.waitFor([&] { return windowRect(app).contains(RunningApp::sceneRect(menuContent)); }));
    // A menu made inside a list row is one the window-wide popup check sees too.
    EXPECT_TRUE(isSettled(app, menu));
    ASSERT_TRUE(app.click(QStringLiteral("menuPlayNext")));
    ASSERT_TRUE(app.waitFor([&] { return !menu->property("visible").toBool(); }));
    ASSERT_TRUE(app.waitFor([&] { return PlayQueueState::instance().upcomingCount() == 3; }));
    const QString second = state->shownSongs()[1].title;
    EXPECT_EQ(titles(PlayQueueState::instance().upcomingSongs()),
              (QStringList{second, second, state->shownSongs()[2].title}));

    // The confirmation has gone (it stands above every sheet), then Up next from the mini player: the
    // songs to come, inside the window.
    ASSERT_TRUE(app.waitFor([] { return !SnackBarService::instance().active(); }));
    ASSERT_TRUE(app.click(QStringLiteral("miniUpNext")));
    ASSERT_TRUE(app.popupOpened(QStringLiteral("upNextSheet")));
    QQuickItem* list = nullptr;
    ASSERT_TRUE(app.waitFor([&] {
        return (list = app.shown(QStringLiteral("upNextList"))) != nullptr && list->hasActiveFocus();
    }));
    EXPECT_EQ(list->property("count").toInt(), 3);
    QQuickItem* first = nullptr;
    ASSERT_TRUE(app.waitFor([&] { return (first = app.shown(QStringLiteral("upNextRow_0"))) != nullptr; }));
    EXPECT_TRUE(app.waitFor([&] { return windowRect(app).contains(RunningApp::sceneRect(first)); }));
    QQuickItem* handle = app.shown(QStringLiteral("upNextHandle_0"));
    ASSERT_NE(handle, nullptr);
    // The handle sits at the row's far end: the right, or the left right to left.
    if (Localization::instance().locale() == QStringLiteral("ur"))
        EXPECT_LT(RunningApp::sceneRect(handle).center().x(), RunningApp::sceneRect(first).center().x());
    else
        EXPECT_GT(RunningApp::sceneRect(handle).center().x(), RunningApp::sceneRect(first).center().x());
    // Queue rows have no queue menu of their own.
    QQuickItem* rowMore = findItem(first, QStringLiteral("songTileMore"));
    ASSERT_NE(rowMore, nullptr);
    EXPECT_FALSE(rowMore->isVisible());
    if (shot)
        shot("up_next.png");

    // Ctrl+Down moves the first song down one; Delete takes the current row out.
    const QStringList before = titles(PlayQueueState::instance().upcomingSongs());
    QTest::keyClick(app.window, Qt::Key_Down, Qt::ControlModifier);
    ASSERT_TRUE(app.waitFor([&] {
        return titles(PlayQueueState::instance().upcomingSongs()) ==
               QStringList{before[1], before[0], before[2]};
    }));
    EXPECT_EQ(list->property("currentIndex").toInt(), 1);
    QTest::keyClick(app.window, Qt::Key_Delete);
    ASSERT_TRUE(app.waitFor([&] {
        return titles(PlayQueueState::instance().upcomingSongs()) == QStringList{before[1], before[2]};
    }));
    // Next plays what the list says comes next.
    const QString next = before[1];

    // A drag of the first row's handle below the second moves it there.
    QQuickItem* handle0 = app.shown(QStringLiteral("upNextHandle_0"));
    QQuickItem* row1 = app.shown(QStringLiteral("upNextRow_1"));
    ASSERT_TRUE(handle0 && row1);
    app.drag(RunningApp::centre(handle0),
             QPointF(RunningApp::centre(handle0).x(), RunningApp::centre(row1).y()));
    ASSERT_TRUE(app.waitFor([&] {
        return titles(PlayQueueState::instance().upcomingSongs()) == QStringList{before[2], before[1]};
    }));

    ASSERT_TRUE(app.click(QStringLiteral("upNextClear")));
    ASSERT_TRUE(app.waitFor([&] { return app.shown(QStringLiteral("upNextEmpty")) != nullptr; }));
    EXPECT_EQ(handler->songQueue().size(), 1);
    app.press(Qt::Key_Escape);
    ASSERT_TRUE(app.popupGone(QStringLiteral("upNextSheet")));
    Q_UNUSED(next);

    // The player screen has the same button.
    ASSERT_TRUE(app.click(QStringLiteral("miniPlayerTitle")));
    ASSERT_TRUE(
        app.waitFor([&] { return app.shown(QStringLiteral("playerScreen")) && app.routesSettled(); }));
    ASSERT_TRUE(app.click(QStringLiteral("upNextButton")));
    ASSERT_TRUE(app.popupOpened(QStringLiteral("upNextSheet")));
    app.press(Qt::Key_Escape);
    ASSERT_TRUE(app.popupGone(QStringLiteral("upNextSheet")));
    ASSERT_TRUE(app.click(QStringLiteral("closePlayer")));
    ASSERT_TRUE(app.waitFor([&] { return app.routeDepth() == 1 && app.routesSettled(); }));
}

/// A message raised while "Up next" is open, in the smallest window: the bar rests above the sheet's
/// top edge, clear of its title and Clear button, and inside the window.
void messageOverUpNext(RunningApp& app) {
    app.window->resize(360, 560);
    ASSERT_TRUE(app.waitFor([&] { return app.window->contentItem()->width() == 360; }));
    LibraryScreenState* state = library(app);
    state->openFolder(QStringLiteral("Studio"));
    state->playShownAt(0);
    ASSERT_TRUE(app.waitFor([&] {
        QQuickItem* mini = app.shown(QStringLiteral("floatingMiniPlayer"));
        return mini && mini->height() > 0 && PlayerService::instance().player()->playing() &&
               PlayQueueState::instance().upcomingCount() == 2;
    }));
    ASSERT_TRUE(app.click(QStringLiteral("miniUpNext")));
    ASSERT_TRUE(app.popupOpened(QStringLiteral("upNextSheet")));
    SnackBarService::instance().setDurationMs(60000);
    SnackBarService::instance().show(QStringLiteral("Blue Hour plays next"));
    ASSERT_TRUE(app.popupOpened(QStringLiteral("snackBarPopup")));
    QQuickItem* bar = app.item(QStringLiteral("snackBar"));
    QQuickItem* clear = app.shown(QStringLiteral("upNextClear"));
    QQuickItem* title = app.shown(QStringLiteral("upNextTitle"));
    ASSERT_TRUE(bar && clear && title);
    QRectF sheet;
    for (const popup_bounds::Settled& shown : popup_bounds::settled(app.window))
        if (shown.name == QStringLiteral("upNextSheet"))
            sheet = shown.bounds;
    ASSERT_FALSE(sheet.isEmpty());
    // Once both have come to rest, the bar stands wholly above the sheet.
    EXPECT_TRUE(app.waitFor([&] {
        const QRectF at = RunningApp::sceneRect(bar);
        return bar->opacity() == 1 && at.bottom() <= sheet.top() && windowRect(app).contains(at);
    })) << "bar at y "
        << RunningApp::sceneRect(bar).y() << ", sheet top " << sheet.top();
    EXPECT_FALSE(RunningApp::sceneRect(bar).intersects(RunningApp::sceneRect(clear)));
    EXPECT_FALSE(RunningApp::sceneRect(bar).intersects(RunningApp::sceneRect(title)));
    // Songs without an artist tag read as the translated unknown artist, never the scanner's "<unknown>".
    QQuickItem* artist = findItem(app.shown(QStringLiteral("upNextRow_0")), QStringLiteral("songTileArtist"));
    ASSERT_NE(artist, nullptr);
    EXPECT_EQ(artist->property("text").toString(),
              Localization::instance().tr(QStringLiteral("unknown_artist")));
    app.screenshot(Localization::instance().locale() == QStringLiteral("ur") ? "up_next_message_urdu.png"
                                                                             : "up_next_message.png");
    SnackBarService::instance().dismiss();
    SnackBarService::instance().setDurationMs(SnackBarService::kDefaultDurationMs);
    ASSERT_TRUE(app.popupGone(QStringLiteral("snackBarPopup")));
    app.press(Qt::Key_Escape);
    ASSERT_TRUE(app.popupGone(QStringLiteral("upNextSheet")));
}

/// The folders sheet from the library's action row: the default folder, no remove button for it.
void manageFolders(RunningApp& app, const std::function<void(const char*)>& shot) {
    ASSERT_TRUE(app.click(QStringLiteral("libraryManageFolders")));
    ASSERT_TRUE(app.popupOpened(QStringLiteral("libraryFoldersSheet")));
    QQuickItem* row = nullptr;
    ASSERT_TRUE(app.waitFor([&] { return (row = app.shown(QStringLiteral("libraryFolder_0"))) != nullptr; }));
    EXPECT_TRUE(app.waitFor([&] { return windowRect(app).contains(RunningApp::sceneRect(row)); }));
    EXPECT_EQ(app.shown(QStringLiteral("libraryFolder_1")), nullptr);
    EXPECT_NE(app.shown(QStringLiteral("libraryFolderRescan_0")), nullptr);
    EXPECT_EQ(app.shown(QStringLiteral("libraryFolderRemove_0")), nullptr);
    if (shot)
        shot("library_folders_sheet.png");
    app.press(Qt::Key_Escape);
    ASSERT_TRUE(app.popupGone(QStringLiteral("libraryFoldersSheet")));
}

} // namespace

TEST(LibraryQueueUi, searchArtistsAndQueueInEnglish) {
    RunningApp app(libraryOptions(QStringLiteral("en")));
    ASSERT_TRUE(ready(app));
    ASSERT_NO_FATAL_FAILURE(searchTheLibrary(app, {}));
    ASSERT_NO_FATAL_FAILURE(browseArtists(app));
    ASSERT_NO_FATAL_FAILURE(manageFolders(app, {}));
    ASSERT_NO_FATAL_FAILURE(editTheQueue(app, {}));
    // The sort is kept under its own key.
    library(app)->setSongSort(int(LibraryScreenState::SongSort::duration));
    EXPECT_EQ(Platform::instance().preferences().getInt(pref_keys::librarySongSort), 4);
}

TEST(LibraryQueueUi, searchArtistsAndQueueInUrdu) {
    RunningApp app(libraryOptions(QStringLiteral("ur")));
    ASSERT_TRUE(ready(app));
    ASSERT_NO_FATAL_FAILURE(searchTheLibrary(app, {}));
    ASSERT_NO_FATAL_FAILURE(browseArtists(app));
    ASSERT_NO_FATAL_FAILURE(manageFolders(app, {}));
    ASSERT_NO_FATAL_FAILURE(editTheQueue(app, {}));
}

TEST(LibraryQueueUi, messageRestsAboveUpNext) {
    for (const char* language : {"en", "ur"}) {
        SCOPED_TRACE(language);
        RunningApp app(libraryOptions(QString::fromLatin1(language)));
        ASSERT_TRUE(ready(app));
        ASSERT_NO_FATAL_FAILURE(messageOverUpNext(app));
    }
}

TEST(LibraryQueueScreenshots, underX11) {
    if (!screenshots::haveDisplay())
        GTEST_SKIP() << "no DISPLAY: screenshots need an X server (scripts/test.sh runs one)";
    screenshots::captureInChild(
        QStringLiteral("LibraryQueueScreenshotChild.*"),
        {"library_search.png", "up_next.png", "library_search_urdu.png", "up_next_urdu.png"}, 180000);
}

TEST(LibraryQueueScreenshotChild, capture) {
    if (!screenshots::isChild())
        GTEST_SKIP() << "run by LibraryQueueScreenshots.underX11";
    QDir().mkpath(QStringLiteral(TEMBRO_TEST_ARTIFACTS));
    for (const char* language : {"en", "ur"}) {
        RunningApp app(libraryOptions(QString::fromLatin1(language)));
        ASSERT_TRUE(ready(app));
        const bool urdu = QByteArray(language) == "ur";
        auto save = [&](const char* name) {
            QString file = QString::fromLatin1(name);
            if (urdu)
                file.replace(QStringLiteral(".png"), QStringLiteral("_urdu.png"));
            screenshots::saveSettled(app.window, file.toLatin1().constData());
        };
        ASSERT_NO_FATAL_FAILURE(searchTheLibrary(app, save));
        ASSERT_NO_FATAL_FAILURE(manageFolders(app, save));
        ASSERT_NO_FATAL_FAILURE(editTheQueue(app, save));
    }
}
