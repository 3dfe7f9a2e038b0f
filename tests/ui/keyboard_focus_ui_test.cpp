// SPDX-License-Identifier: GPL-3.0-or-later
// Keyboard users see where they are: every place Tab reaches shows a focus ring on screen, and the
// navigation bar answers the mouse's hover.
#include "views_steps.h"

#include "screens/player_screen_state.h"
#include "services/audio_handler.h"

#include <QColor>
#include <QCoreApplication>
#include <QSet>

#include <string_view>

using test_util::findItem;
using test_util::spinUntil;
using namespace views_test;

namespace {

/// A ring drawn for @p focus: a "focusRing" in its subtree that is shown and visible.
QQuickItem* shownRing(QQuickItem* focus) {
    QList<QQuickItem*> queue{focus};
    while (!queue.isEmpty()) {
        QQuickItem* item = queue.takeFirst();
        if (item->objectName() == QStringLiteral("focusRing") && item->property("shown").toBool() &&
            item->isVisible() && item->opacity() > 0)
            return item;
        queue << item->childItems();
    }
    return nullptr;
}

/// Whether @p item is inside the window and not cut away by a clipping ancestor (a page of another
/// tab, a list scrolled elsewhere).
bool onScreen(QQuickItem* item) {
    const QRectF rect = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    const QPointF centre = rect.center();
    if (!QRectF(QPointF(0, 0), item->window()->size()).contains(centre))
        return false;
    for (QQuickItem* up = item->parentItem(); up; up = up->parentItem()) {
        if (up->clip() && !up->mapRectToScene(QRectF(0, 0, up->width(), up->height())).contains(centre))
            return false;
        if (up->opacity() <= 0)
            return false;
    }
    return true;
}

std::string describe(QQuickItem* item) {
    QString text = QString::fromLatin1(item->metaObject()->className()) + u' ' + item->objectName();
    for (QQuickItem* up = item->parentItem(); up && text.size() < 200; up = up->parentItem())
        if (!up->objectName().isEmpty())
            text += QStringLiteral(" in ") + up->objectName();
    return text.toStdString();
}

/// Presses Tab up to @p presses times (or until the chain comes round) and checks each stop.
int tabThrough(RunningApp& app, int presses) {
    QSet<QQuickItem*> seen;
    for (int i = 0; i < presses; ++i) {
        QTest::keyClick(app.window, Qt::Key_Tab);
        QCoreApplication::processEvents(); // what the app does next, as it would between two key presses
        QQuickItem* focus = app.window->activeFocusItem();
        EXPECT_NE(focus, nullptr);
        if (!focus || seen.contains(focus))
            break;
        seen.insert(focus);
        QQuickItem* ring = shownRing(focus);
        EXPECT_NE(ring, nullptr) << "no focus ring on " << describe(focus);
        if (ring) {
            EXPECT_TRUE(onScreen(ring)) << "focus ring off screen on " << describe(focus);
        }
    }
    return seen.size();
}

} // namespace

TEST(KeyboardFocusUi, everyTabStopShowsAFocusRingOnScreen) {
    RunningApp app(options());
    ASSERT_TRUE(ready(app));
    ASSERT_TRUE(playSomething(app));
    library(app)->closeFolder();

    // The home screen: navigation, tabs, library actions, folder cards, mini player.
    app.shown(QStringLiteral("nav_home"))->forceActiveFocus(Qt::TabFocusReason);
    EXPECT_GE(tabThrough(app, 24), 12);

    // An open folder: search, song rows, hearts.
    library(app)->openFolder(QStringLiteral("Studio"));
    app.shown(QStringLiteral("nav_home"))->forceActiveFocus(Qt::TabFocusReason);
    EXPECT_GE(tabThrough(app, 30), 12);

    // Space presses the focused button; it plays and pauses only where no button has the focus.
    QQuickItem* studio = app.shown(QStringLiteral("nav_studio"));
    studio->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(app.window, Qt::Key_Space);
    EXPECT_TRUE(spinUntil([&] {
        return app.shown(QStringLiteral("mainNavigation"))->property("selectedSection").toInt() == 1;
    }));
    EXPECT_TRUE(PlayerService::instance().player()->playing());
    app.shown(QStringLiteral("nav_home"))->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(app.window, Qt::Key_Space);
    ASSERT_TRUE(spinUntil([&] {
        return app.shown(QStringLiteral("mainNavigation"))->property("selectedSection").toInt() == 0;
    }));

    // The player screen: app bar, heart, lyrics, slider, transport.
    app.shown(QStringLiteral("miniPlayerInfo"))->forceActiveFocus();
    QTest::keyClick(app.window, Qt::Key_Return);
    ASSERT_TRUE(waitForPlayer(app));
    EXPECT_GE(tabThrough(app, 20), 10);
}

// Shift+Tab leaves a home page the way Tab came in, past the page itself.
TEST(KeyboardFocusUi, shiftTabLeavesThePageTheWayItCameIn) {
    RunningApp app(options());
    ASSERT_TRUE(ready(app));
    app.shown(QStringLiteral("tab_favorites"))->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(app.window, Qt::Key_Tab);
    QCoreApplication::processEvents();
    ASSERT_NE(app.window->activeFocusItem(), nullptr);
    // The library's first control: its search.
    EXPECT_EQ(app.window->activeFocusItem()->objectName(), QStringLiteral("librarySearchAll"));
    QTest::keyClick(app.window, Qt::Key_Backtab, Qt::ShiftModifier);
    QCoreApplication::processEvents();
    ASSERT_NE(app.window->activeFocusItem(), nullptr);
    EXPECT_EQ(app.window->activeFocusItem()->objectName(), QStringLiteral("tab_favorites"));
}

// Hover lights a navigation item's pill clearly, the selected one as well.
TEST(KeyboardFocusUi, navigationItemsLightUpUnderThePointer) {
    RunningApp app(options());
    ASSERT_TRUE(ready(app));
    struct Case {
        const char* name;
        double resting; ///< the pill's opacity away from the pointer
        double hovered; ///< at least this under the pointer
    };
    for (const Case& c : {Case{"nav_studio", 0.0, 0.09}, Case{"nav_home", 0.2, 0.28}}) {
        QQuickItem* item = app.shown(QString::fromLatin1(c.name));
        ASSERT_NE(item, nullptr) << c.name;
        QQuickItem* pill = findItem(item, QStringLiteral("navPill"));
        ASSERT_NE(pill, nullptr);
        auto alpha = [&] { return pill->property("color").value<QColor>().alphaF(); };
        QTest::mouseMove(app.window, QPoint(5, 5));
        EXPECT_TRUE(spinUntil([&] { return std::abs(alpha() - c.resting) < 0.02; })) << c.name;
        QTest::mouseMove(app.window, app.centre(item).toPoint());
        EXPECT_TRUE(spinUntil([&] { return item->property("hovered").toBool(); })) << c.name;
        EXPECT_TRUE(spinUntil([&] { return alpha() >= c.hovered; }))
            << c.name << ": the pill shows no hover (" << alpha() << ")";
    }
}

namespace {

bool holds(QQuickItem* ancestor, QQuickItem* item) {
    for (QQuickItem* up = item; up; up = up->parentItem())
        if (up == ancestor)
            return true;
    return false;
}

} // namespace

// After other home tabs have been shown, Tab walks the shown page only: every stop is visible and on
// screen, none lies in a page out of view, and the shown page's own controls are among the stops.
TEST(KeyboardFocusUi, tabWalksOnlyTheShownHomePage) {
    RunningApp app(options());
    ASSERT_TRUE(ready(app));
    ASSERT_TRUE(playSomething(app)); // the recent tab has a row, the library an open folder
    for (const char* tab : {"favorites", "recent", "playlists", "myMusic"})
        ASSERT_TRUE(app.openTab(QString::fromLatin1(tab))) << tab;
    QQuickItem* shownPage = app.item(QStringLiteral("page_myMusic"));
    ASSERT_NE(shownPage, nullptr);

    app.shown(QStringLiteral("nav_home"))->forceActiveFocus(Qt::TabFocusReason);
    QSet<QQuickItem*> seen;
    int onShownPage = 0;
    for (int i = 0; i < 60; ++i) {
        QTest::keyClick(app.window, Qt::Key_Tab);
        QCoreApplication::processEvents();
        QQuickItem* focus = app.window->activeFocusItem();
        ASSERT_NE(focus, nullptr);
        if (seen.contains(focus))
            break;
        seen.insert(focus);
        EXPECT_TRUE(focus->isVisible()) << describe(focus);
        EXPECT_TRUE(onScreen(focus)) << "off screen: " << describe(focus) << " at x "
                                     << focus->mapToScene(QPointF(0, 0)).x();
        for (const char* hidden : {"page_favorites", "page_recent", "page_playlists"})
            EXPECT_FALSE(holds(app.item(QString::fromLatin1(hidden)), focus)) << describe(focus);
        if (holds(shownPage, focus))
            ++onShownPage;
    }
    EXPECT_GE(onShownPage, 3) << "the shown page's search, rows and hearts";
}

// Enter, the keypad's Enter and Space each press the focused button, whatever kind of button it is:
// the player's transport and mode buttons, its bar buttons, the navigation, the home tabs.
TEST(KeyboardFocusUi, enterAndSpacePressTheFocusedButton) {
    RunningApp app(options());
    ASSERT_TRUE(ready(app));
    ASSERT_TRUE(playSomething(app));

    struct Key {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char* name;
    };
    const Key keys[] = {{Qt::Key_Return, Qt::NoModifier, "Enter"},
                        {Qt::Key_Enter, Qt::KeypadModifier, "keypad Enter"},
                        {Qt::Key_Space, Qt::NoModifier, "Space"}};
    auto press = [&](const char* button, const Key& key) {
        QQuickItem* target = app.shown(QString::fromLatin1(button));
        EXPECT_NE(target, nullptr) << button;
        if (!target)
            return false;
        target->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(app.window, key.key, key.modifiers);
        return true;
    };

    for (const Key& key : keys) {
        SCOPED_TRACE(key.name);
        // The mini player's song opens the player.
        ASSERT_TRUE(press("miniPlayerInfo", key));
        ASSERT_TRUE(waitForPlayer(app));
        auto* player = app.state<PlayerScreenState>(QStringLiteral("playerScreen"), "playerState");
        ASSERT_NE(player, nullptr);

        const bool shuffle = player->shuffleEnabled();
        ASSERT_TRUE(press("shuffleButtonControl", key));
        EXPECT_TRUE(app.waitFor([&] { return player->shuffleEnabled() != shuffle; }));
        if (player->shuffleEnabled() != shuffle)
            player->toggleShuffle();
        const int repeat = player->repeatMode();
        ASSERT_TRUE(press("repeatButtonControl", key));
        EXPECT_TRUE(app.waitFor([&] { return player->repeatMode() != repeat; }));
        while (player->repeatMode() != repeat)
            player->cycleRepeatMode();

        // Next, or Previous from the last of the folder's three songs.
        KorvaneAudioHandler* queue = PlayerService::instance().audioHandler();
        const int index = queue->currentIndex();
        ASSERT_TRUE(press(index + 1 < queue->songQueue().size() ? "nextButton" : "previousButton", key));
        EXPECT_TRUE(app.waitFor([&] { return queue->currentIndex() != index; }));
        const bool playing = PlayerService::instance().player()->playing();
        ASSERT_TRUE(press("playPauseButton", key));
        EXPECT_TRUE(app.waitFor([&] { return PlayerService::instance().player()->playing() != playing; }));
        if (!PlayerService::instance().player()->playing()) {
            ASSERT_TRUE(press("playPauseButton", key));
        }

        for (const char* sheet : {"lyricsButton", "effectsButton"}) {
            ASSERT_TRUE(press(sheet, key));
            const QString name = QString::fromLatin1(
                std::string_view(sheet) == "lyricsButton" ? "lyricsSheet" : "audioFxSheet");
            EXPECT_TRUE(app.popupOpened(name)) << sheet;
            app.press(Qt::Key_Escape);
            ASSERT_TRUE(app.popupGone(name));
        }
        ASSERT_TRUE(press("closePlayer", key));
        ASSERT_TRUE(waitForMainOnTop(app));

        ASSERT_TRUE(press("nav_studio", key));
        EXPECT_TRUE(app.waitFor([&] { return app.section() == 1; }));
        ASSERT_TRUE(press("nav_home", key));
        ASSERT_TRUE(app.waitFor([&] { return app.section() == 0; }));
        QObject* home = app.shown(QStringLiteral("homeScreen"))->property("homeState").value<QObject*>();
        const int tab = home->property("currentTab").toInt();
        ASSERT_TRUE(press(tab == 1 ? "tab_myMusic" : "tab_radio", key));
        EXPECT_TRUE(app.waitFor([&] { return home->property("currentTab").toInt() != tab; }));
    }
}
