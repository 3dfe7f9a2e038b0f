// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/startup.h"
#include "platform/platform.h"
#include "screens/home_screen_state.h"
#include "services/locale_service.h"
#include "services/localization.h"
#include "support/quick_items.h"
#include "support/screenshots.h"
#include "support/test_util.h"
#include "theme/app_theme_manager.h"
#include "theme/theme_controller.h"

#include <QDir>
#include <QFont>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using test_util::findItem;
using test_util::spinUntil;

namespace {

/// The app as the user starts it: the real start-up steps, a fresh preferences store.
class AppShell {
public:
    explicit AppShell(std::function<void(PreferencesStore&)> seed = {}) {
        Platform::instance().preferencesStore = std::make_unique<MemoryPreferencesStore>();
        if (seed)
            seed(Platform::instance().preferences());
        LocaleService::instance().resetForTest();
        ThemeController::instance().resetForTest();
        startup = std::make_unique<Startup>();
        test_util::run(startup->main({}));
        window = qobject_cast<QQuickWindow*>(startup->engine()->rootObjects().value(0));
    }

    QQuickItem* item(const QString& name) const { return findItem(window->contentItem(), name); }

    /// Waits for the splash to hand over and for the cross-fade to end.
    bool waitForMain() const {
        QQuickItem* routes = item(QStringLiteral("routes"));
        return spinUntil([&] {
            return window->property("mainShown").toBool() && !routes->property("busy").toBool() &&
                   item(QStringLiteral("splashScreen")) == nullptr;
        });
    }

    void click(const QString& name) const {
        QQuickItem* target = item(name);
        ASSERT_NE(target, nullptr) << name.toStdString();
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    }

    int section() const {
        return item(QStringLiteral("mainNavigation"))->property("selectedSection").toInt();
    }
    HomeScreenState* home() const {
        return qobject_cast<HomeScreenState*>(
            item(QStringLiteral("homeScreen"))->property("homeState").value<QObject*>());
    }
    qreal sceneX(const QString& name) const {
        QQuickItem* it = item(name);
        return it ? it->mapToScene(QPointF(0, 0)).x() : -1;
    }
    /// The theme's colours finish their 200 ms ease before the window shows the new background.
    bool waitForBackground(QRgb argb) const {
        return spinUntil([&] { return window->color().rgba() == argb; });
    }

    std::unique_ptr<Startup> startup;
    QQuickWindow* window = nullptr;
};

TEST(AppShellUi, splashHandsOverToTheMainNavigationWithNoWayBack) {
    AppShell app;
    ASSERT_NE(app.window, nullptr);
    EXPECT_EQ(app.window->title(), QStringLiteral("Tembro Player"));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(app.window));
    EXPECT_NE(app.item(QStringLiteral("splashScreen")), nullptr);
    EXPECT_NE(app.item(QStringLiteral("app_logo")), nullptr);
    EXPECT_EQ(app.window->color().rgba(), 0xFF1D1025u) << "first run shows sakura";

    ASSERT_TRUE(app.waitForMain());
    EXPECT_EQ(app.section(), 0);
    EXPECT_EQ(app.home()->currentTab(), 0);
    EXPECT_EQ(app.item(QStringLiteral("routes"))->property("depth").toInt(), 1) << "the splash is gone";

    // Back on the home section is not ours to take: the splash never comes back.
    QTest::keyClick(app.window, Qt::Key_Escape);
    EXPECT_EQ(app.section(), 0);
    EXPECT_EQ(app.item(QStringLiteral("splashScreen")), nullptr);
}

TEST(AppShellUi, sectionsTabsAndBack) {
    AppShell app;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(app.window));
    ASSERT_TRUE(app.waitForMain());

    // Each of the three ways back returns to home from the studio and the settings.
    const std::vector<std::function<void()>> backs = {
        [&] { QTest::keyClick(app.window, Qt::Key_Escape); },
        [&] { QTest::keyClick(app.window, Qt::Key_Left, Qt::AltModifier); },
        [&] {
            const QPoint centre(app.window->width() / 2, app.window->height() / 3);
            QTest::mouseClick(app.window, Qt::BackButton, Qt::NoModifier, centre);
        },
    };
    for (size_t i = 0; i < backs.size(); ++i) {
        for (const char* section : {"nav_studio", "nav_settings"}) {
            app.click(QString::fromLatin1(section));
            ASSERT_NE(app.section(), 0) << section;
            EXPECT_FALSE(app.item(QStringLiteral("section_home"))->isVisible());
            backs[i]();
            EXPECT_EQ(app.section(), 0) << "back way " << i << " from " << section;
            EXPECT_TRUE(app.item(QStringLiteral("section_home"))->isVisible());
        }
    }

    // Sections stay alive: the home tab survives a trip to the settings.
    const QStringList tabs{"tab_myMusic",   "tab_radio",  "tab_podcasts",
                           "tab_playlists", "tab_recent", "tab_favorites"};
    for (int i = 0; i < tabs.size(); ++i) {
        app.click(tabs[i]);
        EXPECT_EQ(app.home()->currentTab(), i) << tabs[i].toStdString();
        EXPECT_EQ(app.item(QStringLiteral("homePages"))->property("currentIndex").toInt(), i);
    }
    app.click(QStringLiteral("tab_playlists"));
    QQuickItem* homeBefore = app.item(QStringLiteral("homeScreen"));
    app.click(QStringLiteral("nav_settings"));
    EXPECT_EQ(app.section(), 2);
    app.click(QStringLiteral("nav_home"));
    EXPECT_EQ(app.item(QStringLiteral("homeScreen")), homeBefore);
    EXPECT_EQ(app.home()->currentTab(), 3);

    // A swipe to the left moves to the next page.
    QQuickItem* pages = app.item(QStringLiteral("homePages"));
    const QPointF c = pages->mapToScene(QPointF(pages->width() / 2, pages->height() / 2));
    QTest::mousePress(app.window, Qt::LeftButton, Qt::NoModifier, c.toPoint());
    for (int step = 1; step <= 10; ++step)
        QTest::mouseMove(app.window, (c - QPointF(step * pages->width() / 20, 0)).toPoint(), 16);
    QTest::mouseRelease(app.window, Qt::LeftButton, Qt::NoModifier,
                        (c - QPointF(pages->width() / 2, 0)).toPoint(), 16);
    EXPECT_TRUE(spinUntil([&] { return app.home()->currentTab() == 4; }));

    // A theme change recolours the window and keeps the place.
    AppThemeManager::instance().changeThemeByName(QStringLiteral("ocean"));
    EXPECT_TRUE(app.waitForBackground(0xFF061A2Fu));
    EXPECT_EQ(app.section(), 0);
    EXPECT_EQ(app.home()->currentTab(), 4);
}

TEST(AppShellUi, urduMirrorsTheLayoutAndRebuildsTheTabBar) {
    AppShell app;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(app.window));
    ASSERT_TRUE(app.waitForMain());

    QQuickItem* englishBar = app.item(QStringLiteral("homeTabBar"));
    ASSERT_NE(englishBar, nullptr);
    EXPECT_EQ(englishBar->property("key").toString(), QStringLiteral("home_tabs_en"));
    EXPECT_LT(app.sceneX(QStringLiteral("tab_myMusic")), app.sceneX(QStringLiteral("tab_radio")));

    LocaleService::instance().selectLanguage(QStringLiteral("ur"));
    ASSERT_TRUE(spinUntil([&] {
        QQuickItem* bar = app.item(QStringLiteral("homeTabBar"));
        return bar && bar->property("key").toString() == QStringLiteral("home_tabs_ur");
    }));
    ASSERT_TRUE(spinUntil([&] { return app.item(QStringLiteral("tab_radio")) != nullptr; }));
    EXPECT_GT(app.sceneX(QStringLiteral("tab_myMusic")), app.sceneX(QStringLiteral("tab_radio")))
        << "right to left: the first tab sits at the right";
    EXPECT_GT(app.sceneX(QStringLiteral("nav_home")), app.sceneX(QStringLiteral("nav_settings")));
    EXPECT_EQ(app.window->property("font").value<QFont>().family(), QStringLiteral("Noto Nastaliq Urdu"));
    EXPECT_EQ(Platform::instance().preferences().getString(QStringLiteral("app_locale_code")),
              QStringLiteral("ur"));

    // The labels are the Urdu texts, not the keys and not English.
    const QString urduLabel = Localization::instance().tr(QStringLiteral("tab_my_music"));
    EXPECT_NE(urduLabel, QStringLiteral("tab_my_music"));
    EXPECT_NE(urduLabel, QStringLiteral("My Music"));

    LocaleService::instance().selectLanguage(QStringLiteral("en"));
    ASSERT_TRUE(spinUntil([&] {
        QQuickItem* bar = app.item(QStringLiteral("homeTabBar"));
        return bar && bar->property("key").toString() == QStringLiteral("home_tabs_en") &&
               app.item(QStringLiteral("tab_radio")) != nullptr;
    }));
    EXPECT_LT(app.sceneX(QStringLiteral("tab_myMusic")), app.sceneX(QStringLiteral("tab_radio")));
    EXPECT_EQ(app.window->property("font").value<QFont>().family(), QStringLiteral("Poppins"));
}

TEST(AppShellUi, wideWindowCentresTheAppAndTheDock) {
    AppShell app;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(app.window));
    ASSERT_TRUE(app.waitForMain());
    app.window->resize(1600, 900);
    QQuickItem* routes = app.item(QStringLiteral("routes"));
    ASSERT_TRUE(spinUntil([&] { return routes->width() == 1280; }));
    EXPECT_EQ(routes->mapToScene(QPointF(0, 0)).x(), 160);
    QQuickItem* dock = app.item(QStringLiteral("bottomDock"));
    EXPECT_EQ(dock->width(), 720);
    EXPECT_EQ(dock->mapToScene(QPointF(0, 0)).x(), 160 + (1280 - 720) / 2);

    app.window->resize(500, 800);
    ASSERT_TRUE(spinUntil([&] { return routes->width() == 500; }));
    EXPECT_EQ(dock->width(), 500 - 48) << "24 px in from each side";

    // Sections from the keyboard.
    QTest::keyClick(app.window, Qt::Key_2, Qt::ControlModifier);
    EXPECT_EQ(app.section(), 1);
    QTest::keyClick(app.window, Qt::Key_3, Qt::ControlModifier);
    EXPECT_EQ(app.section(), 2);
    QTest::keyClick(app.window, Qt::Key_1, Qt::ControlModifier);
    EXPECT_EQ(app.section(), 0);
}

TEST(AppShellUi, storedChoicesApplyAtStart) {
    AppShell app([](PreferencesStore& prefs) {
        prefs.setString(QStringLiteral("app_locale_code"), QStringLiteral("gu"));
        prefs.setInt(QStringLiteral("selected_theme"), 8);
    });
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
    screenshots::captureInChild(QStringLiteral("AppShellScreenshotChild.*"),
                                {"splash.png", "home_sakura.png", "home_midnightNeon.png", "home_ocean.png",
                                 "home_hindi.png", "home_urdu.png", "home_narrow_gujarati.png"},
                                90000);
}

TEST(AppShellScreenshotChild, capture) {
    if (!screenshots::isChild())
        GTEST_SKIP() << "run by AppShellScreenshots.underX11";
    QDir().mkpath(QStringLiteral(TEMBRO_TEST_ARTIFACTS));
    const QDir out(QStringLiteral(TEMBRO_TEST_ARTIFACTS));
    AppShell app;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(app.window));
    auto grab = [&](const char* name) {
        // grabWindow renders the scene as it is now, so nothing runs between the check and the picture.
        const QImage image = app.window->grabWindow();
        ASSERT_FALSE(image.isNull());
        ASSERT_TRUE(image.save(out.filePath(QString::fromLatin1(name))));
    };
    auto save = [&](const char* name) { screenshots::saveSettled(app.window, name); };

    QQuickItem* splash = app.item(QStringLiteral("splashScreen"));
    ASSERT_NE(splash, nullptr);
    ASSERT_TRUE(spinUntil([&] { return splash->property("textOpacity").toReal() > 0.3; }));
    grab("splash.png");

    ASSERT_TRUE(app.waitForMain());
    save("home_sakura.png");
    for (const char* theme : {"midnightNeon", "ocean"}) {
        AppThemeManager::instance().changeThemeByName(QString::fromLatin1(theme));
        ASSERT_TRUE(app.waitForBackground(AppThemeManager::instance().current()->backgroundColor().rgba()));
        save((QByteArray("home_") + theme + ".png").constData());
    }
    app.click(QStringLiteral("tab_radio"));
    LocaleService::instance().selectLanguage(QStringLiteral("hi"));
    ASSERT_TRUE(spinUntil([&] {
        return app.window->property("font").value<QFont>().family() == QStringLiteral("Noto Sans Devanagari");
    }));
    save("home_hindi.png");
    LocaleService::instance().selectLanguage(QStringLiteral("ur"));
    ASSERT_TRUE(spinUntil([&] {
        return app.window->property("font").value<QFont>().family() == QStringLiteral("Noto Nastaliq Urdu");
    }));
    app.click(QStringLiteral("nav_home"));
    save("home_urdu.png");

    // A narrow window in Gujarati: the tab bar scrolls, the dock keeps its margins.
    LocaleService::instance().selectLanguage(QStringLiteral("gu"));
    app.window->resize(420, 780);
    ASSERT_TRUE(spinUntil([&] { return app.item(QStringLiteral("routes"))->width() == 420; }));
    app.click(QStringLiteral("nav_studio"));
    app.click(QStringLiteral("nav_home"));
    save("home_narrow_gujarati.png");
    LocaleService::instance().selectLanguage(QStringLiteral("en"));
}

} // namespace
