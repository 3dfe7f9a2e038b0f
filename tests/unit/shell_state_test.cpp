// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/platform.h"
#include "screens/back_navigation.h"
#include "screens/home_screen_state.h"
#include "screens/main_navigation_state.h"
#include "screens/splash_screen_state.h"
#include "services/locale_service.h"
#include "support/fresh_state.h"
#include "support/test_util.h"
#include "theme/theme_controller.h"
#include "widgets/app_ui_listenable.h"

#include <QJSEngine>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// Exercises the state objects behind the app shell without loading a window: change signals for
// theme and language, section and tab selection, the order in which back is offered, and the
// splash handover. Tests that touch the shared singletons use the fixture, which starts from fresh
// state and swaps in haptics that record pulses; the back and splash tests build their own
// objects. Signals are counted with QSignalSpy, so the tests check both that a change is announced
// and that a repeated or refused one is not.
class CountingHaptics : public Haptics {
public:
    void feedback(Kind kind) override { kinds.push_back(kind); }
    std::vector<Kind> kinds;
};

class ShellStateTest : public ::testing::Test {
protected:
    void SetUp() override {
        test_util::freshState();
        auto h = std::make_unique<CountingHaptics>();
        haptics = h.get();
        // Platform takes ownership here. The raw haptics pointer was read before the move and
        // stays valid until TearDown resets the implementation, so it must not be used after that.
        Platform::instance().hapticsImpl = std::move(h);
    }
    void TearDown() override { Platform::instance().hapticsImpl.reset(); }
    CountingHaptics* haptics = nullptr;
};

TEST_F(ShellStateTest, appUiListenableFiresOnThemeAndLanguageChanges) {
    AppUiListenable& ui = AppUiListenable::instance();
    QSignalSpy spy(&ui, &AppUiListenable::changed);
    // The listenable is a singleton whose revision may already have moved in earlier tests, so the
    // end value is compared with this start, not with a fixed number.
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
    // Three steps for volcano, "pa" and "ur"; setting volcano a second time adds none.
    EXPECT_EQ(ui.revision(), before + 3);
}

TEST_F(ShellStateTest, navigationSelectsAndBackReturnsHome) {
    MainNavigationState nav;
    QSignalSpy spy(&nav, &MainNavigationState::selectedSectionChanged);
    EXPECT_EQ(nav.selectedSection(), 0);
    EXPECT_FALSE(nav.handleBack()) << "back on home belongs to the window";

    nav.select(2);
    EXPECT_EQ(nav.selectedSection(), 2);
    // Comparing the whole list proves that the selection gave exactly one pulse, and a light one.
    EXPECT_EQ(haptics->kinds, std::vector<Haptics::Kind>{Haptics::Kind::light});
    EXPECT_TRUE(nav.handleBack());
    EXPECT_EQ(nav.selectedSection(), 0);

    nav.select(1);
    EXPECT_TRUE(nav.handleBack());
    EXPECT_EQ(nav.selectedSection(), 0);

    nav.select(3);
    nav.select(-1);
    EXPECT_EQ(nav.selectedSection(), 0);
    // The four changes are 0 to 2, back to 0, 0 to 1 and back to 0. Sections run from 0 to 2, so
    // select(3) and select(-1) are ignored and emit nothing.
    EXPECT_EQ(spy.count(), 4);

    const QVariantList sections = nav.sections();
    ASSERT_EQ(sections.size(), 3);
    EXPECT_EQ(sections[0].toMap().value(QStringLiteral("labelKey")), QStringLiteral("nav_library"));
    EXPECT_EQ(sections[1].toMap().value(QStringLiteral("labelKey")), QStringLiteral("nav_studio_fx"));
    EXPECT_EQ(sections[2].toMap().value(QStringLiteral("labelKey")), QStringLiteral("nav_profile"));
}

// The back order: the newest handler that takes it, then the pushed page closes, else not the app's.
TEST(BackNavigation, newestHandlerFirstThenThePushedPageThenNothing) {
    BackNavigation back;
    std::vector<std::string> asked;
    bool folderOpen = true;
    MainNavigationState nav;
    // Leaves home first, so that the navigation handler has one back to take before it starts to
    // decline.
    nav.select(2);
    back.add([&] {
        asked.push_back("navigation");
        return nav.handleBack();
    });
    const int library = back.add([&] {
        asked.push_back("library");
        // Returns the old value and clears the flag in one step: the first call answers true,
        // later ones false.
        return std::exchange(folderOpen, false);
    });

    struct Case {
        int depth;
        const char* front;
        BackNavigation::Outcome outcome;
        std::vector<std::string> asked;
    };
    // The rows share state and must run in this order. Row one uses up the open folder, row two
    // takes navigation from section 2 to 0, and from row three on both handlers decline, so the
    // outcome depends on depth and front page alone.
    const Case cases[] = {
        {1, "mainNavigation", BackNavigation::Taken, {"library"}},                  // the folder closes
        {1, "mainNavigation", BackNavigation::Taken, {"library", "navigation"}},    // settings → home
        {1, "mainNavigation", BackNavigation::NotTaken, {"library", "navigation"}}, // home: the window's
        {2, "playerScreen", BackNavigation::ClosePage, {"library", "navigation"}},  // a pushed page closes
        {2, "", BackNavigation::ClosePage, {"library", "navigation"}},              // even one without a name
        {2, "mainNavigation", BackNavigation::NotTaken, {"library", "navigation"}}, // the root never closes
        {0, "mainNavigation", BackNavigation::NotTaken, {"library", "navigation"}}, // no stack yet
    };
    for (const Case& c : cases) {
        // Keeps the asked list to one back at a time; without it the names of earlier rows would
        // pile up.
        asked.clear();
        EXPECT_EQ(back.back(c.depth, QString::fromLatin1(c.front)), c.outcome) << c.depth << c.front;
        EXPECT_EQ(asked, c.asked) << c.depth << c.front;
    }

    // A removed handler is not asked any more.
    back.remove(library);
    asked.clear();
    // Navigation sits at home after the table and would decline, so a section is selected again to
    // give it something to take.
    nav.select(1);
    EXPECT_EQ(back.back(1, QStringLiteral("mainNavigation")), BackNavigation::Taken);
    EXPECT_EQ(asked, std::vector<std::string>{"navigation"});
}

// Handlers added from QML: a function's answer counts, a throwing one passes on, removal is by identity.
TEST(BackNavigation, qmlFunctionsAreAskedAndRemovedByIdentity) {
    QJSEngine engine;
    BackNavigation back;
    engine.globalObject().setProperty(QStringLiteral("calls"), 0);
    const QJSValue declines = engine.evaluate(QStringLiteral("(function () { calls++; return false })"));
    const QJSValue throws =
        engine.evaluate(QStringLiteral("(function () { calls++; throw new Error('x') })"));
    const QJSValue takes = engine.evaluate(QStringLiteral("(function () { calls++; return true })"));
    // Added first and so asked last: the two handlers that pass are reached before this one takes
    // the back.
    back.addHandler(takes);
    back.addHandler(throws);
    back.addHandler(declines);
    back.addHandler(QJSValue(5)); // not a function: ignored
    EXPECT_EQ(back.back(1, QStringLiteral("mainNavigation")), BackNavigation::Taken);
    // One call each for the declining, the throwing and the taking function. With the last one
    // removed, the next back adds two more, which makes 5 below.
    EXPECT_EQ(engine.globalObject().property(QStringLiteral("calls")).toInt(), 3);

    back.removeHandler(takes);
    EXPECT_EQ(back.back(1, QStringLiteral("mainNavigation")), BackNavigation::NotTaken);
    EXPECT_EQ(engine.globalObject().property(QStringLiteral("calls")).toInt(), 5);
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
    // Six tabs give indexes 0 to 5, so 6 is refused and the current tab stays.
    home.setCurrentTab(6);
    EXPECT_EQ(home.currentTab(), 5);

    test_util::run(LocaleService::instance().setLanguageCode(QStringLiteral("gu")));
    EXPECT_EQ(keySpy.count(), 1);
    EXPECT_EQ(home.tabBarKey(), QStringLiteral("home_tabs_gu"));
    EXPECT_EQ(home.currentTab(), 5) << "a new language keeps the tab";
}

TEST(SplashScreenState, handsOverOnceAndNeverAfterItIsGone) {
    SplashScreenState splash;
    // On the heap so that it can be deleted while its clock is running. The flag it would set is a
    // local of this test.
    auto* early = new SplashScreenState();
    bool earlyFired = false;
    QObject::connect(early, &SplashScreenState::handover, [&] { earlyFired = true; });
    QSignalSpy spy(&splash, &SplashScreenState::handover);

    // Started before the other splash, so its handover would be due by the time the wait below
    // ends, and a missing one means something.
    early->start();
    splash.start();
    splash.start(); // shown twice: still one clock
    delete early;   // removed before its time

    ASSERT_TRUE(spy.wait(5000));
    // Lets events that are already pending run, so a second handover among them would show in the
    // count.
    QCoreApplication::processEvents();
    EXPECT_TRUE(splash.handedOver());
    EXPECT_EQ(spy.count(), 1);
    EXPECT_FALSE(earlyFired) << "a splash that is gone hands over nothing";
}

} // namespace
