// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/platform.h"
#include "services/cloud_library_sync.h"
#include "services/favorites_service.h"
#include "support/fresh_state.h"
#include "support/loopback_server.h"
#include "support/quick_items.h"
#include "support/test_util.h"

#include <QAccessible>
#include <QBuffer>
#include <QImage>

#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/QQmlExtensionPlugin>

#include <gtest/gtest.h>

// Loads small QML windows and checks the song widgets through object names, properties, clicks and
// stored preferences. The import below links the statically built QML module into the test. For
// each test the fixture sets up a fresh preferences store, a temporary directory for paths and
// haptics that count, and load() then builds the window, so whatever a test needs on Platform must
// be in place before it. Favorites are changed through the service or by a click, then read back
// from both the tiles and the store. The remaining tests cover the avatar picker, the loading rows
// and artwork fetched from a local server.
Q_IMPORT_QML_PLUGIN(TembroPlugin)

using test_util::findItem;

namespace {

// Two lists showing the same song, as the library list and the player screen would.
const char* kTwoLists = R"(
import QtQuick
import Tembro
Window {
    id: win
    width: 420; height: 300; visible: true
    property var song: ({ id: 41, title: "Night Drive", artist: "<unknown>", duration: 0,
                          data: "/music/night drive.mp3", sourceKind: "local" })
    property var other: ({ id: 42, title: "Sunrise", artist: "Dawn", data: "/music/sunrise.mp3" })
    property int taps: 0
    property int adds: 0
    Column {
        width: parent.width
        SongTile { objectName: "libraryTile"; width: parent.width; song: win.song; tapAction: function() { win.taps++ } }
        SongTile { objectName: "otherTile"; width: parent.width; song: win.other }
        SongTile { objectName: "playlistTile"; width: parent.width; song: win.song
                   addToPlaylistAction: function() { win.adds++ }; removeAction: function() {} }
    }
}
)";

// The engine owns the loaded window and is declared last, so it is destroyed before the temporary
// directory. The prefs and haptics pointers are borrowed and must not be deleted.
class SongWidgetsTest : public ::testing::Test {
protected:
    void SetUp() override {
        prefs = &test_util::freshState();
        Platform::instance().pathsImpl = std::make_unique<FixedPathProvider>(dir.path());
        auto desktopHaptics = std::make_unique<DesktopHaptics>();
        // Taken before the move below, which leaves desktopHaptics empty.
        haptics = desktopHaptics.get();
        Platform::instance().hapticsImpl = std::move(desktopHaptics);
    }

    // Returns null if the QML does not load, if its root is not a window or if the window is not
    // exposed in time. A second call replaces the engine, and with it the earlier window and its
    // items.
    QQuickWindow* load(const char* qml) {
        engine = std::make_unique<QQmlApplicationEngine>();
        // The import path has to be known before loadData, which resolves the Tembro import.
        engine->addImportPath(QStringLiteral("qrc:/"));
        engine->loadData(QByteArray(qml));
        if (engine->rootObjects().isEmpty())
            return nullptr;
        auto* window = qobject_cast<QQuickWindow*>(engine->rootObjects().first());
        // A null window skips the wait and is returned as null below.
        if (window && !QTest::qWaitForWindowExposed(window))
            return nullptr;
        return window;
    }
    // Follows QObject parents, first from the content item and then from the window itself.
    // Delegates made by a Repeater are not found this way; those need findItem.
    QQuickItem* item(QQuickWindow* w, const char* name) {
        QQuickItem* found = w->contentItem()->findChild<QQuickItem*>(QString::fromLatin1(name));
        return found ? found : w->findChild<QQuickItem*>(QString::fromLatin1(name));
    }
    // The tiles use the same names for their inner parts, so the search starts at one tile and not
    // at the window.
    static QQuickItem* child(QQuickItem* parent, const char* name) {
        return parent->findChild<QQuickItem*>(QString::fromLatin1(name));
    }
    // The tile must contain a heart, since the result of the lookup is used unchecked.
    static bool favorite(QQuickItem* tile) {
        return child(tile, "songTileHeart")->property("favorite").toBool();
    }
    static void click(QQuickWindow* w, QQuickItem* target) {
        // The mouse event takes window coordinates, so the item's centre is mapped to the scene
        // first. A 40 by 20 item at scene position (100, 50) is clicked at (120, 60).
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    }

    QTemporaryDir dir;
    MemoryPreferencesStore* prefs = nullptr;
    DesktopHaptics* haptics = nullptr;
    std::unique_ptr<QQmlApplicationEngine> engine;
};

/// Searches the visual tree: items made by a Repeater are not QObject children of their parent item.
Song nightDrive(int64_t id) {
    // Title, artist and file name equal those of song 41 in kTwoLists, while the id and the folder
    // differ, so a match cannot rest on the id or the full path.
    return Song{.id = id,
                .title = QStringLiteral("Night Drive"),
                .artist = QStringLiteral("<unknown>"),
                .data = QStringLiteral("/elsewhere/night drive.mp3")};
}

} // namespace

// Favoriting a song elsewhere (the player screen, here the service) turns the heart of the same song
// in an open list red with no other action; un-favoriting it from another list turns it back.
TEST_F(SongWidgetsTest, heartFollowsChangesMadeElsewhere) {
    QQuickWindow* w = load(kTwoLists);
    ASSERT_TRUE(w);
    QQuickItem* library = item(w, "libraryTile");
    QQuickItem* other = item(w, "otherTile");
    QQuickItem* playlist = item(w, "playlistTile");
    ASSERT_TRUE(library && other && playlist);
    EXPECT_FALSE(favorite(library));

    // Favorited through the store, under another id: the same file found at another path.
    test_util::run(FavoritesService::instance().toggleFavorite(nightDrive(977)));
    EXPECT_TRUE(test_util::spinUntil([&] { return favorite(library); }));
    // Both tiles are bound to win.song, so this one is checked without a further wait.
    EXPECT_TRUE(favorite(playlist));
    EXPECT_FALSE(favorite(other));
    // Drawn filled in the red accent.
    QQuickItem* icon = findItem(child(library, "songTileHeart"), QStringLiteral("heartIcon"));
    ASSERT_TRUE(icon);
    const QColor red = child(library, "songTileHeart")->property("favoriteColor").value<QColor>();
    // The colour is polled because it may reach the accent later than the favorite property
    // changes.
    EXPECT_TRUE(test_util::spinUntil([&] { return icon->property("color").value<QColor>() == red; }));
    EXPECT_TRUE(icon->property("filled").toBool());
    EXPECT_NE(findItem(child(other, "songTileHeart"), QStringLiteral("heartIcon"))
                  ->property("color")
                  .value<QColor>(),
              red);

    // Un-favorited by a click on the other list's heart.
    click(w, child(playlist, "songTileHeart"));
    EXPECT_TRUE(test_util::spinUntil([&] { return !favorite(library); }));
    EXPECT_FALSE(favorite(playlist));
    // The record was stored for id 977 but the click came from song 41. An empty list shows that
    // removal matches the song and not just its id.
    EXPECT_TRUE(CloudLibrarySync::decodeFavoritesMeta(prefs->getString(QStringLiteral("favorite_song_meta")))
                    .isEmpty());
    // The favorite changed twice, once through the service and once by the click, yet only one
    // light tap is counted over both.
    EXPECT_EQ(haptics->count(Haptics::Kind::light), 1);
}

// Quick clicks on one heart alternate the favorite, and the stored keys always agree.
TEST_F(SongWidgetsTest, quickClicksOnOneHeartAlternate) {
    QQuickWindow* w = load(kTwoLists);
    ASSERT_TRUE(w);
    QQuickItem* library = item(w, "libraryTile");
    QQuickItem* heart = child(library, "songTileHeart");
    // One, two and three clicks should end as favorite, not favorite and favorite.
    for (int clicks = 1; clicks <= 3; ++clicks) {
        SCOPED_TRACE(clicks);
        // Each round must start from no favorite. Round 1 leaves the song favorited, so without
        // this the two clicks of round 2 would end on favorite again.
        test_util::run(FavoritesService::instance().clearFavorites(false));
        ASSERT_TRUE(test_util::spinUntil([&] { return !favorite(library); }));
        for (int i = 0; i < clicks; ++i)
            click(w, heart);
        const bool expected = clicks % 2 == 1;
        EXPECT_TRUE(test_util::spinUntil([&] { return favorite(library) == expected; }));
        // A key that was never written reads as an empty list, the same as one that was emptied.
        const QStringList ids =
            prefs->getStringList(QStringLiteral("favorite_song_ids")).value_or(QStringList());
        const QList<Song> records =
            CloudLibrarySync::decodeFavoritesMeta(prefs->getString(QStringLiteral("favorite_song_meta")));
        // The id list and the song records are stored under separate keys, so both are checked:
        // after one click the ids hold "41" and there is one record, after two clicks both are
        // empty.
        EXPECT_EQ(ids, expected ? QStringList{QStringLiteral("41")} : QStringList{});
        ASSERT_EQ(records.size(), expected ? 1 : 0);
    }
}

TEST_F(SongWidgetsTest, tileShowsOnlyTheButtonsItWasGivenActionsFor) {
    QQuickWindow* w = load(kTwoLists);
    ASSERT_TRUE(w);
    QQuickItem* library = item(w, "libraryTile");
    QQuickItem* playlist = item(w, "playlistTile");
    // The heart needs no action from the caller, unlike the add and remove buttons. The library
    // tile was given only a tapAction.
    EXPECT_TRUE(child(library, "songTileHeart")->isVisible());
    EXPECT_FALSE(child(library, "songTileAdd")->isVisible());
    EXPECT_FALSE(child(library, "songTileRemove")->isVisible());
    EXPECT_TRUE(child(playlist, "songTileAdd")->isVisible());
    EXPECT_TRUE(child(playlist, "songTileRemove")->isVisible());

    // The click lands on the tile's centre, away from its heart, and so runs tapAction.
    click(w, library);
    EXPECT_EQ(engine->rootObjects().first()->property("taps").toInt(), 1);
    click(w, child(playlist, "songTileAdd"));
    EXPECT_EQ(engine->rootObjects().first()->property("adds").toInt(), 1);
    EXPECT_FALSE(favorite(library)); // neither click reached the heart
}

TEST_F(SongWidgetsTest, avatarPickerMarksTheCurrentPictureAndReportsTheChosenOne) {
    QQuickWindow* w = load(R"(
import QtQuick
import Tembro
Window {
    id: win
    width: 480; height: 640; visible: true
    property int chosen: -1
    AvatarPicker { id: picker; objectName: "picker"; currentIndex: 9
                   chooseCallback: function(i) { win.chosen = i } }
    Component.onCompleted: picker.open()
}
)");
    ASSERT_TRUE(w);
    // A popup is a QObject but not an item, so it is looked up from the root object and not with
    // item().
    QObject* picker = engine->rootObjects().first()->findChild<QObject*>(QStringLiteral("picker"));
    ASSERT_TRUE(picker);
    ASSERT_TRUE(test_util::spinUntil([&] { return picker->property("opened").toBool(); }));
    // The popup's content is shown in the window's overlay, so the cells are searched from the
    // picker's own content item.
    QQuickItem* popupItem = picker->property("contentItem").value<QQuickItem*>();
    ASSERT_TRUE(popupItem);
    for (int i = 0; i < 16; ++i) {
        QQuickItem* cell = findItem(popupItem, QStringLiteral("avatarCell%1").arg(i));
        ASSERT_TRUE(cell) << i;
        // Checking all 16 cells proves that index 9 is marked and that no other cell is.
        EXPECT_EQ(cell->property("selected").toBool(), i == 9) << i;
    }
    // The second cell of the girls' grid is index 9.
    QQuickItem* girls = findItem(popupItem, QStringLiteral("girlsGrid"));
    QQuickItem* secondGirl = findItem(popupItem, QStringLiteral("avatarCell9"));
    EXPECT_EQ(secondGirl->parentItem(), girls);
    // An x above 0 with y at 0 places the cell in the first row but not in its first column.
    EXPECT_GT(secondGirl->x(), 0);
    EXPECT_EQ(secondGirl->y(), 0);

    // Counted before the click, so the check below measures only what the click adds.
    const int selections = haptics->count(Haptics::Kind::selection);
    click(w, findItem(popupItem, QStringLiteral("avatarCell0")));
    // The property starts at -1 because 0 is a real choice and could not be told from nothing
    // chosen.
    EXPECT_EQ(engine->rootObjects().first()->property("chosen").toInt(), 0);
    EXPECT_EQ(haptics->count(Haptics::Kind::selection), selections + 1);
    EXPECT_TRUE(test_util::spinUntil([&] { return !picker->property("visible").toBool(); }));
}

// A screen reader's press chooses a picture as a click does.
TEST_F(SongWidgetsTest, avatarCellsAnswerTheScreenReadersPress) {
    QQuickWindow* w = load(R"(
import QtQuick
import Tembro
Window {
    id: win
    width: 480; height: 640; visible: true
    property int chosen: -1
    AvatarPicker { id: picker; objectName: "picker"
                   chooseCallback: function(i) { win.chosen = i } }
    Component.onCompleted: picker.open()
}
)");
    ASSERT_TRUE(w);
    QObject* picker = engine->rootObjects().first()->findChild<QObject*>(QStringLiteral("picker"));
    ASSERT_TRUE(test_util::spinUntil([&] { return picker->property("opened").toBool(); }));
    // This switch is global to the process, so it is turned off again at the end of the test.
    QAccessible::setActive(true);
    QQuickItem* cell =
        findItem(picker->property("contentItem").value<QQuickItem*>(), QStringLiteral("avatarCell5"));
    ASSERT_TRUE(cell);
    // Qt keeps ownership of the interface, so it is not deleted here.
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(cell);
    ASSERT_TRUE(iface && iface->actionInterface());
    EXPECT_TRUE(iface->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
    // No mouse event is sent, so the choice of 5 can only come through the cell's accessible press
    // action.
    iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(engine->rootObjects().first()->property("chosen").toInt(), 5);
    QAccessible::setActive(false);
}

TEST_F(SongWidgetsTest, shimmerLoaderHasSixRows) {
    QQuickWindow* w = load(R"(
import QtQuick
import Tembro
Window { width: 400; height: 500; visible: true
         SongShimmerLoader { objectName: "shimmer"; width: parent.width } }
)");
    ASSERT_TRUE(w);
    EXPECT_EQ(item(w, "shimmer")->property("rowCount").toInt(), 6);
}

// The artwork slot shows a web picture once fetched, and its placeholder for anything else.
TEST_F(SongWidgetsTest, artworkShowsWebPicturesAndThePlaceholderOtherwise) {
    // Installed before the window loads, so that the artwork request really goes over HTTP to the
    // loopback server.
    Platform::instance().httpImpl = std::make_unique<NetworkHttpClient>();
    QImage picture(16, 16, QImage::Format_ARGB32);
    picture.fill(Qt::green);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // The format is named because a buffer has no file suffix to derive it from.
    picture.save(&buffer, "PNG");
    LoopbackServer server;
    // The handler reads png by reference when a request comes in. As png is declared before the
    // server, it is destroyed after it.
    server.http().Get("/cover.png", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(png.toStdString(), "image/png");
    });
    server.start();

    // The web address keeps two leading blanks on purpose: the picture can only show if they are
    // trimmed before the fetch.
    const QByteArray qml = QStringLiteral(R"(
import QtQuick
import Tembro
Window {
    width: 300; height: 200; visible: true
    Row {
        ArtworkWidget { objectName: "web"; width: 64; height: 64; radius: 12; songId: -3
                        artworkUrl: "  %1/cover.png" }
        ArtworkWidget { objectName: "local"; width: 64; height: 64; songId: 7
                        artworkUrl: "content://media/external/audio/albumart/7"
                        placeholder: Rectangle { objectName: "customPlaceholder"; color: "gray" } }
    }
}
)")
                               .arg(server.baseUrl())
                               .toUtf8();
    QQuickWindow* w = load(qml.constData());
    ASSERT_TRUE(w);
    QQuickItem* web = item(w, "web");
    QQuickItem* local = item(w, "local");
    ASSERT_TRUE(web && local);
    EXPECT_TRUE(test_util::spinUntil([&] { return web->property("showingPicture").toBool(); }));
    // Checked after the web picture has arrived, so the local slot has had the same time to load
    // and still shows its placeholder.
    EXPECT_FALSE(local->property("showingPicture").toBool());
    EXPECT_TRUE(findItem(local, QStringLiteral("customPlaceholder")));
}
