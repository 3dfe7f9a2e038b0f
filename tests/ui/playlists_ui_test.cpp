// SPDX-License-Identifier: GPL-3.0-or-later
// The collections tabs as a user walks them: a playlist made from a song row's sheet, filled, played,
// trimmed and deleted; a song favorited on the player screen showing in the favorites tab.
#include "platform/platform.h"
#include "services/favorites_service.h"
#include "services/history_service.h"
#include "services/locale_service.h"
#include "services/player_service.h"
#include "services/playlist_service.h"
#include "support/fake_file_picker.h"
#include "support/popup_bounds.h"
#include "support/quick_items.h"
#include "support/running_app.h"
#include "support/screenshots.h"
#include "support/test_util.h"
#include "theme/theme_controller.h"
#include "widgets/snack_bar_service.h"

#include <QDir>
#include <QFile>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

using test_util::spinUntil;

namespace {

/// A music folder of three songs, then the app started as a user would start it.
RunningApp::Options threeSongs() {
    // All three files sit in one folder, so the walk finds them behind the first folder card. It
    // relies on their order in the list: Afterglow is row 0 and Blue Hour is row 1.
    return {.music = {QStringLiteral("Studio/Afterglow.wav"), QStringLiteral("Studio/Blue Hour.wav"),
                      QStringLiteral("Studio/Morning Light.wav")}};
}

// Empty when nothing is current. The places that dereference the result come after a song has been
// played.
std::optional<Song> current() {
    return PlayerService::instance().currentSong();
}

// Refers to a list that changes as the walk goes on, so it is called anew for each check instead
// of being held across a change.
const QList<Playlist>& playlists() {
    return PlaylistService::instance().playlists();
}

/// Walks the collections; @p shot (may be empty) is called at each picture-worthy place.
void walkTheCollections(RunningApp& app, const std::function<void(const char*)>& shot) {
    ASSERT_NE(app.window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(app.window));
    app.window->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(app.window));
    ASSERT_TRUE(app.waitForMain());
    ASSERT_TRUE(spinUntil([&] { return PlaylistService::instance().loaded(); })) << "loaded after launch";

    // The tabs nobody opened have no page yet, so they have scanned nothing.
    EXPECT_EQ(app.item(QStringLiteral("favoritesScreen")), nullptr);
    EXPECT_EQ(app.item(QStringLiteral("recentlyPlayedScreen")), nullptr);
    EXPECT_EQ(app.item(QStringLiteral("playlistsScreen")), nullptr);

    // A song row's sheet: no playlist yet; create one (the name is trimmed); it is listed, still empty.
    ASSERT_TRUE(app.click(QStringLiteral("folderCard_0")));
    ASSERT_TRUE(app.clickIn(QStringLiteral("songRow_0"), QStringLiteral("songTileAdd")));
    ASSERT_TRUE(app.popupOpened(QStringLiteral("addToPlaylistSheet")));
    ASSERT_NE(app.waitShown(QStringLiteral("addToPlaylistEmpty")), nullptr);
    EXPECT_EQ(app.shown(QStringLiteral("addToPlaylistSongTitle"))->property("text").toString(),
              QStringLiteral("Afterglow"));
    if (shot)
        shot("sheet_empty.png");
    ASSERT_TRUE(app.click(QStringLiteral("sheetCreatePlaylist")));
    QQuickItem* field = app.waitShown(QStringLiteral("textPromptField"));
    ASSERT_TRUE(field && spinUntil([&] { return field->hasActiveFocus(); }));
    for (QChar c : QStringLiteral("  Road trip "))
        QTest::keyClick(app.window, c.toLatin1());
    ASSERT_TRUE(app.click(QStringLiteral("textPromptConfirm")));
    ASSERT_TRUE(spinUntil([&] { return playlists().size() == 1; }));
    EXPECT_EQ(playlists()[0].name, QStringLiteral("Road trip"));
    EXPECT_TRUE(playlists()[0].songs.isEmpty()) << "the song waits for the user's pick";
    ASSERT_NE(app.waitShown(QStringLiteral("sheetPlaylist_0")), nullptr);
    if (shot)
        shot("sheet_with_playlist.png");

    // Two songs added from their rows; each add closes the sheet and says so.
    ASSERT_TRUE(app.click(QStringLiteral("sheetPlaylist_0")));
    ASSERT_TRUE(app.popupGone(QStringLiteral("addToPlaylistSheet")));
    ASSERT_TRUE(spinUntil(
        [&] { return SnackBarService::instance().text() == QStringLiteral("Added to Road trip"); }));
    ASSERT_TRUE(app.clickIn(QStringLiteral("songRow_1"), QStringLiteral("songTileAdd")));
    ASSERT_TRUE(app.popupOpened(QStringLiteral("addToPlaylistSheet")));
    ASSERT_TRUE(app.click(QStringLiteral("sheetPlaylist_0")));
    ASSERT_TRUE(app.popupGone(QStringLiteral("addToPlaylistSheet")));
    ASSERT_TRUE(spinUntil([&] { return playlists()[0].songs.size() == 2; }));
    EXPECT_EQ(playlists()[0].songs[1].title, QStringLiteral("Blue Hour"));

    // The playlists tab opens the playlist. "Play" queues all of it from its first song, and Next goes
    // on to the second; a tap on the second row queues the playlist from that row.
    ASSERT_TRUE(app.openTab(QStringLiteral("playlists")));
    ASSERT_TRUE(app.click(QStringLiteral("playlistRow_0")));
    ASSERT_TRUE(spinUntil([&] { return app.routeDepth() == 2; }));
    ASSERT_TRUE(app.routesIdle());
    EXPECT_EQ(app.waitShown(QStringLiteral("playlistCountText"))->property("text").toString(),
              QStringLiteral("2 songs"));
    const auto queued = [&](const QString& title, int index) {
        const KorvaneAudioHandler* handler = PlayerService::instance().audioHandler();
        QStringList titles;
        for (const Song& song : handler->songQueue())
            titles << song.title;
        return current() && current()->title == title && handler->currentIndex() == index &&
               titles == QStringList{QStringLiteral("Afterglow"), QStringLiteral("Blue Hour")};
    };
    ASSERT_TRUE(app.click(QStringLiteral("playlistPlay")));
    ASSERT_TRUE(spinUntil([&] { return queued(QStringLiteral("Afterglow"), 0); }));
    ASSERT_TRUE(app.click(QStringLiteral("miniNext")));
    ASSERT_TRUE(spinUntil([&] { return queued(QStringLiteral("Blue Hour"), 1); }));
    ASSERT_TRUE(app.click(QStringLiteral("miniPrevious")));
    ASSERT_TRUE(spinUntil([&] { return queued(QStringLiteral("Afterglow"), 0); }));
    ASSERT_TRUE(app.click(QStringLiteral("playlistSongRow_1")));
    ASSERT_TRUE(spinUntil([&] { return queued(QStringLiteral("Blue Hour"), 1); }));
    // The playing row is marked.
    QQuickItem* mark = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        QQuickItem* row = app.shown(QStringLiteral("playlistSongRow_1"));
        return row &&
               (mark = test_util::findItem(row, QStringLiteral("songTileNowPlaying"), true)) != nullptr;
    }));
    // The focus ring is drawn on the focused row, which is centred and narrower than the list.
    QQuickItem* focusedRow = app.shown(QStringLiteral("playlistSongRow_1"));
    focusedRow->forceActiveFocus(Qt::TabFocusReason);
    QQuickItem* ring = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        ring = app.shown(QStringLiteral("playlistSongHighlight"));
        return ring && ring->property("border").value<QObject*>()->property("width").toReal() > 0;
    }));
    // The ring goes round the whole row: the song and the drag handle before it.
    const QRectF rowRect = RunningApp::sceneRect(focusedRow->parentItem()),
                 ringRect = RunningApp::sceneRect(ring);
    EXPECT_NEAR(ringRect.left(), rowRect.left(), 1.0);
    EXPECT_NEAR(ringRect.right(), rowRect.right(), 1.0);
    EXPECT_NEAR(ringRect.top(), rowRect.top(), 1.5);
    if (shot)
        shot("playlist_page.png");

    // Remove the first song; the count follows.
    ASSERT_TRUE(app.clickIn(QStringLiteral("playlistSongRow_0"), QStringLiteral("songTileRemove")));
    ASSERT_TRUE(spinUntil([&] { return playlists()[0].songs.size() == 1; }));
    EXPECT_EQ(app.shown(QStringLiteral("playlistCountText"))->property("text").toString(),
              QStringLiteral("1 song"));
    QTest::keyClick(app.window, Qt::Key_Escape);
    ASSERT_TRUE(spinUntil([&] { return app.routeDepth() == 1; }));
    ASSERT_TRUE(app.routesIdle());
    if (shot)
        shot("playlists_tab.png");

    // Export over a file of the same name: the app asks first, and replaces it once the user agrees.
    {
        QTemporaryDir exports;
        const QString existing = exports.filePath(QStringLiteral("Road trip.m3u8"));
        QFile mine(existing);
        ASSERT_TRUE(mine.open(QIODevice::WriteOnly));
        mine.write("mine");
        mine.close();
        auto fake = std::make_unique<FakeFilePicker>();
        fake->savePath = existing;
        std::unique_ptr<FilePicker> saved =
            std::exchange(Platform::instance().filePickerImpl, std::move(fake));
        ASSERT_TRUE(app.click(QStringLiteral("playlistExport_0")));
        QQuickItem* replace = app.waitShown(QStringLiteral("confirmDialogConfirm"));
        ASSERT_NE(replace, nullptr);
        // The whole question is inside the window, once it has settled.
        const QRectF window(0, 0, app.window->width(), app.window->height());
        for (const char* part :
             {"confirmDialogTitle", "confirmDialogText", "confirmDialogCancel", "confirmDialogConfirm"}) {
            QQuickItem* item = app.shown(QString::fromLatin1(part));
            ASSERT_NE(item, nullptr) << part;
            ASSERT_TRUE(spinUntil([&] {
                for (QQuickItem* it = item; it; it = it->parentItem())
                    if (!it->isVisible() || it->opacity() < 0.999 || std::abs(it->scale() - 1.0) > 0.001)
                        return false;
                return window.contains(item->mapRectToScene(item->boundingRect()));
            })) << part;
        }
        EXPECT_EQ(
            app.text(QStringLiteral("confirmDialogText")),
            QStringLiteral("\"Road trip.m3u8\" already exists. Replacing it overwrites what it holds."));
        EXPECT_EQ(app.text(QStringLiteral("confirmDialogConfirm")), QStringLiteral("Replace"));
        if (shot)
            shot("playlist_replace_confirm.png");
        app.click(replace);
        ASSERT_TRUE(spinUntil([&] { return app.shown(QStringLiteral("confirmDialogConfirm")) == nullptr; }));
        ASSERT_TRUE(spinUntil([&] {
            QFile f(existing);
            return f.open(QIODevice::ReadOnly) && f.readAll().startsWith("#EXTM3U\n");
        }));
        Platform::instance().filePickerImpl = std::move(saved);
    }

    // Delete: a click outside the question deletes nothing; its delete button does.
    ASSERT_TRUE(app.click(QStringLiteral("playlistDelete_0")));
    ASSERT_NE(app.waitShown(QStringLiteral("confirmDialogConfirm")), nullptr);
    QTest::mouseClick(app.window, Qt::LeftButton, Qt::NoModifier, QPoint(4, 4));
    ASSERT_TRUE(app.popupGone(QStringLiteral("deletePlaylistConfirm")));
    EXPECT_EQ(playlists().size(), 1);
    ASSERT_TRUE(app.click(QStringLiteral("playlistDelete_0")));
    ASSERT_TRUE(app.click(QStringLiteral("confirmDialogConfirm")));
    ASSERT_TRUE(spinUntil([&] { return playlists().isEmpty(); }));
    ASSERT_NE(app.waitShown(QStringLiteral("noPlaylists")), nullptr);

    // Favorited on the player screen, listed in the favorites tab.
    ASSERT_TRUE(app.click(QStringLiteral("miniPlayerTitle")));
    ASSERT_TRUE(spinUntil(
        [&] { return app.shown(QStringLiteral("playerScreen")) != nullptr && app.routeDepth() == 2; }));
    ASSERT_TRUE(app.routesIdle());
    ASSERT_TRUE(app.click(QStringLiteral("playerHeart")));
    ASSERT_TRUE(
        spinUntil([&] { return test_util::run(FavoritesService::instance().isFavorite(*current())); }));
    QTest::keyClick(app.window, Qt::Key_Escape);
    ASSERT_TRUE(spinUntil([&] { return app.routeDepth() == 1; }));
    ASSERT_TRUE(app.routesIdle());
    ASSERT_TRUE(app.openTab(QStringLiteral("favorites")));
    QQuickItem* count = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        count = app.shown(QStringLiteral("favoriteFolderCount_0"));
        return count && count->property("text").toString() == QStringLiteral("1 song");
    }));
    if (shot)
        shot("favorites_tab.png");
    ASSERT_TRUE(app.click(QStringLiteral("favoriteFolder_0")));
    QQuickItem* favoriteRow = app.waitShown(QStringLiteral("favoriteSongRow_0"));
    ASSERT_NE(favoriteRow, nullptr);
    EXPECT_EQ(favoriteRow->property("fields").toMap().value(QStringLiteral("title")).toString(),
              QStringLiteral("Blue Hour"));
    if (shot)
        shot("favorites_songs.png");
    // Back closes the folder first.
    QTest::keyClick(app.window, Qt::Key_Escape);
    ASSERT_NE(app.waitShown(QStringLiteral("favoriteFolder_0")), nullptr);

    // The recent tab, made on this first visit, lists what was played.
    ASSERT_TRUE(app.openTab(QStringLiteral("recent")));
    ASSERT_NE(app.waitShown(QStringLiteral("recentRow_0")), nullptr);
    EXPECT_EQ(app.shown(QStringLiteral("recentRow_0"))->property("title").toString(),
              QStringLiteral("Blue Hour"));
    if (shot)
        shot("recent_tab.png");
    // A song played elsewhere since is at its top when it is shown again.
    ASSERT_TRUE(app.openTab(QStringLiteral("myMusic")));
    if (!app.shown(QStringLiteral("songRow_2"))) {
        ASSERT_TRUE(app.click(QStringLiteral("folderCard_0")));
    }
    ASSERT_TRUE(app.click(QStringLiteral("songRow_2")));
    ASSERT_TRUE(spinUntil([&] { return current() && current()->title == QStringLiteral("Morning Light"); }));
    ASSERT_TRUE(app.openTab(QStringLiteral("recent")));
    ASSERT_TRUE(spinUntil([&] {
        QQuickItem* first = app.shown(QStringLiteral("recentRow_0"));
        QQuickItem* second = app.shown(QStringLiteral("recentRow_1"));
        return first && second && first->property("title").toString() == QStringLiteral("Morning Light") &&
               second->property("title").toString() == QStringLiteral("Blue Hour");
    }));
}

TEST(CollectionsUi, playlistFromASongRowThroughDeletionAndAFavoriteFromThePlayer) {
    RunningApp app(threeSongs());
    // The empty function tests as false, so the walk makes the same checks but takes no pictures.
    walkTheCollections(app, {});
}

// A playlist is renamed from its page, in the create dialog holding the current name, and its songs
// are reordered: Ctrl+Down and Ctrl+Up move the focused row and the focus goes with it; a drag by a
// row's handle drops the row where the pointer lets go. Every change is stored.
TEST(CollectionsUi, renameAndReorderOnThePlaylistPage) {
    RunningApp app(threeSongs());
    ASSERT_TRUE(app.waitForMain());
    app.window->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(app.window));
    ASSERT_TRUE(spinUntil([&] { return PlaylistService::instance().loaded(); }));
    auto song = [](int64_t id, const char* title) {
        return Song{.id = id,
                    .title = QString::fromLatin1(title),
                    .artist = QStringLiteral("Eco"),
                    .data = QStringLiteral("/music/%1.wav").arg(QString::fromLatin1(title))};
    };
    test_util::run(PlaylistService::instance().createPlaylist(QStringLiteral("Road trip"),
                                                              {song(1, "A"), song(2, "B"), song(3, "C")}));
    auto order = [] {
        QString text;
        for (const Song& s : playlists().value(0).songs)
            text += s.title;
        return text;
    };
    ASSERT_TRUE(app.openTab(QStringLiteral("playlists")));
    ASSERT_TRUE(app.click(QStringLiteral("playlistRow_0")));
    ASSERT_TRUE(spinUntil([&] { return app.routeDepth() == 2; }));
    ASSERT_TRUE(app.routesIdle());

    // Rename: the field starts with the name, all selected, so typing replaces it.
    ASSERT_TRUE(app.click(QStringLiteral("playlistRename")));
    ASSERT_TRUE(app.popupOpened(QStringLiteral("playlistRenamePrompt")));
    // The prompt, made on a page the stack pushed, is one the window-wide popup check sees too.
    EXPECT_TRUE(
        std::ranges::any_of(popup_bounds::settled(app.window), [](const popup_bounds::Settled& shown) {
            return shown.name == QStringLiteral("playlistRenamePrompt");
        }));
    QQuickItem* field = app.waitShown(QStringLiteral("textPromptField"));
    ASSERT_TRUE(field && spinUntil([&] { return field->hasActiveFocus(); }));
    EXPECT_EQ(field->property("text").toString(), QStringLiteral("Road trip"));
    for (QChar c : QStringLiteral("Night drive "))
        QTest::keyClick(app.window, c.toLatin1());
    QTest::keyClick(app.window, Qt::Key_Return);
    ASSERT_TRUE(spinUntil([&] { return playlists().value(0).name == QStringLiteral("Night drive"); }));
    EXPECT_TRUE(spinUntil(
        [&] { return app.text(QStringLiteral("playlistDetailTitle")) == QStringLiteral("Night drive"); }));
    ASSERT_TRUE(app.popupGone(QStringLiteral("playlistRenamePrompt")));

    // The keyboard: the focused row moves one step, and stays focused at its new place.
    auto focusedRow = [&] {
        QQuickItem* focus = app.window->activeFocusItem();
        return focus ? focus->objectName() : QString();
    };
    QQuickItem* first = app.waitShown(QStringLiteral("playlistSongRow_0"));
    ASSERT_NE(first, nullptr);
    first->forceActiveFocus(Qt::TabFocusReason);
    app.press(Qt::Key_Down, Qt::ControlModifier);
    ASSERT_TRUE(spinUntil([&] { return order() == QStringLiteral("BAC"); }));
    EXPECT_TRUE(spinUntil([&] { return focusedRow() == QStringLiteral("playlistSongRow_1"); }))
        << focusedRow().toStdString();
    app.press(Qt::Key_Down, Qt::ControlModifier);
    ASSERT_TRUE(spinUntil([&] { return order() == QStringLiteral("BCA"); }));
    EXPECT_TRUE(spinUntil([&] { return focusedRow() == QStringLiteral("playlistSongRow_2"); }));
    app.press(Qt::Key_Down, Qt::ControlModifier); // the last row stays last
    app.press(Qt::Key_Up, Qt::ControlModifier);
    ASSERT_TRUE(spinUntil([&] { return order() == QStringLiteral("BAC"); }));

    // The mouse: the last row dragged by its handle onto the first.
    QQuickItem* handle = app.waitShown(QStringLiteral("playlistSongHandle_2"));
    QQuickItem* top = app.waitShown(QStringLiteral("playlistSongRow_0"));
    ASSERT_TRUE(handle && top);
    app.drag(RunningApp::centre(handle), RunningApp::centre(top) - QPointF(0, 10));
    ASSERT_TRUE(spinUntil([&] { return order() == QStringLiteral("CBA"); })) << order().toStdString();
    EXPECT_EQ(app.text(QStringLiteral("playlistDetailTitle")), QStringLiteral("Night drive"));
}

namespace {
/// Where the visible, non-empty texts under @p row reach past its top or bottom edge, or come within
/// @p room of it; empty when every line sits inside with that room.
QString crowdedLines(QQuickItem* row, qreal room) {
    QString faults;
    const QRectF box = RunningApp::sceneRect(row);
    QList<QQuickItem*> queue{row};
    while (!queue.isEmpty()) {
        QQuickItem* item = queue.takeFirst();
        if (!item->isVisible())
            continue;
        queue << item->childItems();
        const QString text = item->property("text").toString();
        if (!item->inherits("QQuickText") || text.isEmpty())
            continue;
        // A squeezed label still paints all of its line: its text's own height counts.
        const qreal top = item->mapToScene(QPointF(0, 0)).y();
        const qreal bottom = top + std::max(item->height(), item->property("contentHeight").toReal());
        if (top < box.top() + room || bottom > box.bottom() - room)
            faults += QStringLiteral("\"%1\" spans %2..%3 in a row %4..%5; ")
                          .arg(text)
                          .arg(top)
                          .arg(bottom)
                          .arg(box.top())
                          .arg(box.bottom());
    }
    return faults;
}
} // namespace

// Nastaliq's line is far taller than a Latin one: every list's rows grow so that their titles and
// subtitles sit inside with room below (the counts once sat on the row's bottom edge).
TEST(CollectionsUi, urduRowsLeaveRoomBelowTheirLastLine) {
    RunningApp app(
        {.music = {QStringLiteral("Studio/شام کی دھن.wav"), QStringLiteral("Studio/Blue Hour.wav")},
         .language = QStringLiteral("ur")});
    ASSERT_TRUE(app.waitForMain());
    ASSERT_TRUE(spinUntil([&] { return PlaylistService::instance().loaded(); }));
    (void)test_util::run(PlaylistService::instance().createPlaylist(QStringLiteral("شام کے گیت"), {}));
    ASSERT_TRUE(app.click(QStringLiteral("folderCard_0")));
    ASSERT_TRUE(app.click(QStringLiteral("songRow_0")));
    ASSERT_TRUE(spinUntil([&] { return current().has_value(); }));

    auto check = [&](const char* tab, std::initializer_list<const char*> rows) {
        ASSERT_TRUE(app.openTab(QString::fromLatin1(tab)));
        for (const char* name : rows) {
            QQuickItem* row = app.waitShown(QString::fromLatin1(name));
            ASSERT_NE(row, nullptr) << name;
            (void)app.window->grabWindow(); // a rendered frame has laid the row out
            const QString faults = crowdedLines(row, 4);
            EXPECT_TRUE(faults.isEmpty()) << tab << " " << name << ": " << faults.toStdString();
        }
    };
    check("myMusic", {"songRow_0", "songRow_1"});
    check("playlists", {"playlistRow_0"});
    check("favorites", {"favoriteFolder_0", "favoriteFolder_1", "favoriteFolder_2"});
    check("recent", {"recentRow_0"});
    // An empty folder's wrapped text keeps its lines apart.
    ASSERT_TRUE(app.openTab(QStringLiteral("favorites")));
    ASSERT_TRUE(app.click(QStringLiteral("favoriteFolder_1")));
    QQuickItem* empty = app.waitShown(QStringLiteral("favoritesEmpty"));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(test_util::linesTouch(empty), QString());
    LocaleService::instance().selectLanguage(QStringLiteral("en"));
}

TEST(CollectionsScreenshots, underX11) {
    if (!screenshots::haveDisplay())
        GTEST_SKIP() << "no DISPLAY: screenshots need an X server (scripts/test.sh runs one)";
    screenshots::captureInChild(QStringLiteral("CollectionsScreenshotChild.*"),
                                {"sheet_empty.png", "sheet_with_playlist.png", "playlist_page.png",
                                 "playlists_tab.png", "playlist_replace_confirm.png", "favorites_tab.png",
                                 "favorites_songs.png", "recent_tab.png", "collections_sakura_playlists.png",
                                 "collections_sakura_sheet.png", "collections_sakura_playlist_page.png",
                                 "collections_urdu_playlists.png", "collections_urdu_sheet.png",
                                 "collections_urdu_playlist_page.png", "collections_urdu_favorites.png",
                                 "collections_urdu_recent.png"},
                                240000);
}

TEST(CollectionsScreenshotChild, capture) {
    if (!screenshots::isChild())
        GTEST_SKIP() << "run by CollectionsScreenshots.underX11";
    // Creates the folder, parents included, before the first picture is saved, and succeeds if it
    // is already there.
    QDir().mkpath(QStringLiteral(TEMBRO_TEST_ARTIFACTS));
    RunningApp app(threeSongs());
    auto save = [&](const char* name) { screenshots::saveSettled(app.window, name); };
    walkTheCollections(app, save);

    // A playlist with songs, then the tabs, the sheet and the page again in another theme and in Urdu.
    const QString id =
        test_util::run(PlaylistService::instance().createPlaylist(QStringLiteral("Evening"), {*current()}));
    // Works on the playlist created just above, since the walk deleted its own and row 0 would
    // otherwise be missing. It starts and ends at route depth 1 with the sheet closed, so it can
    // be run once per theme. The UTF-8 temporaries live until the save call returns.
    auto pictures = [&](const QString& prefix) {
        ASSERT_TRUE(app.openTab(QStringLiteral("playlists")));
        ASSERT_NE(app.waitShown(QStringLiteral("playlistRow_0")), nullptr);
        save((prefix + QStringLiteral("_playlists.png")).toUtf8().constData());
        ASSERT_TRUE(app.openTab(QStringLiteral("myMusic")));
        // No folder card is clicked here: the walk left this tab inside the folder, so its song
        // rows are still in view.
        ASSERT_TRUE(app.clickIn(QStringLiteral("songRow_0"), QStringLiteral("songTileAdd")));
        ASSERT_TRUE(app.popupOpened(QStringLiteral("addToPlaylistSheet")));
        ASSERT_NE(app.waitShown(QStringLiteral("sheetPlaylist_0")), nullptr);
        save((prefix + QStringLiteral("_sheet.png")).toUtf8().constData());
        // Closes the sheet without choosing a playlist, so Evening keeps its single song for the
        // next picture.
        QTest::keyClick(app.window, Qt::Key_Escape);
        ASSERT_TRUE(app.popupGone(QStringLiteral("addToPlaylistSheet")));
        ASSERT_TRUE(app.openTab(QStringLiteral("playlists")));
        ASSERT_TRUE(app.click(QStringLiteral("playlistRow_0")));
        ASSERT_TRUE(spinUntil([&] { return app.routeDepth() == 2; }));
        ASSERT_TRUE(app.routesIdle());
        save((prefix + QStringLiteral("_playlist_page.png")).toUtf8().constData());
        QTest::keyClick(app.window, Qt::Key_Escape);
        ASSERT_TRUE(spinUntil([&] { return app.routeDepth() == 1; }));
        ASSERT_TRUE(app.routesIdle());
    };
    ThemeController::instance().setCurrentName(QStringLiteral("sakura"));
    pictures(QStringLiteral("collections_sakura"));
    ThemeController::instance().setCurrentName(QStringLiteral("stars"));
    // Items are found by object name and not by their text, so the same steps work in Urdu.
    LocaleService::instance().selectLanguage(QStringLiteral("ur"));
    pictures(QStringLiteral("collections_urdu"));
    ASSERT_TRUE(app.openTab(QStringLiteral("favorites")));
    ASSERT_NE(app.waitShown(QStringLiteral("favoriteFolder_0")), nullptr);
    save("collections_urdu_favorites.png");
    ASSERT_TRUE(app.openTab(QStringLiteral("recent")));
    ASSERT_NE(app.waitShown(QStringLiteral("recentRow_0")), nullptr);
    save("collections_urdu_recent.png");
    // The language belongs to one shared service, and the walk compares English texts such as "2
    // songs", so English is put back at the end.
    LocaleService::instance().selectLanguage(QStringLiteral("en"));
    Q_UNUSED(id);
}

} // namespace
