// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/platform.h"
#include "support/fresh_state.h"
#include "support/test_util.h"
#include "theme/app_theme.h"
#include "theme/app_theme_manager.h"
#include "theme/theme_controller.h"

#include <QSet>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// Checks how the chosen theme travels between the preferences store, ThemeController and
// AppThemeManager, and what each theme in the catalogue holds. The controller loads and stores the
// choice under one key, and the manager listens to it and republishes the change with the matching
// AppTheme. Controller and manager are singletons that outlive a test, so SetUp starts from fresh
// state and then touches the manager to have it connected. The catalogue test needs none of this
// and runs without the fixture.
class ThemeControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        prefs = &test_util::freshState();
        AppThemeManager::instance(); // listening before anything changes, as at start-up
    }
    // Acts out one start of the application: empty store, reset controller, then the stored value,
    // then load(). An empty optional leaves the key absent, as on a first run. Since each call
    // starts over, the cases can run in any order.
    AppThemeType loadWith(std::optional<PrefValue> stored) {
        EXPECT_TRUE(prefs->clear());
        ThemeController::instance().resetForTest();
        if (stored)
            EXPECT_TRUE(prefs->set(key, *stored));
        // Created after the reset and the seeding, so it counts only what load() emits.
        QSignalSpy spy(&ThemeController::instance(), &ThemeController::changed);
        test_util::run(ThemeController::instance().load());
        EXPECT_EQ(spy.count(), 0) << "load runs before the UI and never notifies";
        return ThemeController::instance().current();
    }
    // Points to the store that freshState() hands out; the fixture does not delete it.
    MemoryPreferencesStore* prefs = nullptr;
    const QString key = QStringLiteral("selected_theme");
};

TEST_F(ThemeControllerTest, loadRules) {
    struct Case {
        const char* what;
        std::optional<PrefValue> stored;
        AppThemeType expected;
        // What the key must hold after load(); an empty optional means that it is still absent.
        std::optional<PrefValue> storedAfter;
    };
    // Two fallbacks differ here: a string that is no theme name gives stars, while a missing key,
    // a wrong type or an index outside 0 to 18 gives sakura. Only a valid index is rewritten, as 8
    // becomes "emeraldMatrix"; other values stay in the store as they were.
    const Case cases[] = {
        {"first run", std::nullopt, AppThemeType::sakura, std::nullopt},
        {"a name", PrefValue(QStringLiteral("volcano")), AppThemeType::volcano,
         PrefValue(QStringLiteral("volcano"))},
        {"unknown name", PrefValue(QStringLiteral("neon")), AppThemeType::stars,
         PrefValue(QStringLiteral("neon"))},
        {"wrong case", PrefValue(QStringLiteral("Volcano")), AppThemeType::stars,
         PrefValue(QStringLiteral("Volcano"))},
        {"legacy index", PrefValue(int64_t(8)), AppThemeType::emeraldMatrix,
         PrefValue(QStringLiteral("emeraldMatrix"))},
        {"index 0", PrefValue(int64_t(0)), AppThemeType::stars, PrefValue(QStringLiteral("stars"))},
        {"index 18", PrefValue(int64_t(18)), AppThemeType::darkRed, PrefValue(QStringLiteral("darkRed"))},
        {"index 19", PrefValue(int64_t(19)), AppThemeType::sakura, PrefValue(int64_t(19))},
        {"index -1", PrefValue(int64_t(-1)), AppThemeType::sakura, PrefValue(int64_t(-1))},
        {"a boolean", PrefValue(true), AppThemeType::sakura, PrefValue(true)},
        {"a fraction", PrefValue(8.0), AppThemeType::sakura, PrefValue(8.0)},
    };
    for (const Case& c : cases) {
        // This line has to come first, because it seeds the store and runs the load whose result
        // the next line reads.
        EXPECT_EQ(loadWith(c.stored), c.expected) << c.what;
        EXPECT_EQ(prefs->getRaw(key), c.storedAfter) << c.what;
    }
}

TEST_F(ThemeControllerTest, anOutOfRangeIndexKeepsTheCurrentType) {
    // Unlike loadWith(), nothing is reset here, which shows that index 42 leaves the current type
    // alone instead of choosing sakura. setCurrent() stores a name, so the index has to be written
    // after it.
    ThemeController::instance().setCurrent(AppThemeType::ocean);
    EXPECT_TRUE(prefs->setInt(key, 42));
    test_util::run(ThemeController::instance().load());
    EXPECT_EQ(ThemeController::instance().current(), AppThemeType::ocean);
}

TEST_F(ThemeControllerTest, setterStoresTheNameAndNotifiesOnlyOnChange) {
    ThemeController& controller = ThemeController::instance();
    QSignalSpy spy(&controller, &ThemeController::changed);
    // sakura is already current after the fresh start, so this is no change: no signal, and the
    // key stays absent.
    controller.setCurrent(AppThemeType::sakura);
    EXPECT_EQ(spy.count(), 0);
    EXPECT_FALSE(prefs->containsKey(key));

    controller.setCurrent(AppThemeType::midnightNeon);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(prefs->getString(key), QStringLiteral("midnightNeon"));

    // What was stored is what the next start reads.
    controller.resetForTest();
    test_util::run(controller.load());
    EXPECT_EQ(controller.current(), AppThemeType::midnightNeon);

    // A failed write is not reported, and the choice still applies.
    prefs->failWrites = true;
    controller.setCurrent(AppThemeType::ember);
    EXPECT_EQ(controller.current(), AppThemeType::ember);
    // One signal for midnightNeon and one for ember; the reset and the load in between added none.
    EXPECT_EQ(spy.count(), 2);
}

TEST_F(ThemeControllerTest, managerFollowsTheControllerAndChangeThemeNotifiesTwice) {
    AppThemeManager& manager = AppThemeManager::instance();
    QSignalSpy spy(&manager, &AppThemeManager::changed);

    ThemeController::instance().setCurrent(AppThemeType::aurora);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(manager.current()->type(), AppThemeType::aurora);

    test_util::run(manager.changeTheme(AppThemeType::galaxy));
    // One signal came from aurora above, and a change to a new theme adds two: one through the
    // controller and one from changeTheme() itself, 1 + 2 = 3.
    EXPECT_EQ(spy.count(), 3);
    EXPECT_EQ(manager.current()->type(), AppThemeType::galaxy);
    EXPECT_EQ(prefs->getString(key), QStringLiteral("galaxy"));

    // Picking the same theme again: the controller stays quiet, the manager republishes once.
    test_util::run(manager.changeTheme(AppThemeType::galaxy));
    EXPECT_EQ(spy.count(), 4);
}

TEST(AppTheme, catalogue) {
    QSet<QString> names;
    // Follows each type to its theme, on to the name and back to the type, so a theme filed under
    // the wrong type or name shows up.
    for (AppThemeType type : allAppThemeTypes()) {
        AppTheme* theme = appThemeFor(type);
        ASSERT_NE(theme, nullptr);
        EXPECT_EQ(theme->type(), type);
        // Compares pointers: a second lookup must return the same object, not an equal one.
        EXPECT_EQ(appThemeFor(type), theme) << "one instance per theme";
        EXPECT_EQ(appThemeTypeFromName(theme->name()), type);
        names.insert(theme->name());
        EXPECT_EQ(theme->textColor(), QColor(Qt::white)) << theme->name().toStdString();
        // Every theme is dark: a background far darker than its text.
        EXPECT_LT(theme->backgroundColor().lightnessF(), 0.15) << theme->name().toStdString();
        EXPECT_EQ(theme->cardShadow().size(), 1);
        EXPECT_EQ(theme->cardShadow().first().color, theme->glowColor());
        EXPECT_GE(theme->titleGradient().colors.size(), 2);
        EXPECT_GE(theme->albumGradient().colors.size(), 2);
    }
    // The set drops duplicates, so its size matches the number of types only if no two themes
    // share a name.
    EXPECT_EQ(names.size(), appThemeTypeCount);
    EXPECT_EQ(appThemeTypeNames().at(15), QStringLiteral("deepOcean"));

    // A few values straight from the catalogue, including the percent forms.
    AppTheme* sakura = appThemeFor(AppThemeType::sakura);
    // rgba() puts alpha in the top byte: 0xFF is opaque, then red 0x1D, green 0x10 and blue 0x25.
    EXPECT_EQ(sakura->backgroundColor().rgba(), 0xFF1D1025u);
    // Alpha runs from 0 to 255, so 51 is 20 percent, and the 38 below is 15 percent (38.25)
    // rounded.
    EXPECT_EQ(sakura->cardBorderColor(), QColor(0xFF, 0xC1, 0xDC, 51));
    EXPECT_EQ(sakura->sliderInactiveColor().alpha(), 38);
    EXPECT_EQ(sakura->albumGradient().colors.size(), 3);
    EXPECT_EQ(sakura->cardShadow().first().blurRadius, 32);
    EXPECT_EQ(sakura->cardShadow().first().spreadRadius, 3);
    AppTheme* stars = appThemeFor(AppThemeType::stars);
    EXPECT_EQ(stars->cardBorderColor().alpha(), 0x1F);
    EXPECT_EQ(stars->subtitleColor().alpha(), 0x8A);
    AppTheme* galaxy = appThemeFor(AppThemeType::galaxy);
    EXPECT_EQ(galaxy->titleGradient().direction, ThemeGradient::Direction::leftToRight);
    EXPECT_EQ(appThemeFor(AppThemeType::volcano)->sliderInactiveColor().alpha(), 0x1F);
    // 255 * 0.30 is 76.5, which qRound takes up to 77; cutting off the fraction would give 76 and
    // fail.
    EXPECT_EQ(appThemeFor(AppThemeType::ocean)->glowColor(), QColor(0x21, 0x96, 0xF3, qRound(255 * 0.30)));
    EXPECT_EQ(appThemeFor(AppThemeType::deepOcean)->primaryColor().rgba(), 0xFF0EA5E9u);
}

} // namespace
