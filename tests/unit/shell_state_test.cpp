// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/platform.h"
#include "screens/home_screen_state.h"
#include "screens/main_navigation_state.h"
#include "screens/splash_screen_state.h"
#include "services/locale_service.h"
#include "support/test_util.h"
#include "theme/theme_controller.h"
#include "widgets/app_ui_listenable.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

class CountingHaptics : public Haptics {
public:
    void feedback(Kind kind) override { kinds.push_back(kind); }
    std::vector<Kind> kinds;
};

class ShellStateTest : public ::testing::Test {
protected:
    void SetUp() override {
        Platform::instance().preferencesStore = std::make_unique<MemoryPreferencesStore>();
        auto h = std::make_unique<CountingHaptics>();
        haptics = h.get();
        Platform::instance().hapticsImpl = std::move(h);
        LocaleService::instance().resetForTest();
        ThemeController::instance().resetForTest();
    }
    void TearDown() override { Platform::instance().hapticsImpl.reset(); }
    CountingHaptics* haptics = nullptr;
};

TEST_F(ShellStateTest, appUiListenableFiresOnThemeAndLanguageChanges) {
    AppUiListenable& ui = appUiListenable();
    QSignalSpy spy(&ui, &AppUiListenable::changed);
    const int before = ui.revision();

    ThemeController::instance().setCurrent(AppThemeType::volcano);
    EXPECT_EQ(spy.count(), 1);
    ThemeController::instance().setCurrent(AppThemeType::volcano);
    EXPECT_EQ(spy.count(), 1) << "the same theme again is no change";

    test_util::run(LocaleService::instance().setLanguageCode(QStringLiteral("pa")));
    EXPECT_EQ(spy.count(), 2);
    EXPECT_EQ(ui.fontFamily(), QStringLiteral("Noto Sans Gurmukhi"));
    EXPECT_FALSE(ui.layoutMirrored());
    test_util::run(LocaleService::instance().setLanguageCode(QStringLiteral("ur")));
    EXPECT_TRUE(ui.layoutMirrored());
    EXPECT_EQ(ui.revision(), before + 3);
}

TEST_F(ShellStateTest, navigationSelectsAndBackReturnsHome) {
    MainNavigationState nav;
    QSignalSpy spy(&nav, &MainNavigationState::selectedSectionChanged);
    EXPECT_EQ(nav.selectedSection(), 0);
    EXPECT_FALSE(nav.handleBack()) << "back on home belongs to the window";

    nav.select(2);
    EXPECT_EQ(nav.selectedSection(), 2);
    EXPECT_EQ(haptics->kinds, std::vector<Haptics::Kind>{Haptics::Kind::light});
    EXPECT_TRUE(nav.handleBack());
    EXPECT_EQ(nav.selectedSection(), 0);

    nav.select(1);
    EXPECT_TRUE(nav.handleBack());
    EXPECT_EQ(nav.selectedSection(), 0);

    nav.select(3);
    nav.select(-1);
    EXPECT_EQ(nav.selectedSection(), 0);
    EXPECT_EQ(spy.count(), 4);

    const QVariantList sections = nav.sections();
    ASSERT_EQ(sections.size(), 3);
    EXPECT_EQ(sections[0].toMap().value(QStringLiteral("labelKey")), QStringLiteral("nav_library"));
    EXPECT_EQ(sections[1].toMap().value(QStringLiteral("labelKey")), QStringLiteral("nav_studio_fx"));
    EXPECT_EQ(sections[2].toMap().value(QStringLiteral("labelKey")), QStringLiteral("nav_profile"));
}

TEST_F(ShellStateTest, homeTabsAndTheLanguageKeyOfTheTabBar) {
    HomeScreenState home;
    QSignalSpy keySpy(&home, &HomeScreenState::tabBarKeyChanged);
    EXPECT_EQ(home.tabBarKey(), QStringLiteral("home_tabs_en"));

    QStringList keys;
    for (const QVariant& tab : home.tabs())
        keys << tab.toMap().value(QStringLiteral("labelKey")).toString();
    EXPECT_EQ(keys, (QStringList{"tab_my_music", "tab_radio", "tab_podcasts", "tab_playlists", "tab_recent",
                                 "tab_favorites"}));

    home.setCurrentTab(5);
    EXPECT_EQ(home.currentTab(), 5);
    home.setCurrentTab(6);
    EXPECT_EQ(home.currentTab(), 5);

    test_util::run(LocaleService::instance().setLanguageCode(QStringLiteral("gu")));
    EXPECT_EQ(keySpy.count(), 1);
    EXPECT_EQ(home.tabBarKey(), QStringLiteral("home_tabs_gu"));
    EXPECT_EQ(home.currentTab(), 5) << "a new language keeps the tab";
}

TEST(SplashScreenState, handsOverOnceAndNeverAfterItIsGone) {
    SplashScreenState splash;
    auto* early = new SplashScreenState();
    bool earlyFired = false;
    QObject::connect(early, &SplashScreenState::handover, [&] { earlyFired = true; });
    QSignalSpy spy(&splash, &SplashScreenState::handover);

    early->start();
    splash.start();
    splash.start(); // shown twice: still one clock
    delete early;   // removed before its time

    ASSERT_TRUE(spy.wait(5000));
    QCoreApplication::processEvents();
    EXPECT_TRUE(splash.handedOver());
    EXPECT_EQ(spy.count(), 1);
    EXPECT_FALSE(earlyFired) << "a splash that is gone hands over nothing";
}

} // namespace
