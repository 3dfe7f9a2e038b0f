// SPDX-License-Identifier: GPL-3.0-or-later
// The settings page in the running app: theme and language changes that the home screen follows, a
// sign-up against the loopback account server, the reset after its confirmation, and screenshots.
#include "platform/app_settings.h"
#include "screens/settings_screen_state.h"
#include "services/auth_service.h"
#include "services/locale_service.h"
#include "services/localization.h"
#include "services/profile_service.h"
#include "support/quick_items.h"
#include "support/real_account_server.h"
#include "support/running_app.h"
#include "support/screenshots.h"
#include "support/test_util.h"
#include "theme/app_theme_manager.h"
#include "theme/theme_controller.h"

#include <QAccessible>
#include <QFont>
#include <QFontMetricsF>
#include <QQuickItem>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <string_view>

using test_util::spinUntil;

namespace {

/// The app on its settings page, with the account server on loopback.
class SettingsApp {
public:
    // The account address is set before the app is built, so the app never runs with another one.
    // The options, such as a seed for the stored preferences, are passed on to it.
    explicit SettingsApp(RunningApp::Options options = {}) {
        AppSettings::instance().setOverride(QStringLiteral("account_base_url"), server.baseUrl());
        app = std::make_unique<RunningApp>(std::move(options));
    }
    // The app goes first and the setting after it, so a request still made during shutdown goes to
    // the loopback server. The server itself is destroyed last, as a member.
    ~SettingsApp() {
        app.reset();
        AppSettings::instance().setOverride(QStringLiteral("account_base_url"), QString());
    }
    // True only when the window came up, the settings section opened and its state object is
    // there. Stops at the first step that fails.
    bool open() { return app->waitForMain() && app->openSection(QStringLiteral("settings")) && state(); }
    SettingsScreenState* state() const {
        return app->state<SettingsScreenState>(QStringLiteral("settingsScreen"), "settingsState");
    }
    // A missing item counts as not focused.
    bool focused(const QString& name) const {
        QQuickItem* it = app->item(name);
        return it && it->hasActiveFocus();
    }
    /// Types @p text into the field named @p name.
    void type(const QString& name, const QString& text) const {
        // The field is not emptied first, so typing adds to what it holds: "abc" and a later "d"
        // make "abcd".
        app->item(name)->forceActiveFocus(Qt::TabFocusReason);
        // Each character is sent as one Latin-1 key; one outside Latin-1 would turn into a zero,
        // so keep the texts to plain letters.
        for (const QChar c : text)
            QTest::keyClick(app->window, c.toLatin1());
    }
    /// Scrolls the settings list so that the item named @p name is in view; answers the item.
    QQuickItem* scrollTo(const QString& name) const {
        // Puts the item a third of the list's height below the top, as far as the ends allow. With
        // a list 600 high and content of 1500, an item at 1000 scrolls to 800, one at 100 to 0 and
        // one at 1450 to 900. Both names must exist, as neither item is checked.
        QQuickItem* list = app->item(QStringLiteral("settingsList"));
        QQuickItem* target = app->item(name);
        auto* content = list->property("contentItem").value<QQuickItem*>();
        // Measured against the content, not the window, so the result does not depend on how far
        // the list is scrolled already.
        const qreal y = target->mapToItem(content, QPointF(0, 0)).y();
        // Content shorter than the list would give a negative end, and std::clamp needs its upper
        // bound not below its lower one.
        const qreal most = std::max(0.0, list->property("contentHeight").toReal() - list->height());
        list->setProperty("contentY", std::clamp(y - list->height() / 3, 0.0, most));
        // Waits until the item's lower edge lies within the window, since a click on a hidden part
        // would miss.
        app->waitFor(
            [&] { return target->mapToScene(QPointF(0, target->height())).y() <= app->window->height(); });
        return target;
    }
    /// Whether the popup (dialog or sheet) named @p name on the settings page is open.
    bool popupOpen(const QString& name) const {
        // A Qt Quick popup is a QObject but not an item, so it is searched among the page's
        // objects. A missing page or popup counts as closed.
        QQuickItem* page = app->item(QStringLiteral("settingsScreen"));
        QObject* popup = page ? page->findChild<QObject*>(name) : nullptr;
        // Visible from the start of its entry to the end of its exit: a closing popup still takes clicks.
        return popup && popup->property("visible").toBool();
    }
    /// Whether that popup has finished its entry.
    bool popupSettled(const QString& name) const {
        QQuickItem* page = app->item(QStringLiteral("settingsScreen"));
        QObject* popup = page ? page->findChild<QObject*>(name) : nullptr;
        // "opened" is false during entry and exit, while "visible" is true then. So wait for
        // popupSettled() before using a popup, and for popupOpen() to turn false before clicking
        // what lies beneath it.
        return popup && popup->property("opened").toBool();
    }
    // Compares what the window draws with what the theme manager holds, so it turns true only once
    // the window has followed the change.
    bool windowShowsTheme() const {
        return app->window->color().rgba() == AppThemeManager::instance().current()->backgroundColor().rgba();
    }
    // app->x goes to the running app, app.x to the helpers here.
    RunningApp* operator->() const { return app.get(); }

    RealAccountServer server;
    std::unique_ptr<RunningApp> app;
};

/// Whether some text item inside @p root reads @p text.
bool showsText(QQuickItem* root, const QString& text) {
    // The whole text must be equal. An item without a text property reads as empty, so an empty
    // search text would match at once.
    if (root->property("text").toString() == text)
        return true;
    // Goes down the tree of visual children, depth first, and stops at the first match. It does
    // not ask whether an item is visible.
    for (QQuickItem* child : root->childItems())
        if (showsText(child, text))
            return true;
    return false;
}

// Gives the position of a language code in the service's list, or -1 for an unknown code. The test
// takes it as the number of Down presses from the first entry.
int languageIndex(const QString& code) {
    const QVariantList languages = LocaleService::instance().languages();
    for (int i = 0; i < languages.size(); ++i)
        if (languages[i].toMap().value(QStringLiteral("code")).toString() == code)
            return i;
    return -1;
}

} // namespace

// The theme is chosen once by keyboard and once by mouse, then the language by keyboard. Only then
// does the test go to the home screen, which must show both changes in the same run of the app.
TEST(SettingsUi, themeAndLanguageChosenHereAreFollowedByTheHomeScreen) {
    SettingsApp app;
    ASSERT_TRUE(app.open());
    EXPECT_EQ(app->text(QStringLiteral("themeRow")),
              Localization::instance().tr(QStringLiteral("theme_label")));

    // The sheet lists all nineteen themes and marks exactly the current one.
    ASSERT_TRUE(app->click(QStringLiteral("themeRow")));
    // The tiles exist only after the sheet has opened, so one of them is awaited before all are
    // looked up.
    ASSERT_TRUE(app->waitFor([&] { return app->shows(QStringLiteral("themeTile_darkRed")); }));
    // Counting catches both faults: no tile marked gives 0, two marked give 2.
    int marked = 0;
    for (const QString& name : ThemeController::instance().themeNames()) {
        QQuickItem* tile = app->item(QStringLiteral("themeTile_") + name);
        // Stops at the first theme without a tile, as the next line reads from it.
        ASSERT_NE(tile, nullptr) << name.toStdString();
        marked += tile->property("current").toBool() ? 1 : 0;
    }
    EXPECT_EQ(marked, 1);
    EXPECT_TRUE(app->item(QStringLiteral("themeTile_sakura"))->property("current").toBool());
    // The sheet moves the focus to the current tile by itself. The arrow keys below start from
    // there, so they must wait for it.
    EXPECT_TRUE(app->waitFor([&] { return app.focused(QStringLiteral("themeTile_sakura")); }));

    // The keyboard: sakura is fourth, Down goes one row on (autumn), Right to bubbles, Enter picks it.
    app->press(Qt::Key_Down);
    EXPECT_TRUE(app.focused(QStringLiteral("themeTile_autumn")));
    app->press(Qt::Key_Right);
    EXPECT_TRUE(app.focused(QStringLiteral("themeTile_bubbles")));
    app->press(Qt::Key_Return);
    ASSERT_TRUE(
        app->waitFor([&] { return ThemeController::instance().currentName() == QStringLiteral("bubbles"); }));
    // A sheet on its way out would still take the click on the row beneath it.
    ASSERT_TRUE(app->waitFor([&] { return !app.popupOpen(QStringLiteral("themePickerSheet")); }));
    EXPECT_EQ(app->item(QStringLiteral("themeRow"))->property("trailingText").toString(),
              QStringLiteral("bubbles"));

    // A click picks one too; the sheet opened a second time rises fully into view again.
    ASSERT_TRUE(app->click(QStringLiteral("themeRow")));
    // The place of the sheet is final only when its entry has ended; measured earlier, it would
    // still be below its goal.
    ASSERT_TRUE(app->waitFor([&] { return app.popupSettled(QStringLiteral("themePickerSheet")); }));
    QObject* sheet =
        app->item(QStringLiteral("settingsScreen"))->findChild<QObject*>(QStringLiteral("themePickerSheet"));
    // Top edge plus height must give the window's height, so the sheet sits flush with the bottom.
    // In a window 800 high, a sheet of 500 has to start at 300.
    EXPECT_EQ(sheet->property("y").toReal() + sheet->property("height").toReal(), app->window->height());
    ASSERT_TRUE(app->click(QStringLiteral("themeTile_galaxy")));
    ASSERT_TRUE(
        app->waitFor([&] { return ThemeController::instance().currentName() == QStringLiteral("galaxy"); }));

    // The language box from the keyboard: Down steps through the languages and applies each at once.
    app->item(QStringLiteral("languageCombo"))->forceActiveFocus(Qt::TabFocusReason);
    const int urdu = languageIndex(QStringLiteral("ur"));
    // Guards against -1 for a missing language and against 0, where the loop below would press no
    // key and test nothing.
    ASSERT_GT(urdu, 0);
    // One press moves one language on, so an index of 3 would take three presses. The languages
    // passed on the way are applied too; only the last one is checked.
    for (int i = 0; i < urdu; ++i)
        app->press(Qt::Key_Down);
    ASSERT_TRUE(app->waitFor([&] { return LocaleService::instance().locale() == QStringLiteral("ur"); }));
    EXPECT_EQ(app->text(QStringLiteral("settingsTitle")),
              Localization::instance().tr(QStringLiteral("settings_title")));
    // The check above would also hold if the lookup fell back to English, so the title must differ
    // from the English word as well.
    EXPECT_NE(app->text(QStringLiteral("settingsTitle")), QStringLiteral("Settings"));

    // Home follows without a restart: its colours, its texts and the right-to-left layout.
    ASSERT_TRUE(app->openSection(QStringLiteral("home")));
    EXPECT_TRUE(app->waitFor([&] { return app.windowShowsTheme(); }));
    // The window's font follows the language, and items take it over from there.
    EXPECT_TRUE(app->waitFor([&] {
        return app->window->property("font").value<QFont>().family() == QStringLiteral("Noto Nastaliq Urdu");
    }));
    EXPECT_TRUE(LocaleService::instance().rightToLeft());
    QQuickItem* homeTab = app->shown(QStringLiteral("tab_radio"));
    ASSERT_NE(homeTab, nullptr);
    // The label is somewhere inside the tab, so its children are searched too.
    EXPECT_TRUE(showsText(homeTab, Localization::instance().tr(QStringLiteral("tab_radio"))));
    // The service is a singleton; a later test in the process would otherwise start in Urdu.
    LocaleService::instance().selectLanguage(QStringLiteral("en"));
}

TEST(SettingsUi, signUpThenResetEverythingAfterConfirming) {
    SettingsApp app({.seed = [](PreferencesStore& prefs) {
        EXPECT_TRUE(prefs.setString(QStringLiteral("profile_name"), QStringLiteral("Asha")));
        EXPECT_TRUE(prefs.setInt(QStringLiteral("profile_avatar"), 4));
    }});
    ASSERT_TRUE(app.open());
    SettingsScreenState* settings = app.state();
    EXPECT_EQ(app->text(QStringLiteral("nameField")), QStringLiteral("Asha"));
    EXPECT_FALSE(app->shows(QStringLiteral("logoutRow")));

    // A failed attempt keeps the dialog and what was typed.
    ASSERT_TRUE(app->click(QStringLiteral("accountButton")));
    // Typing starts once the dialog has finished opening: on opening it puts the focus in its first field.
    ASSERT_TRUE(app->waitFor([&] { return app.popupSettled(QStringLiteral("accountDialog")); }));
    app.type(QStringLiteral("accountEmail"), QStringLiteral("asha@example.com"));
    app.type(QStringLiteral("accountPassword"), QStringLiteral("abc"));
    ASSERT_TRUE(app->click(QStringLiteral("accountSubmit")));
    ASSERT_TRUE(app->waitFor([&] {
        return app->text(QStringLiteral("snackBarText")) ==
               Localization::instance().tr(QStringLiteral("auth_invalid_credentials"));
    }));
    EXPECT_TRUE(app.popupOpen(QStringLiteral("accountDialog")));
    EXPECT_EQ(app->text(QStringLiteral("accountEmail")), QStringLiteral("asha@example.com"));

    // Four characters are enough; Enter in the password field submits.
    app.type(QStringLiteral("accountPassword"), QStringLiteral("d"));
    app->press(Qt::Key_Return);
    ASSERT_TRUE(app->waitFor([&] { return settings->signedIn(); }));
    ASSERT_TRUE(app->waitFor([&] { return !app.popupOpen(QStringLiteral("accountDialog")); }));
    const std::optional<OrderedJson> account = app.server.account(QStringLiteral("asha@example.com"));
    ASSERT_TRUE(account.has_value());
    EXPECT_EQ((*account)["display_name"], "Asha");
    EXPECT_TRUE(app->shows(QStringLiteral("logoutRow")));
    EXPECT_FALSE(app->shows(QStringLiteral("accountButton")));

    // Cancelling the reset changes nothing.
    app.scrollTo(QStringLiteral("resetRow"));
    ASSERT_TRUE(app->click(QStringLiteral("resetRow")));
    ASSERT_TRUE(app->click(QStringLiteral("confirmDialogCancel")));
    ASSERT_TRUE(app->waitFor([&] { return !app.popupOpen(QStringLiteral("resetDialog")); }));
    EXPECT_EQ(app->text(QStringLiteral("nameField")), QStringLiteral("Asha"));

    // Confirming it resets everything, posts the default profile and keeps the account.
    app.server.clearRequests();
    app.scrollTo(QStringLiteral("resetRow"));
    ASSERT_TRUE(app->click(QStringLiteral("resetRow")));
    ASSERT_TRUE(app->click(QStringLiteral("confirmDialogConfirm")));
    ASSERT_TRUE(app->waitFor(
        [&] { return app->text(QStringLiteral("nameField")) == QStringLiteral("Tembro User"); }));
    EXPECT_EQ(settings->avatarIndex(), 0);
    EXPECT_TRUE(settings->signedIn());
    ASSERT_TRUE(app->waitFor([&] {
        return app.server.account(QStringLiteral("asha@example.com")).value()["display_name"] ==
               "Tembro User";
    }));
    EXPECT_EQ(app.server.account(QStringLiteral("asha@example.com")).value()["avatar_index"], 0);
}

// Every word of the avatar picker, shown or spoken, is in the user's language: the five languages
// written in other scripts leave no Latin letter in it, and English reads its own texts.
TEST(SettingsUi, avatarPickerSpeaksTheUsersLanguage) {
    QAccessible::setActive(true); // controls give their accessible names only to a screen reader
    SettingsApp app;
    ASSERT_TRUE(app.open());
    const QRegularExpression latin(QStringLiteral("[A-Za-z]"));
    for (const char* code : {"en", "hi", "mr", "gu", "ur", "pa"}) {
        SCOPED_TRACE(code);
        LocaleService::instance().selectLanguage(QString::fromLatin1(code));
        const QString title = Localization::instance().tr(QStringLiteral("choose_avatar"));
        ASSERT_TRUE(app->click(QStringLiteral("avatarButton")));
        ASSERT_TRUE(app->waitFor([&] { return app.popupSettled(QStringLiteral("avatarPicker")); }));
        ASSERT_TRUE(app->waitFor([&] { return app->text(QStringLiteral("avatarPickerTitle")) == title; }));

        auto* picker =
            app->item(QStringLiteral("settingsScreen"))->findChild<QObject*>(QStringLiteral("avatarPicker"));
        QStringList words;
        QList<QQuickItem*> queue{picker->property("contentItem").value<QQuickItem*>()};
        while (!queue.isEmpty()) {
            QQuickItem* item = queue.takeFirst();
            queue << item->childItems();
            if (!item->isVisible())
                continue;
            if (item->inherits("QQuickText"))
                words << item->property("text").toString();
            if (QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(item);
                iface && item->inherits("QQuickAbstractButton"))
                words << iface->text(QAccessible::Name);
        }
        EXPECT_GE(words.size(), 16 + 4) << "the cells, the title, the two groups and the close button";
        for (const QString& word : words) {
            EXPECT_FALSE(word.trimmed().isEmpty());
            if (std::string_view(code) != "en") {
                EXPECT_FALSE(word.contains(latin)) << word.toStdString();
            }
        }
        if (std::string_view(code) == "en") {
            for (const char* text : {"Choose Avatar", "boys", "girls", "Close", "Avatar 16"})
                EXPECT_TRUE(words.contains(QString::fromLatin1(text))) << text;
        }
        app->press(Qt::Key_Escape);
        ASSERT_TRUE(app->waitFor([&] { return !app.popupOpen(QStringLiteral("avatarPicker")); }));
    }
    LocaleService::instance().selectLanguage(QStringLiteral("en"));
    QAccessible::setActive(false);
}

TEST(SettingsUi, theAccountDialogForgetsThePasswordWhenItClosesAndTheEmailAtLogout) {
    SettingsApp app;
    ASSERT_TRUE(app.open());
    SettingsScreenState* settings = app.state();
    const auto openDialog = [&] {
        app.scrollTo(QStringLiteral("accountButton"));
        return app->click(QStringLiteral("accountButton")) &&
               app->waitFor([&] { return app.popupSettled(QStringLiteral("accountDialog")); });
    };
    const auto closeDialog = [&] {
        return app->click(QStringLiteral("accountCancel")) &&
               app->waitFor([&] { return !app.popupOpen(QStringLiteral("accountDialog")); });
    };

    // A failed attempt, then Cancel: the next opening has the e-mail and an empty password, which the
    // eye reveals as nothing.
    ASSERT_TRUE(openDialog());
    app.type(QStringLiteral("accountEmail"), QStringLiteral("ravi@example.com"));
    app.type(QStringLiteral("accountPassword"), QStringLiteral("abc"));
    ASSERT_TRUE(app->click(QStringLiteral("accountSubmit")));
    ASSERT_TRUE(app->waitFor(
        [&] { return !settings->authBusy() && !app->text(QStringLiteral("snackBarText")).isEmpty(); }));
    EXPECT_EQ(app->text(QStringLiteral("accountPassword")), QStringLiteral("abc"))
        << "kept while the dialog is open";
    ASSERT_TRUE(closeDialog());
    ASSERT_TRUE(openDialog());
    EXPECT_EQ(app->text(QStringLiteral("accountEmail")), QStringLiteral("ravi@example.com"));
    EXPECT_EQ(app->text(QStringLiteral("accountPassword")), QString());
    ASSERT_TRUE(app->click(QStringLiteral("accountPasswordToggle")));
    EXPECT_EQ(app->item(QStringLiteral("accountPassword"))->property("displayText").toString(), QString());

    // A success closes the dialog and empties the password too.
    app.type(QStringLiteral("accountPassword"), QStringLiteral("abcd"));
    ASSERT_TRUE(app->click(QStringLiteral("accountSubmit")));
    ASSERT_TRUE(app->waitFor([&] { return settings->signedIn(); }));
    ASSERT_TRUE(app->waitFor([&] { return !app.popupOpen(QStringLiteral("accountDialog")); }));
    EXPECT_EQ(app->text(QStringLiteral("accountPassword")), QString());

    // After a logout the dialog opens empty.
    app.scrollTo(QStringLiteral("logoutRow"));
    ASSERT_TRUE(app->click(QStringLiteral("logoutRow")));
    ASSERT_TRUE(app->click(QStringLiteral("confirmDialogConfirm")));
    ASSERT_TRUE(app->waitFor([&] { return !settings->signedIn(); }));
    ASSERT_TRUE(app->waitFor([&] { return !app.popupOpen(QStringLiteral("logoutDialog")); }));
    ASSERT_TRUE(openDialog());
    EXPECT_EQ(app->text(QStringLiteral("accountEmail")), QString());
    EXPECT_EQ(app->text(QStringLiteral("accountPassword")), QString());
    // Closed again before the app goes: a test that ends with a dialog open or moving leaves QML
    // objects behind that the sanitizer run's leak check reports.
    ASSERT_TRUE(closeDialog());
}

// Fifteen pictures: five views in three looks, taken by the test below in a child process. A view
// added to captureAll() there needs its names in this list too.
TEST(SettingsScreenshots, underX11) {
    if (!screenshots::haveDisplay())
        GTEST_SKIP() << "no DISPLAY: screenshots need an X server (scripts/test.sh runs one)";
    screenshots::captureInChild(QStringLiteral("SettingsScreenshotChild.*"),
                                {"settings_signed_out_sakura.png", "settings_account_dialog_sakura.png",
                                 "settings_theme_sheet_sakura.png", "settings_about_sakura.png",
                                 "settings_signed_in_sakura.png", "settings_signed_out_midnightNeon.png",
                                 "settings_account_dialog_midnightNeon.png",
                                 "settings_theme_sheet_midnightNeon.png", "settings_about_midnightNeon.png",
                                 "settings_signed_in_midnightNeon.png", "settings_signed_out_urdu.png",
                                 "settings_account_dialog_urdu.png", "settings_theme_sheet_urdu.png",
                                 "settings_about_urdu.png", "settings_signed_in_urdu.png"},
                                240000);
}

TEST(SettingsScreenshotChild, capture) {
    if (!screenshots::isChild())
        GTEST_SKIP() << "run by SettingsScreenshots.underX11";
    SettingsApp app;
    ASSERT_TRUE(app.open());
    SettingsScreenState* settings = app.state();

    auto captureAll = [&](const QString& suffix) {
        auto top = [&] { app->item(QStringLiteral("settingsList"))->setProperty("contentY", 0); };
        auto shot = [&](const char* what) {
            screenshots::saveSettled(
                app->window,
                ("settings_" + QString::fromLatin1(what) + "_" + suffix + ".png").toUtf8().constData());
        };
        AuthService::logout();
        settings->load();
        ASSERT_TRUE(app->waitFor([&] { return !settings->signedIn(); }));
        top();
        shot("signed_out");
        ASSERT_TRUE(app->click(QStringLiteral("avatarButton")));
        ASSERT_TRUE(app->waitFor([&] { return app.popupSettled(QStringLiteral("avatarPicker")); }));
        shot("avatar_picker");
        app->press(Qt::Key_Escape);
        ASSERT_TRUE(app->waitFor([&] { return !app.popupOpen(QStringLiteral("avatarPicker")); }));
        app.scrollTo(QStringLiteral("accountButton"));
        ASSERT_TRUE(app->click(QStringLiteral("accountButton")));
        ASSERT_TRUE(app->waitFor([&] { return app.popupSettled(QStringLiteral("accountDialog")); }));
        shot("account_dialog");
        app->press(Qt::Key_Escape);
        ASSERT_TRUE(app->waitFor([&] { return !app.popupOpen(QStringLiteral("accountDialog")); }));
        app.scrollTo(QStringLiteral("themeRow"));
        ASSERT_TRUE(app->click(QStringLiteral("themeRow")));
        ASSERT_TRUE(app->waitFor([&] { return app.popupSettled(QStringLiteral("themePickerSheet")); }));
        shot("theme_sheet");
        app->press(Qt::Key_Escape);
        ASSERT_TRUE(app->waitFor([&] { return !app.popupOpen(QStringLiteral("themePickerSheet")); }));
        app.scrollTo(QStringLiteral("aboutButton"));
        ASSERT_TRUE(app->click(QStringLiteral("aboutButton")));
        ASSERT_TRUE(app->waitFor([&] { return app.popupSettled(QStringLiteral("aboutDialog")); }));
        shot("about");
        app->press(Qt::Key_Escape);
        ASSERT_TRUE(app->waitFor([&] { return !app.popupOpen(QStringLiteral("aboutDialog")); }));
        AuthService::_saveSession(QStringLiteral("asha@example.com"), 42);
        settings->load();
        ASSERT_TRUE(app->waitFor([&] { return settings->signedIn(); }));
        top();
        shot("signed_in");
    };

    captureAll(QStringLiteral("sakura"));
    AppThemeManager::instance().changeThemeByName(QStringLiteral("midnightNeon"));
    ASSERT_TRUE(app->waitFor([&] { return app.windowShowsTheme(); }));
    captureAll(QStringLiteral("midnightNeon"));
    LocaleService::instance().selectLanguage(QStringLiteral("ur"));
    ASSERT_TRUE(app->waitFor([&] {
        return app->window->property("font").value<QFont>().family() == QStringLiteral("Noto Nastaliq Urdu");
    }));
    captureAll(QStringLiteral("urdu"));
    LocaleService::instance().selectLanguage(QStringLiteral("en"));
}

// The about block is centred on the page, as the cards above it are, in both directions of writing.
TEST(SettingsUi, theAboutBlockIsCentred) {
    for (const char* language : {"en", "ur"}) {
        SettingsApp app({.language = QString::fromLatin1(language)});
        ASSERT_TRUE(app.open());
        const qreal middle = RunningApp::sceneRect(app->shown(QStringLiteral("profileCard"))).center().x();
        app.scrollTo(QStringLiteral("aboutButtons"));
        for (const char* name : {"aboutBlock", "aboutAppName", "versionLine", "aboutButtons"}) {
            QQuickItem* item = app->shown(QString::fromLatin1(name));
            ASSERT_NE(item, nullptr) << name;
            EXPECT_NEAR(RunningApp::sceneRect(item).center().x(), middle, 1.0) << language << ": " << name;
        }
    }
}

// Nastaliq's letters reach beyond the line spacing its font declares: the about dialog's wrapped lines
// are set far enough apart that their ink does not touch, and the text stays inside its card.
TEST(SettingsUi, urduLinesInTheAboutDialogKeepApart) {
    SettingsApp app({.language = QStringLiteral("ur")});
    ASSERT_TRUE(app.open());
    app.scrollTo(QStringLiteral("aboutButton"));
    ASSERT_TRUE(app->click(QStringLiteral("aboutButton")));
    ASSERT_TRUE(app->waitFor([&] { return app.popupSettled(QStringLiteral("aboutDialog")); }));
    QQuickItem* text = app->shown(QStringLiteral("aboutDescription"));
    ASSERT_NE(text, nullptr);
    const int lines = text->property("lineCount").toInt();
    ASSERT_GE(lines, 2);
    const QFont font = text->property("font").value<QFont>();
    EXPECT_EQ(font.family(), QStringLiteral("Noto Nastaliq Urdu"));
    const qreal ink = QFontMetricsF(font).tightBoundingRect(text->property("text").toString()).height();
    const qreal pitch = text->property("contentHeight").toReal() / lines;
    EXPECT_GE(pitch, ink) << "lines " << pitch << " px apart, letters " << ink << " px tall";
    EXPECT_LE(text->property("contentHeight").toReal(), text->height() + 0.5) << "spills out of its card";
}

// The settings page's wrapped texts and the account dialog's set Nastaliq's lines far enough apart that
// their letters do not touch.
TEST(SettingsUi, urduWrappedTextsKeepTheirLinesApart) {
    SettingsApp app({.language = QStringLiteral("ur")});
    ASSERT_TRUE(app.open());
    auto check = [&](const char* name, bool anywhere = false) {
        QQuickItem* text =
            anywhere ? app->shown(QString::fromLatin1(name)) : app.scrollTo(QString::fromLatin1(name));
        ASSERT_NE(text, nullptr) << name;
        ASSERT_TRUE(text->isVisible()) << name;
        EXPECT_EQ(text->property("font").value<QFont>().family(), QStringLiteral("Noto Nastaliq Urdu"));
        EXPECT_EQ(test_util::linesTouch(text), QString()) << name;
    };
    check("vibeDnaMinutes");
    EXPECT_EQ(app->item(QStringLiteral("vibeDnaMinutes"))->property("lineCount").toInt(), 1)
        << "the minutes and their unit stay on one line";
    check("vibeDnaLevel");
    // The tall letters of the top list's title stay clear of the progress bar above it.
    QQuickItem* title = app.scrollTo(QStringLiteral("vibeDnaTopTitle"));
    const QRectF ink = QFontMetricsF(title->property("font").value<QFont>())
                           .tightBoundingRect(title->property("text").toString());
    const qreal inkTop = title->mapToScene(QPointF(0, title->baselineOffset() + ink.top())).y();
    EXPECT_GE(inkTop, RunningApp::sceneRect(app->item(QStringLiteral("vibeDnaProgressBar"))).bottom())
        << "the title's letters reach into the progress bar";
    check("settingsRowSubtitle", true); // the first row with a subtitle, wherever it is
    app.scrollTo(QStringLiteral("accountButton"));
    ASSERT_TRUE(app->click(QStringLiteral("accountButton")));
    ASSERT_TRUE(app->waitFor([&] { return app.popupSettled(QStringLiteral("accountDialog")); }));
    check("accountDialogTitle", true);
    check("accountDialogBody", true);
}
