// SPDX-License-Identifier: GPL-3.0-or-later
// The player's seeking, the right-to-left layout of Urdu and the smallest window, in the running app;
// with pictures of each taken on an X server.
#include "screens/player_screen_state.h"
#include "services/locale_service.h"
#include "support/screenshots.h"
#include "theme/app_theme_manager.h"
#include "views_steps.h"
#include "widgets/snack_bar_service.h"

#include <QSignalSpy>

using test_util::findItem;
using test_util::spinUntil;
using namespace views_test;

namespace {

PlayerScreenState* playerState(const RunningApp& app) {
    QQuickItem* screen = app.shown(QStringLiteral("playerScreen"));
    return screen ? qobject_cast<PlayerScreenState*>(screen->property("playerState").value<QObject*>())
                  : nullptr;
}

/// The first visible item under @p root whose @p property equals @p value.
QQuickItem* findBy(QQuickItem* root, const char* property, const QVariant& value) {
    QList<QQuickItem*> queue{root};
    while (!queue.isEmpty()) {
        QQuickItem* item = queue.takeFirst();
        if (item->isVisible() && item->property(property) == value)
            return item;
        queue << item->childItems();
    }
    return nullptr;
}

bool withinWidth(const QRectF& inner, const QRectF& outer) {
    return inner.left() >= outer.left() - 0.5 && inner.right() <= outer.right() + 0.5;
}

bool within(const QRectF& inner, const QRectF& outer) {
    return inner.left() >= outer.left() - 0.5 && inner.right() <= outer.right() + 0.5 &&
           inner.top() >= outer.top() - 0.5 && inner.bottom() <= outer.bottom() + 0.5;
}

/// The mini player's and the player screen's layout in a right-to-left language; each check says what
/// was wrong. @p shot (may be empty) takes a picture at the places worth looking at.
void checkUrduPlayer(RunningApp& app, const std::function<void(const char*)>& shot) {
    ASSERT_TRUE(playSomething(app));
    auto x = [&](const char* name) {
        QQuickItem* item = app.shown(QString::fromLatin1(name));
        EXPECT_NE(item, nullptr) << name;
        return item ? app.sceneRect(item).center().x() : 0.0;
    };
    // The transport keeps its order; the song sits at the start (the right), the transport at the end.
    EXPECT_LT(x("miniPrevious"), x("miniPlayPause"));
    EXPECT_LT(x("miniPlayPause"), x("miniNext"));
    EXPECT_LT(x("miniPlayerControls"), x("miniPlayerInfo"));
    // The artist line stays inside the card and clear of the progress line.
    QQuickItem* card = app.shown(QStringLiteral("miniPlayerCard"));
    const QRectF artist = app.sceneRect(app.shown(QStringLiteral("miniPlayerArtist")));
    EXPECT_TRUE(within(app.sceneRect(app.shown(QStringLiteral("miniPlayerTitle"))), app.sceneRect(card)));
    EXPECT_LE(artist.bottom(), app.sceneRect(app.shown(QStringLiteral("miniPlayerProgress"))).top());
    // A Latin title sits next to the artwork, at the right.
    EXPECT_EQ(app.shown(QStringLiteral("miniPlayerTitle"))->property("effectiveHorizontalAlignment").toInt(),
              int(Qt::AlignRight));
    // The library page is in view behind the mini player (right to left, the pages are laid out from
    // the other edge and the list once kept showing a blank place beside it).
    QQuickItem* pages = app.shown(QStringLiteral("homePages"));
    auto* list = pages->property("contentItem").value<QQuickItem*>();
    auto* page = list->property("currentItem").value<QQuickItem*>();
    ASSERT_NE(page, nullptr);
    EXPECT_NEAR(page->mapToItem(list, QPointF()).x(), 0.0, 1.0);
    // A song without an artist tag says so in the user's language, not in the stored English.
    EXPECT_EQ(app.text(QStringLiteral("miniPlayerArtist")), qtTrId("unknown_artist"));
    if (shot)
        shot("urdu_mini_player.png");

    // A tap on the song opens the player.
    ASSERT_TRUE(app.click(QStringLiteral("miniPlayerTitle")));
    ASSERT_TRUE(waitForPlayer(app));
    EXPECT_EQ(app.text(QStringLiteral("playerSongArtist")), qtTrId("unknown_artist"));
    EXPECT_LT(x("shuffleButton"), x("previousButton"));
    EXPECT_LT(x("previousButton"), x("playPauseButton"));
    EXPECT_LT(x("playPauseButton"), x("nextButton"));
    EXPECT_LT(x("nextButton"), x("repeatButton"));
    // The timeline runs left to right: the position at the left, the length at the right.
    EXPECT_LT(x("positionText"), x("durationText"));
    if (shot)
        shot("urdu_player.png");
    ASSERT_TRUE(app.click(QStringLiteral("closePlayer")));
    ASSERT_TRUE(waitForMainOnTop(app));
}

/// The open folder in a right-to-left language.
void checkUrduFolder(RunningApp& app, const std::function<void(const char*)>& shot) {
    library(app)->openFolder(QStringLiteral("Studio"));
    QQuickItem* back = nullptr;
    ASSERT_TRUE(
        spinUntil([&] { return (back = app.shown(QStringLiteral("libraryBackToFolders"))) != nullptr; }));
    // The back arrow points the way back: to the right.
    QQuickItem* arrow = findBy(back, "directional", true);
    ASSERT_NE(arrow, nullptr);
    EXPECT_TRUE(arrow->property("mirror").toBool());

    // The search icon keeps clear of the text and its placeholder.
    QQuickItem* field = app.shown(QStringLiteral("librarySearchField"));
    QQuickItem* icon = app.shown(QStringLiteral("librarySearchIcon"));
    ASSERT_TRUE(field && icon);
    const QRectF fieldRect = app.sceneRect(field);
    const QRectF textArea(fieldRect.left() + field->property("leftPadding").toReal(), fieldRect.top(),
                          fieldRect.width() - field->property("leftPadding").toReal() -
                              field->property("rightPadding").toReal(),
                          fieldRect.height());
    EXPECT_FALSE(textArea.intersects(app.sceneRect(icon))) << "the search icon covers the placeholder";
    EXPECT_GT(app.sceneRect(icon).center().x(), fieldRect.center().x()) << "the icon sits at the start";

    // Rows hold their title and artist lines; Latin names sit by their icons, at the right.
    for (int i = 0; i < 3; ++i) {
        QQuickItem* row = app.shown(QStringLiteral("songRow_%1").arg(i));
        ASSERT_NE(row, nullptr) << i;
        const QRectF rowRect = app.sceneRect(row);
        for (const char* label : {"songTileTitle", "songTileArtist"}) {
            QQuickItem* text = findItem(row, QString::fromLatin1(label));
            ASSERT_NE(text, nullptr);
            EXPECT_TRUE(within(app.sceneRect(text), rowRect)) << label << " spills out of row " << i;
            EXPECT_EQ(text->property("effectiveHorizontalAlignment").toInt(), int(Qt::AlignRight)) << label;
        }
    }
    if (shot)
        shot("urdu_open_folder.png");
    library(app)->closeFolder();
}

/// At the smallest window the library fits its panel and long names end in "…".
void checkSmallestWindow(RunningApp& app, const std::function<void(const char*)>& shot) {
    app.window->resize(360, 560);
    ASSERT_TRUE(spinUntil(
        [&] { return app.item(QStringLiteral("routes"))->width() == 360 && app.window->height() == 560; }));
    QQuickItem* panel = app.shown(QStringLiteral("homePanel"));
    ASSERT_NE(panel, nullptr);
    const QRectF panelRect = app.sceneRect(panel);
    EXPECT_LE(panelRect.right(), 360);
    auto fits = [&](const QString& name) {
        QQuickItem* item = nullptr;
        ASSERT_TRUE(spinUntil([&] { return (item = app.shown(name)) != nullptr; }, std::chrono::seconds(5)))
            << name.toStdString();
        // Lists scroll, so only the width must fit.
        ASSERT_TRUE(
            spinUntil([&] { return withinWidth(app.sceneRect(item), panelRect); }, std::chrono::seconds(2)))
            << name.toStdString() << " " << app.sceneRect(item).right() << " > " << panelRect.right();
    };
    for (const char* name :
         {"libraryTabs", "libraryAddFolder", "libraryOpenFiles", "librarySort", "libraryRescan"})
        fits(QString::fromLatin1(name));
    // The sort box shows its whole choice ("Title"), not a clipped start of it.
    QQuickItem* sort = app.shown(QStringLiteral("librarySort"));
    auto* sortText = sort ? sort->property("contentItem").value<QQuickItem*>() : nullptr;
    ASSERT_NE(sortText, nullptr);
    EXPECT_GE(sortText->width() + 0.5, sortText->implicitWidth())
        << "sort box text " << sortText->width() << " wide of " << sortText->implicitWidth();
    const int folders = library(app)->folderNames().size();
    for (int i = 0; i < folders; ++i)
        fits(QStringLiteral("folderCard_%1").arg(i));
    QQuickItem* longName =
        findBy(app.shown(QStringLiteral("libraryFolderList")), "text", views_test::kLongFolder);
    ASSERT_NE(longName, nullptr);
    EXPECT_TRUE(longName->property("truncated").toBool()) << "the long folder name is not elided";
    if (shot)
        shot("library_smallest_window.png");

    library(app)->openFolder(QStringLiteral("Studio"));
    for (const char* name :
         {"librarySearchField", "libraryBackToFolders", "songRow_0", "songRow_1", "songRow_2"})
        fits(QString::fromLatin1(name));
    QQuickItem* longTitle =
        findBy(app.shown(QStringLiteral("librarySongList")), "text", views_test::kLongTitle);
    ASSERT_NE(longTitle, nullptr);
    EXPECT_TRUE(longTitle->property("truncated").toBool()) << "the long title is not elided";
    if (shot)
        shot("library_smallest_window_folder.png");
    library(app)->closeFolder();
}

} // namespace

// A click lands where it is made and a drag where it ends, not on a five-second step; the arrow keys
// still move by five seconds.
TEST(ViewsLayoutUi, clickAndDragSeekToTheExactPlace) {
    RunningApp app(options());
    ASSERT_TRUE(ready(app));
    ASSERT_TRUE(playSomething(app));
    ASSERT_TRUE(app.click(QStringLiteral("miniPlayerTitle")));
    ASSERT_TRUE(waitForPlayer(app));
    PlayerScreenState* player = playerState(app);
    ASSERT_NE(player, nullptr);
    ASSERT_TRUE(spinUntil([&] { return player->duration() > 59000; }));
    const double length = double(player->duration());
    QQuickItem* slider = app.shown(QStringLiteral("progressSlider"));
    ASSERT_NE(slider, nullptr);
    QSignalSpy seeks(player, &PlayerScreenState::seekRequested);
    const qreal track = slider->property("availableWidth").toReal();
    auto at = [&](double fraction) {
        return slider->mapToScene(
            QPointF(slider->property("leftPadding").toReal() + track * fraction, slider->height() / 2));
    };
    // One pixel of track is this much of the song.
    const double pixel = length / track;

    QTest::mouseClick(app.window, Qt::LeftButton, Qt::NoModifier, at(0.07).toPoint());
    ASSERT_EQ(seeks.count(), 1);
    EXPECT_NEAR(double(seeks.last().first().toLongLong()), 0.07 * length, 1.5 * pixel);

    const QPointF from = at(0.2), to = at(0.33);
    QTest::mousePress(app.window, Qt::LeftButton, Qt::NoModifier, from.toPoint());
    for (int step = 1; step <= 10; ++step)
        QTest::mouseMove(app.window, (from + (to - from) * step / 10.0).toPoint(), 16);
    QTest::mouseRelease(app.window, Qt::LeftButton, Qt::NoModifier, to.toPoint(), 16);
    ASSERT_EQ(seeks.count(), 2);
    EXPECT_NEAR(double(seeks.last().first().toLongLong()), 0.33 * length, 1.5 * pixel);

    slider->forceActiveFocus();
    ASSERT_TRUE(spinUntil([&] {
        return std::abs(player->sliderValue() - PlayerService::instance().player()->position().count()) < 400;
    }));
    const double before = player->sliderValue();
    QTest::keyClick(app.window, Qt::Key_Right);
    ASSERT_EQ(seeks.count(), 3);
    EXPECT_NEAR(double(seeks.last().first().toLongLong()), before + 5000, 600);
    const double later = player->sliderValue();
    QTest::keyClick(app.window, Qt::Key_Left);
    ASSERT_EQ(seeks.count(), 4);
    EXPECT_NEAR(double(seeks.last().first().toLongLong()), later - 5000, 600);
}

TEST(ViewsLayoutUi, urduMirrorsTheViewsButNotTheTransport) {
    RunningApp app(options(QStringLiteral("ur")));
    ASSERT_TRUE(ready(app));
    checkUrduPlayer(app, {});
    checkUrduFolder(app, {});
}

// Right to left the pages run from the other edge: a page shown stays in view when the pages change
// height as the language changes (the mini player grows for its line of Nastaliq) and when the window
// does.
TEST(ViewsLayoutUi, urduPageStaysInViewWhenThePagesChangeHeight) {
    RunningApp app(options());
    ASSERT_TRUE(ready(app));
    ASSERT_TRUE(playSomething(app));
    LocaleService::instance().selectLanguage(QStringLiteral("ur"));
    ASSERT_TRUE(app.waitFor([&] {
        return app.window->property("font").value<QFont>().family() == QStringLiteral("Noto Nastaliq Urdu");
    }));
    EXPECT_EQ(app.text(QStringLiteral("miniPlayerArtist")), qtTrId("unknown_artist"));
    for (const char* tab : {"playlists", "favorites", "myMusic"})
        EXPECT_TRUE(app.openTab(QString::fromLatin1(tab))) << tab << " is not in view";
    QQuickItem* pages = app.shown(QStringLiteral("homePages"));
    auto* list = pages->property("contentItem").value<QQuickItem*>();
    for (const int height : {app.window->height() - 140, app.window->height() + 140}) {
        app.window->resize(app.window->width(), height);
        EXPECT_TRUE(app.waitFor([&] {
            auto* page = list->property("currentItem").value<QQuickItem*>();
            return page && !list->property("moving").toBool() &&
                   qAbs(page->mapToItem(list, QPointF()).x()) < 1.0;
        })) << "height "
            << height;
    }
}

TEST(ViewsLayoutUi, smallestWindowFitsTheLibraryAndElidesNames) {
    RunningApp app(options());
    ASSERT_TRUE(ready(app));
    checkSmallestWindow(app, {});
}

// Pictures need real OpenGL (the offscreen platform skips blur and glow), so a child run of this
// program takes them on the X server that scripts/test.sh provides.
TEST(ViewsLayoutScreenshots, underX11) {
    if (!screenshots::haveDisplay())
        GTEST_SKIP() << "no DISPLAY: screenshots need an X server (scripts/test.sh runs one)";
    screenshots::captureInChild(QStringLiteral("ViewsLayoutScreenshotChild.*"),
                                {"urdu_mini_player.png", "urdu_player.png", "urdu_open_folder.png",
                                 "library_smallest_window.png", "library_smallest_window_folder.png"},
                                120000);
}

TEST(ViewsLayoutScreenshotChild, capture) {
    if (!screenshots::isChild())
        GTEST_SKIP() << "run by ViewsLayoutScreenshots.underX11";
    QDir().mkpath(QStringLiteral(TEMBRO_TEST_ARTIFACTS));
    RunningApp app(options(QStringLiteral("ur")));
    ASSERT_TRUE(ready(app));
    auto save = [&](const char* name) { screenshots::saveSettled(app.window, name); };
    checkUrduPlayer(app, save);
    checkUrduFolder(app, save);
    LocaleService::instance().selectLanguage(QStringLiteral("en"));
    checkSmallestWindow(app, save);
}

namespace {

/// Waits for the snack bar to have risen into place and answers its rectangle in the window.
QRectF risenSnackBar(const RunningApp& app) {
    QQuickItem* bar = nullptr;
    QObject* popup = nullptr;
    spinUntil([&] {
        bar = app.item(QStringLiteral("snackBar"));
        for (QObject* p : app.window->findChildren<QObject*>(QStringLiteral("snackBarPopup")))
            popup = p;
        return bar && popup && popup->property("opened").toBool();
    });
    return bar ? app.sceneRect(bar) : QRectF();
}

} // namespace

// A message stays clear of the transport wherever it shows: the dock's mini player and navigation, the
// player screen's buttons; a message raised on one page and still shown on the next moves clear too.
TEST(ViewsLayoutUi, snackBarsKeepClearOfTheTransportControls) {
    RunningApp app(options());
    ASSERT_TRUE(ready(app));
    ASSERT_TRUE(playSomething(app));
    SnackBarService& snack = SnackBarService::instance();
    snack.setDurationMs(60000);
    const QRectF window(0, 0, app.window->width(), app.window->height());

    snack.show(QStringLiteral("Profile saved"));
    QRectF bar = risenSnackBar(app);
    ASSERT_FALSE(bar.isEmpty());
    EXPECT_TRUE(within(bar, window));
    EXPECT_LE(bar.bottom(), app.sceneRect(app.shown(QStringLiteral("bottomDock"))).top())
        << "covers the dock";

    // Still shown when the player opens: it moves above the play button's row.
    ASSERT_TRUE(app.click(QStringLiteral("miniPlayerTitle")));
    ASSERT_TRUE(waitForPlayer(app));
    const QRectF controls = app.sceneRect(app.shown(QStringLiteral("controlRow")));
    ASSERT_TRUE(spinUntil([&] {
        return app.sceneRect(app.item(QStringLiteral("snackBar"))).bottom() <= controls.top();
    })) << "covers the transport: bar ends at "
        << app.sceneRect(app.item(QStringLiteral("snackBar"))).bottom() << ", buttons start at "
        << controls.top();
    snack.dismiss();
    ASSERT_TRUE(app.popupGone(QStringLiteral("snackBarPopup")));

    // Raised on the player screen itself.
    snack.show(QStringLiteral("Casting is not available"), SnackBarService::Error);
    bar = risenSnackBar(app);
    EXPECT_TRUE(within(bar, window));
    EXPECT_LE(bar.bottom(), controls.top());
    EXPECT_FALSE(bar.intersects(app.sceneRect(app.shown(QStringLiteral("playPauseButton")))));
    snack.clear();
    snack.setDurationMs(SnackBarService::kDefaultDurationMs);
    ASSERT_TRUE(app.click(QStringLiteral("closePlayer")));
    ASSERT_TRUE(waitForMainOnTop(app));
}
