// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/platform.h"
#include "screens/home_screen_state.h"
#include "services/locale_service.h"
#include "services/localization.h"
#include "support/running_app.h"
#include "support/screenshots.h"
#include "support/test_util.h"
#include "theme/app_theme_manager.h"

#include <QDir>
#include <QFont>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Drives the app's shell as a user would and checks what the window shows. The usual path is to
// build a RunningApp, wait for the exposed window and the main screen, then act through clicks,
// keys, drags or a service call and read the outcome from named items, the home state and the
// preferences. Theme and language belong to process-wide singletons, so the tests that change the
// language select English again at their end. Pictures take another path: one test starts a child
// run, and the capture test does its work only inside that run.
HomeScreenState* home(const RunningApp& app) {
    return app.state<HomeScreenState>(QStringLiteral("homeScreen"), "homeState");
}

// Scene coordinates grow to the right in both writing directions, so comparing two of these values
// tells a mirrored layout from a plain one. A missing item answers -1, and a comparison with -1
// can still come out true, so a caller has to make sure of the item first.
qreal sceneX(const RunningApp& app, const QString& name) {
    QQuickItem* it = app.item(name);
    return it ? it->mapToScene(QPointF(0, 0)).x() : -1;
}

/// The theme's colours finish their 200 ms ease before the window shows the new background.
bool waitForBackground(const RunningApp& app, QRgb argb) {
    // The whole 32-bit value is compared, alpha first: 0xFF061A2F is opaque with red 06, green 1A
    // and blue 2F. A colour halfway through the ease does not match, so the wait ends only on the
    // final one.
    return app.waitFor([&] { return app.window->color().rgba() == argb; });
}

// The splash is looked up and checked before waitForMain, because handing over destroys it.
TEST(AppShellUi, splashHandsOverToTheMainNavigationWithNoWayBack) {
    RunningApp app;
    // An ASSERT leaves the test at once, so the lines below never dereference a null window.
    ASSERT_NE(app.window, nullptr);
    EXPECT_EQ(app.window->title(), QStringLiteral("Tembro Player"));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(app.window));
    // QPointer becomes null by itself when the item is deleted, which is what the wait after the
    // hand-over watches for. A plain pointer would keep its old address and could not show it.
    QPointer<QQuickItem> splash = app.item(QStringLiteral("splashScreen"));
    EXPECT_NE(splash, nullptr);
    EXPECT_NE(app.item(QStringLiteral("app_logo")), nullptr);
    EXPECT_EQ(app.window->color().rgba(), 0xFF1D1025u) << "first run shows sakura";

    ASSERT_TRUE(app.waitForMain());
    // Destroyed once it has handed over, not kept aside with its endless glow still animating.
    EXPECT_TRUE(app.waitFor([&] { return splash.isNull(); }));
    EXPECT_EQ(app.section(), 0);
    EXPECT_EQ(home(app)->currentTab(), 0);
    // Depth 1 means the main screen took the splash's place. Had it been pushed on top, the depth
    // would be 2 and a back step could uncover the splash.
    EXPECT_EQ(app.item(QStringLiteral("routes"))->property("depth").toInt(), 1) << "the splash is gone";

    // Back on the home section is not ours to take: the splash never comes back.
    app.press(Qt::Key_Escape);
    EXPECT_EQ(app.section(), 0);
    EXPECT_EQ(app.item(QStringLiteral("splashScreen")), nullptr);
}

// The steps share one app and build on each other: the swipe starts from the playlists tab, and
// the theme check at the end expects the tab the swipe reached.
TEST(AppShellUi, sectionsTabsAndBack) {
    RunningApp app;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(app.window));
    ASSERT_TRUE(app.waitForMain());

    // Each of the three ways back returns to home from the studio and the settings.
    const std::vector<std::function<void()>> backs = {
        [&] { app.press(Qt::Key_Escape); },
        [&] { app.press(Qt::Key_Left, Qt::AltModifier); },
        [&] {
            const QPoint centre(app.window->width() / 2, app.window->height() / 3);
            QTest::mouseClick(app.window, Qt::BackButton, Qt::NoModifier, centre);
        },
    };
    // Three ways back times two sections makes six round trips, each starting on home where the
    // one before ended. The index in the failure text reads 0 for Escape, 1 for Alt+Left and 2 for
    // the mouse's back button.
    for (size_t i = 0; i < backs.size(); ++i) {
        for (const char* section : {"nav_studio", "nav_settings"}) {
            app.click(QString::fromLatin1(section));
            // Without this check a click that did nothing would leave the section at 0, and the
            // back step below would seem to work.
            ASSERT_NE(app.section(), 0) << section;
            // The home section is hidden but still found by name, since leaving it does not unload
            // it.
            EXPECT_FALSE(app.item(QStringLiteral("section_home"))->isVisible());
            backs[i]();
            EXPECT_EQ(app.section(), 0) << "back way " << i << " from " << section;
            EXPECT_TRUE(app.item(QStringLiteral("section_home"))->isVisible());
        }
    }

    // Sections stay alive: the home tab survives a trip to the settings.
    const QStringList tabs{"tab_myMusic",   "tab_radio",  "tab_podcasts",
                           "tab_playlists", "tab_recent", "tab_favorites"};
    // Position in the list is the expected number: tab i must be both the state's currentTab and
    // the pager's currentIndex. tab_playlists is at position 3, the value expected again after the
    // trip to the settings.
    for (int i = 0; i < tabs.size(); ++i) {
        app.click(tabs[i]);
        EXPECT_EQ(home(app)->currentTab(), i) << tabs[i].toStdString();
        EXPECT_EQ(app.item(QStringLiteral("homePages"))->property("currentIndex").toInt(), i);
    }
    app.openTab(QStringLiteral("playlists"));
    // The pointer is kept to compare later: the same item means the screen was kept. The tab
    // number alone could also have been restored into a newly built screen.
    QQuickItem* homeBefore = app.item(QStringLiteral("homeScreen"));
    app.openSection(QStringLiteral("settings"));
    EXPECT_EQ(app.section(), 2);
    app.openSection(QStringLiteral("home"));
    EXPECT_EQ(app.item(QStringLiteral("homeScreen")), homeBefore);
    EXPECT_EQ(home(app)->currentTab(), 3);

    // A swipe to the left moves to the next page.
    QQuickItem* pages = app.item(QStringLiteral("homePages"));
    const QPointF centre = RunningApp::centre(pages);
    // The drag covers half the page's width: on a page 800 wide, 400 px to the left. It moves from
    // tab 3 to tab 4.
    app.drag(centre, centre - QPointF(pages->width() / 2, 0));
    EXPECT_TRUE(app.waitFor([&] { return home(app)->currentTab() == 4; }));

    // A theme change recolours the window and keeps the place.
    AppThemeManager::instance().changeThemeByName(QStringLiteral("ocean"));
    EXPECT_TRUE(waitForBackground(app, 0xFF061A2Fu));
    EXPECT_EQ(app.section(), 0);
    EXPECT_EQ(home(app)->currentTab(), 4);
}

TEST(AppShellUi, urduMirrorsTheLayoutAndRebuildsTheTabBar) {
    RunningApp app;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(app.window));
    ASSERT_TRUE(app.waitForMain());

    QQuickItem* englishBar = app.item(QStringLiteral("homeTabBar"));
    ASSERT_NE(englishBar, nullptr);
    // The key carries the language the bar was built for, so a changed key is how the waits below
    // recognise the rebuilt bar.
    EXPECT_EQ(englishBar->property("key").toString(), QStringLiteral("home_tabs_en"));
    EXPECT_LT(sceneX(app, QStringLiteral("tab_myMusic")), sceneX(app, QStringLiteral("tab_radio")));

    LocaleService::instance().selectLanguage(QStringLiteral("ur"));
    ASSERT_TRUE(app.waitFor([&] {
        // Looked up again on each poll and tested for null, because the bar is replaced during the
        // change. englishBar must not be used after the language switch.
        QQuickItem* bar = app.item(QStringLiteral("homeTabBar"));
        return bar && bar->property("key").toString() == QStringLiteral("home_tabs_ur");
    }));
    // The new bar can exist before its tabs do, and sceneX would then compare a real position with
    // -1.
    ASSERT_TRUE(app.waitFor([&] { return app.item(QStringLiteral("tab_radio")) != nullptr; }));
    EXPECT_GT(sceneX(app, QStringLiteral("tab_myMusic")), sceneX(app, QStringLiteral("tab_radio")))
        << "right to left: the first tab sits at the right";
    EXPECT_GT(sceneX(app, QStringLiteral("nav_home")), sceneX(app, QStringLiteral("nav_settings")));
    EXPECT_EQ(app.window->property("font").value<QFont>().family(), QStringLiteral("Noto Nastaliq Urdu"));
    // This is the same key that storedChoicesApplyAtStart seeds, so saving is checked here and
    // loading there.
    EXPECT_EQ(Platform::instance().preferences().getString(QStringLiteral("app_locale_code")),
              QStringLiteral("ur"));

    // The labels are the Urdu texts, not the keys and not English.
    const QString urduLabel = Localization::instance().tr(QStringLiteral("tab_my_music"));
    EXPECT_NE(urduLabel, QStringLiteral("tab_my_music"));
    EXPECT_NE(urduLabel, QStringLiteral("My Music"));

    LocaleService::instance().selectLanguage(QStringLiteral("en"));
    ASSERT_TRUE(app.waitFor([&] {
        QQuickItem* bar = app.item(QStringLiteral("homeTabBar"));
        return bar && bar->property("key").toString() == QStringLiteral("home_tabs_en") &&
               app.item(QStringLiteral("tab_radio")) != nullptr;
    }));
    EXPECT_LT(sceneX(app, QStringLiteral("tab_myMusic")), sceneX(app, QStringLiteral("tab_radio")));
    EXPECT_EQ(app.window->property("font").value<QFont>().family(), QStringLiteral("Poppins"));
}

TEST(AppShellUi, wideWindowCentresTheAppAndTheDock) {
    RunningApp app;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(app.window));
    ASSERT_TRUE(app.waitForMain());
    app.window->resize(1600, 900);
    QQuickItem* routes = app.item(QStringLiteral("routes"));
    ASSERT_TRUE(app.waitFor([&] { return routes->width() == 1280; }));
    // The content stops growing at 1280 and is centred: (1600 - 1280) / 2 leaves 160 px on either
    // side.
    EXPECT_EQ(routes->mapToScene(QPointF(0, 0)).x(), 160);
    QQuickItem* dock = app.item(QStringLiteral("bottomDock"));
    EXPECT_EQ(dock->width(), 720);
    // 160 + 280 = 440, which is also (1600 - 720) / 2, so the dock is centred in the window as
    // well as in the content.
    EXPECT_EQ(dock->mapToScene(QPointF(0, 0)).x(), 160 + (1280 - 720) / 2);

    app.window->resize(500, 800);
    ASSERT_TRUE(app.waitFor([&] { return routes->width() == 500; }));
    // 500 - 48 = 452 is below the dock's 720 limit, so here the margins decide its width.
    EXPECT_EQ(dock->width(), 500 - 48) << "24 px in from each side";

    // Sections from the keyboard.
    app.press(Qt::Key_2, Qt::ControlModifier);
    // The keys count from 1 and the sections from 0: Ctrl+2 gives 1 and Ctrl+3 gives 2, the
    // settings. Home comes last, so its 0 is a real change.
    EXPECT_EQ(app.section(), 1);
    app.press(Qt::Key_3, Qt::ControlModifier);
    EXPECT_EQ(app.section(), 2);
    app.press(Qt::Key_1, Qt::ControlModifier);
    EXPECT_EQ(app.section(), 0);
}

TEST(AppShellUi, storedChoicesApplyAtStart) {
    // The seed fills the preferences the app starts from. No wait follows, so colour, font and
    // locale must already be right when the constructor returns.
    RunningApp app({.seed = [](PreferencesStore& prefs) {
        EXPECT_TRUE(prefs.setString(QStringLiteral("app_locale_code"), QStringLiteral("gu")));
        EXPECT_TRUE(prefs.setInt(QStringLiteral("selected_theme"), 8));
    }});
    EXPECT_EQ(app.window->color().rgba(), 0xFF021008u) << "emeraldMatrix from the legacy index";
    EXPECT_EQ(app.window->property("font").value<QFont>().family(), QStringLiteral("Noto Sans Gujarati"));
    EXPECT_EQ(Localization::instance().locale(), QStringLiteral("gu"));
    LocaleService::instance().selectLanguage(QStringLiteral("en"));
}

// Pictures need real OpenGL (the offscreen platform skips blur and glow), so they are taken by a child
// run of this program on the X server that scripts/test.sh provides.
TEST(AppShellScreenshots, underX11) {
    if (!screenshots::haveDisplay())
        GTEST_SKIP() << "no DISPLAY: screenshots need an X server (scripts/test.sh runs one)";
    // The names must match the files the child test writes, so a new picture has to be added in
    // both places.
    screenshots::captureInChild(QStringLiteral("AppShellScreenshotChild.*"),
                                {"splash.png", "home_sakura.png", "home_midnightNeon.png", "home_ocean.png",
                                 "home_hindi.png", "home_urdu.png", "home_narrow_gujarati.png"},
                                90000);
}

TEST(AppShellScreenshotChild, capture) {
    // An ordinary run finds this test too; only the child process gets past this line.
    if (!screenshots::isChild())
        GTEST_SKIP() << "run by AppShellScreenshots.underX11";
    RunningApp app;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(app.window));
    QQuickItem* splash = app.item(QStringLiteral("splashScreen"));
    ASSERT_NE(splash, nullptr);
    // The text fades in, so the picture waits until it can be seen, yet is taken before the splash
    // hands over.
    ASSERT_TRUE(app.waitFor([&] { return splash->property("textOpacity").toReal() > 0.3; }));
    app.grab(QStringLiteral("splash.png"));

    ASSERT_TRUE(app.waitForMain());
    app.screenshot("home_sakura.png");
    for (const char* theme : {"midnightNeon", "ocean"}) {
        AppThemeManager::instance().changeThemeByName(QString::fromLatin1(theme));
        ASSERT_TRUE(waitForBackground(app, AppThemeManager::instance().current()->backgroundColor().rgba()));
        // The parts join to home_ocean.png, for example. The temporary QByteArray lives until the
        // call ends, so its pointer stays valid that long.
        app.screenshot((QByteArray("home_") + theme + ".png").constData());
    }
    app.openTab(QStringLiteral("radio"));
    LocaleService::instance().selectLanguage(QStringLiteral("hi"));
    // The window's font family changes with the language, so it serves as the sign that the switch
    // has reached the window.
    ASSERT_TRUE(app.waitFor([&] {
        return app.window->property("font").value<QFont>().family() == QStringLiteral("Noto Sans Devanagari");
    }));
    app.screenshot("home_hindi.png");
    LocaleService::instance().selectLanguage(QStringLiteral("ur"));
    ASSERT_TRUE(app.waitFor([&] {
        return app.window->property("font").value<QFont>().family() == QStringLiteral("Noto Nastaliq Urdu");
    }));
    app.openSection(QStringLiteral("home"));
    app.screenshot("home_urdu.png");

    // A narrow window in Gujarati: the tab bar scrolls, the dock keeps its margins.
    LocaleService::instance().selectLanguage(QStringLiteral("gu"));
    app.window->resize(420, 780);
    // A resize takes effect some time after the call, so the wait is for the content to have taken
    // the new width.
    ASSERT_TRUE(app.waitFor([&] { return app.item(QStringLiteral("routes"))->width() == 420; }));
    app.openSection(QStringLiteral("studio"));
    app.openSection(QStringLiteral("home"));
    app.screenshot("home_narrow_gujarati.png");
    LocaleService::instance().selectLanguage(QStringLiteral("en"));
}

} // namespace
