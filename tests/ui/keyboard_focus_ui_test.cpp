// SPDX-License-Identifier: GPL-3.0-or-later
// Keyboard users see where they are: every place Tab reaches shows a focus ring on screen, and the
// navigation bar answers the mouse's hover.
#include "views_steps.h"

#include <QColor>
#include <QCoreApplication>
#include <QSet>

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
        if (ring)
            EXPECT_TRUE(onScreen(ring)) << "focus ring off screen on " << describe(focus);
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
    EXPECT_EQ(app.window->activeFocusItem()->objectName(), QStringLiteral("libraryTab_songsFolders"));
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
