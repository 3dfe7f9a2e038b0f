// SPDX-License-Identifier: GPL-3.0-or-later
// The Desktop group of the settings page: four switches that a mouse, the keyboard and a screen reader
// each flip, stored at once, in the user's language and direction of writing.
#include "platform/platform.h"
#include "platform/preference_keys.h"
#include "services/desktop_settings.h"
#include "services/locale_service.h"
#include "services/localization.h"
#include "support/running_app.h"
#include "support/screenshots.h"
#include "support/test_util.h"
#include "theme/app_theme_manager.h"

#include <QAccessible>
#include <QFont>
#include <QQuickItem>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

/// Scrolls the settings list until the item named @p name is inside the window; answers the item.
QQuickItem* scrollTo(RunningApp& app, const QString& name) {
    QQuickItem* list = app.item(QStringLiteral("settingsList"));
    QQuickItem* target = app.item(name);
    // A missing list or target answers null, which the callers assert on.
    if (!list || !target)
        return nullptr;
    auto* content = list->property("contentItem").value<QQuickItem*>();
    // Measured within the scrolled content and not on the screen, so the result does not depend on
    // how far the list is scrolled already.
    const qreal y = target->mapToItem(content, QPointF(0, 0)).y();
    // The furthest the list can scroll. The max keeps it from going below 0 when the content is
    // shorter than the list, because clamp needs its lower bound not to exceed the upper.
    const qreal most = std::max(0.0, list->property("contentHeight").toReal() - list->height());
    // Leaves 12 px above the target and stays within the list's range. With a content height of
    // 1500 and a list of 600, most is 900: y 700 scrolls to 688, y 5 to 0 and y 1200 to 900.
    list->setProperty("contentY", std::clamp(y - 12, 0.0, most));
    // The outcome of this wait is not passed on: the target is returned even if it never fits in
    // the window, so a caller that depends on it checks with inside.
    app.waitFor([&] {
        return RunningApp::sceneRect(target).top() >= 0 &&
               RunningApp::sceneRect(target).bottom() <= app.window->height();
    });
    return target;
}

/// Whether @p item lies wholly inside the part of the settings list that is shown (under the title bar,
/// inside the window).
bool inside(RunningApp& app, QQuickItem* item) {
    const QRectF r = RunningApp::sceneRect(item);
    // The list may reach past the window's edge, so only the part they share counts as shown.
    const QRectF list = RunningApp::sceneRect(app.item(QStringLiteral("settingsList")))
                            .intersected(QRectF(0, 0, app.window->width(), app.window->height()));
    // An item that has not been laid out has no size, and must not count as visible.
    return r.width() > 0 && r.height() > 0 && list.contains(r);
}

} // namespace

TEST(DesktopSettingsUi, switchesFlipByMouseKeyboardAndScreenReader) {
    // The whole sequence runs once per language with a new app, so the right-to-left layout goes
    // through the same mouse, keyboard and screen reader steps.
    for (const char* language : {"en", "ur"}) {
        SCOPED_TRACE(language);
        RunningApp app({.language = QString::fromLatin1(language)});
        ASSERT_TRUE(app.waitForMain());
        ASSERT_TRUE(app.openSection(QStringLiteral("settings")));
        ASSERT_NE(app.waitShown(QStringLiteral("desktopCard")), nullptr);
        DesktopSettings& settings = DesktopSettings::instance();
        // The flips below are judged against these starting values. The first round ends with
        // keepAwake off, so in the second they also show that a new app begins with the defaults.
        ASSERT_TRUE(settings.songNotifications());
        ASSERT_TRUE(settings.keepAwake());
        ASSERT_TRUE(settings.trayIcon());
        ASSERT_FALSE(settings.closeToTray());

        ASSERT_NE(scrollTo(app, QStringLiteral("desktopCard")), nullptr);
        for (const char* name :
             {"songNotificationsSwitch", "keepAwakeSwitch", "trayIconSwitch", "closeToTraySwitch"}) {
            QQuickItem* row = app.shown(QString::fromLatin1(name));
            ASSERT_NE(row, nullptr) << name;
            EXPECT_TRUE(app.waitFor([&] { return inside(app, row); })) << name;
            QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(row);
            ASSERT_NE(iface, nullptr) << name;
            // A screen reader has to meet a check box with a name, whichever way the row is drawn.
            EXPECT_EQ(iface->role(), QAccessible::CheckBox) << name;
            EXPECT_FALSE(iface->text(QAccessible::Name).isEmpty()) << name;
        }
        QQuickItem* notifications = app.shown(QStringLiteral("songNotificationsSwitch"));
        EXPECT_EQ(QAccessible::queryAccessibleInterface(notifications)->text(QAccessible::Name),
                  Localization::instance().tr(QStringLiteral("desktop_song_notifications")));
        EXPECT_TRUE(QAccessible::queryAccessibleInterface(notifications)->state().checked);

        // Keyboard: Space flips the focused switch, and so does Enter.
        notifications->forceActiveFocus(Qt::TabFocusReason);
        app.press(Qt::Key_Space);
        // Each flip is awaited before the next key. Space has to turn the switch off and Enter on
        // again, so neither key can be idle unnoticed.
        ASSERT_TRUE(app.waitFor([&] { return !settings.songNotifications(); }));
        // Read straight after the flip, with no saving step in between.
        EXPECT_EQ(Platform::instance().preferences().getBool(pref_keys::songNotifications), false);
        app.press(Qt::Key_Return);
        ASSERT_TRUE(app.waitFor([&] { return settings.songNotifications(); }));
        // Tab reaches the next switch.
        app.press(Qt::Key_Tab);
        // Relies on the first switch still having the focus after Enter.
        EXPECT_TRUE(app.item(QStringLiteral("keepAwakeSwitch"))->hasActiveFocus());

        // Mouse.
        ASSERT_TRUE(app.click(QStringLiteral("keepAwakeSwitch")));
        ASSERT_TRUE(app.waitFor([&] { return !settings.keepAwake(); }));
        // The setting and the switch on the screen must agree, so both are checked.
        EXPECT_FALSE(app.item(QStringLiteral("keepAwakeSwitch"))->property("checked").toBool());

        // Screen reader: the press action flips the tray off, and "close to the tray" goes with it.
        QAccessibleInterface* tray =
            QAccessible::queryAccessibleInterface(app.item(QStringLiteral("trayIconSwitch")));
        // Goes through the accessibility interface alone, with no mouse or key event.
        tray->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        ASSERT_TRUE(app.waitFor([&] { return !settings.trayIcon(); }));
        // Closing to the tray makes no sense without a tray icon, so its switch is disabled until
        // the icon is back.
        EXPECT_FALSE(app.item(QStringLiteral("closeToTraySwitch"))->isEnabled());
        // Press turned the icon off and toggle turns it on: both action names must work.
        tray->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        ASSERT_TRUE(app.waitFor([&] { return settings.trayIcon(); }));
        EXPECT_TRUE(app.item(QStringLiteral("closeToTraySwitch"))->isEnabled());
    }
}

TEST(DesktopSettingsScreenshots, underX11) {
    if (!screenshots::haveDisplay())
        GTEST_SKIP() << "no DISPLAY: screenshots need an X server (scripts/test.sh runs one)";
    screenshots::captureInChild(
        QStringLiteral("DesktopSettingsScreenshotChild.*"),
        {"settings_desktop_sakura.png", "settings_desktop_midnightNeon.png", "settings_desktop_urdu.png"});
}

TEST(DesktopSettingsScreenshotChild, capture) {
    if (!screenshots::isChild())
        GTEST_SKIP() << "run by DesktopSettingsScreenshots.underX11";
    RunningApp app;
    ASSERT_TRUE(app.waitForMain());
    ASSERT_TRUE(app.openSection(QStringLiteral("settings")));
    ASSERT_NE(app.waitShown(QStringLiteral("desktopCard")), nullptr);
    // The other three switches start on, so this makes all four show as on in the pictures.
    DesktopSettings::instance().setCloseToTray(true);
    const auto shot = [&](const char* file) {
        // An ASSERT in a lambda leaves only the lambda: the test is marked as failed, but the next
        // pictures are still tried.
        ASSERT_NE(scrollTo(app, QStringLiteral("desktopCard")), nullptr);
        // With the Tab reason the focus counts as coming from the keyboard, which is when Qt Quick
        // controls report visual focus. It is set again for each picture, after the scroll.
        app.item(QStringLiteral("keepAwakeSwitch"))->forceActiveFocus(Qt::TabFocusReason);
        screenshots::saveSettled(app.window, file);
    };
    shot("settings_desktop_sakura.png");
    AppThemeManager::instance().changeThemeByName(QStringLiteral("midnightNeon"));
    ASSERT_TRUE(app.waitFor([&] {
        return app.window->color().rgba() == AppThemeManager::instance().current()->backgroundColor().rgba();
    }));
    shot("settings_desktop_midnightNeon.png");
    LocaleService::instance().selectLanguage(QStringLiteral("ur"));
    // The new font shows that the language has reached the window; a picture taken earlier could
    // still show the old one.
    ASSERT_TRUE(app.waitFor([&] {
        return app.window->property("font").value<QFont>().family() == QStringLiteral("Noto Nastaliq Urdu");
    }));
    shot("settings_desktop_urdu.png");
    LocaleService::instance().selectLanguage(QStringLiteral("en"));
}
