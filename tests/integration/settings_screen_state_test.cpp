// SPDX-License-Identifier: GPL-3.0-or-later
// The settings page's behaviour without its view: the name rule, the reset of all data, logout, the
// unsaved avatar, exit, and the store and privacy links of the settings and about pages.
#include "platform/app_settings.h"
#include "platform/debug_log.h"
#include "platform/desktop_opener.h"
#include "platform/desktop_platform.h"
#include "platform/platform.h"
#include "screens/settings_screen_state.h"
#include "services/app_update_service.h"
#include "services/auth_service.h"
#include "services/favorites_service.h"
#include "services/history_service.h"
#include "services/localization.h"
#include "services/playlist_service.h"
#include "services/profile_service.h"
#include "services/vibe_dna_service.h"
#include "support/fake_launchers.h"
#include "support/fresh_state.h"
#include "support/real_account_server.h"
#include "support/test_util.h"
#include "widgets/about_dialog_state.h"
#include "widgets/snack_bar_service.h"

#include <gtest/gtest.h>

using test_util::run;

namespace {

// Runs the state behind the settings page and the about dialog against the app's own services and
// a loopback account server, with fakes for opening links and closing the window. The fixture
// starts each test from fresh preferences, collects snack bar texts in snacks and counts in
// syncCalls the profile changes handed to the account service. Tests run the coroutines to their
// end with run(); after plain calls such as logout() they wait with spinUntil until the effect
// shows. Services, platform and overrides outlive a test, so changes to them are undone in
// TearDown or at the test's end.
Song localSong(int64_t id, const QString& title) {
    Song s;
    s.id = id;
    s.title = title;
    s.artist = QStringLiteral("Artist");
    s.data = QStringLiteral("/music/") + title + QStringLiteral(".mp3");
    return s;
}

class SettingsStateTest : public ::testing::Test {
protected:
    void SetUp() override {
        Localization::instance().init();
        Localization::instance().setLocale(QStringLiteral("en"));
        prefs = &test_util::freshState();
        // The playlist service is a singleton, so lists loaded by an earlier test would otherwise
        // still be in memory beside the fresh preferences.
        PlaylistService::instance().resetForTest();
        AppSettings::instance().setOverride(QStringLiteral("account_base_url"), server.baseUrl());
        auto launcher = std::make_unique<FakeUrlLauncher>();
        // The raw pointer is taken before the move, because Platform owns the fake from then on
        // and the tests still need to script and question it.
        urls = launcher.get();
        // The swap parks the real launcher in savedLauncher. Assigning the fake directly would
        // destroy the real one and leave TearDown nothing to put back.
        std::swap(Platform::instance().urlLauncherImpl, savedLauncher);
        Platform::instance().urlLauncherImpl = std::move(launcher);
        auto closer = std::make_unique<FakeWindowCloser>();
        windows = closer.get();
        std::swap(Platform::instance().windowCloserImpl, savedCloser);
        Platform::instance().windowCloserImpl = std::move(closer);
        // Done before connecting, so that a message left by an earlier test is not recorded as
        // this one's.
        SnackBarService::instance().dismiss();
        // The signal also comes when a message goes away, hence the check for an active one. With
        // context as receiver the connection ends with the fixture; without it the singleton would
        // go on calling into a destroyed test.
        QObject::connect(&SnackBarService::instance(), &SnackBarService::currentChanged, &context, [this] {
            if (SnackBarService::instance().active())
                snacks << SnackBarService::instance().text();
        });
        AuthService::syncObserver = [this](const AuthService::ProfilePatch&) { ++syncCalls; };
    }
    void TearDown() override {
        // The observer is static and captures this, so it has to be cleared before the fixture is
        // destroyed.
        AuthService::syncObserver = nullptr;
        AuthService::resetForTest();
        AppSettings::instance().setOverride(QStringLiteral("account_base_url"), QString());
        // Swapping back works whatever launcher is installed by now, even one a test put in place
        // of the fake; that one ends up in savedLauncher and is destroyed with the fixture.
        std::swap(Platform::instance().urlLauncherImpl, savedLauncher);
        std::swap(Platform::instance().windowCloserImpl, savedCloser);
        // Repeats until no message is active, so none is carried into the next test.
        while (SnackBarService::instance().active())
            SnackBarService::instance().dismiss();
    }
    static QString tr(const char* key) { return Localization::instance().tr(QString::fromLatin1(key)); }

    RealAccountServer server;
    QObject context;
    MemoryPreferencesStore* prefs = nullptr;
    // urls and windows do not own the fakes; Platform does. A test that installs another launcher
    // destroys the fake, and urls must not be used after that.
    FakeUrlLauncher* urls = nullptr;
    FakeWindowCloser* windows = nullptr;
    std::unique_ptr<UrlLauncher> savedLauncher;
    std::unique_ptr<WindowCloser> savedCloser;
    QStringList snacks;
    int syncCalls = 0;
};

} // namespace

TEST_F(SettingsStateTest, theAppsOwnNameBecomesTheDefaultUserWithoutASync) {
    const std::pair<const char*, const char*> cases[] = {{"Tembro Player", "Tembro User"},
                                                         {"Korvane Player", "Tembro User"},
                                                         {"", "Tembro User"},
                                                         {"Asha", "Asha"}};
    for (const auto& [stored, shown] : cases) {
        SCOPED_TRACE(stored);
        // Written straight to the store, not through the profile service, so that preparing the
        // case cannot itself count as a sync.
        EXPECT_TRUE(prefs->setString(QStringLiteral("profile_name"), QString::fromUtf8(stored)));
        AuthService::_saveSession(QStringLiteral("a@b.c"), 1); // signed in: a sync would be sent
        // A new state for each case, so that _load() starts from the stored name and not from the
        // previous case's result.
        SettingsScreenState state;
        run(state._load());
        EXPECT_EQ(state.name(), QString::fromUtf8(shown));
        // The replacement is written back to the preferences as well as shown. An ordinary name
        // such as Asha comes through unchanged in both places.
        EXPECT_EQ(prefs->getString(QStringLiteral("profile_name")), QString::fromUtf8(shown));
        EXPECT_EQ(syncCalls, 0);
        EXPECT_FALSE(AuthService::hasPendingProfilePatch());
        // Ends this case's session; the next case signs in again for itself.
        AuthService::logout();
    }
}

TEST_F(SettingsStateTest, anAvatarChosenButNotSavedIsNotStored) {
    EXPECT_TRUE(prefs->setInt(QStringLiteral("profile_avatar"), 2));
    {
        // The inner block destroys the state before the stored avatar is read, so a write made on
        // destruction would be caught too.
        SettingsScreenState state;
        run(state._load());
        state.setAvatarIndex(11);
        EXPECT_EQ(state.avatarIndex(), 11);
    }
    EXPECT_EQ(prefs->getInt(QStringLiteral("profile_avatar")), 2);

    SettingsScreenState state;
    run(state._load());
    state.setAvatarIndex(11);
    // The name is trimmed before it is stored: "  Ravi " becomes "Ravi".
    state.saveProfile(QStringLiteral("  Ravi "));
    // saveProfile() is not awaited here, so the confirmation message serves as the sign that both
    // values have been stored.
    ASSERT_TRUE(test_util::spinUntil([&] { return snacks.contains(tr("profile_saved")); }));
    EXPECT_EQ(prefs->getInt(QStringLiteral("profile_avatar")), 11);
    EXPECT_EQ(prefs->getString(QStringLiteral("profile_name")), QStringLiteral("Ravi"));
    // The count runs from the start of the test, so 2 also shows that the abandoned choice above
    // handed nothing over.
    EXPECT_EQ(syncCalls, 2); // name and avatar, each handed to the account service
}

TEST_F(SettingsStateTest, resetClearsEverythingLocallyPostsTheDefaultsOnceAndStaysSignedIn) {
    ASSERT_TRUE(
        run(AuthService::authenticate(QStringLiteral("r@x.io"), false, QStringLiteral("abcd"))).success);
    server.clearRequests(); // the sign-up and its own upload
    // Gives each store something to lose and the profile values that differ from the defaults.
    // Without this the checks after the reset would pass on stores that were empty all along.
    run(FavoritesService::instance().toggleFavorite(localSong(1, QStringLiteral("One"))));
    run(PlaylistService::instance().loadPlaylists());
    run(PlaylistService::instance().createPlaylist(QStringLiteral("P"),
                                                   {localSong(2, QStringLiteral("Two"))}));
    run(HistoryService::instance().recordPlay(1));
    run(ProfileService::instance().setName(QStringLiteral("Asha")));
    run(ProfileService::instance().setAvatar(6));
    run(VibeDnaService::instance().recordPlay(localSong(1, QStringLiteral("One"))));
    // Let the changes above go out, then watch only what the reset sends.
    ASSERT_TRUE(test_util::spinUntil([] { return !AuthService::hasPendingProfilePatch(); }));
    // The profile and the DNA are uploaded to separate paths, so both must have arrived before the
    // record is cleared. An upload still on its way would be counted as the reset's own and break
    // the count of one below.
    ASSERT_TRUE(test_util::spinUntil([&] {
        return !server.requestsTo(QStringLiteral("/player_api/update_profile.php")).isEmpty() &&
               !server.requestsTo(QStringLiteral("/player_api/update_dna.php")).isEmpty();
    }));
    server.clearRequests();

    SettingsScreenState state;
    run(state._load());
    EXPECT_TRUE(state.signedIn());
    ASSERT_TRUE(run(state._resetEverything()));

    EXPECT_TRUE(run(FavoritesService::instance().getFavoriteIds()).isEmpty());
    EXPECT_TRUE(PlaylistService::instance().playlists().isEmpty());
    // Song 1 is passed in because its play was recorded above: an empty result then means the
    // history is gone, not that the song was missing from the list.
    EXPECT_TRUE(
        run(HistoryService::instance().getRecentlyPlayed({localSong(1, QStringLiteral("One"))})).isEmpty());
    EXPECT_EQ(VibeDnaService::instance().totalSeconds(), 0);
    EXPECT_EQ(state.name(), QStringLiteral("Tembro User"));
    EXPECT_EQ(state.avatarIndex(), 0);
    EXPECT_TRUE(state.signedIn());
    // The flag must be off again after the reset, or later changes would not reach the account.
    EXPECT_FALSE(AuthService::suppressCloudSync);
    EXPECT_FALSE(AuthService::hasPendingProfilePatch()); // the clearing queued no patch of its own
    const auto posts = server.requests();
    // Built for the failure message: if there is more than one request, it shows the path and body
    // of each.
    QStringList sent;
    for (const auto& p : posts)
        sent << p.path + QLatin1Char(' ') + QString::fromStdString(p.body.dump());
    // An ASSERT, because the lines below index posts[0] and must not run on an empty list.
    ASSERT_EQ(posts.size(), 1) << sent.join(u'\n').toStdString();
    EXPECT_EQ(posts[0].path, QStringLiteral("/player_api/update_profile.php"));
    EXPECT_EQ(posts[0].body["display_name"], "Tembro User");
    // The field is a string holding JSON text, so an emptied list is the two characters [] and not
    // a JSON array.
    EXPECT_EQ(posts[0].body["favorites_json"], "[]");
    EXPECT_TRUE(snacks.contains(tr("reset_success")));
    // Looks at the account as the server now holds it: the avatar went from 6 to 0, so the
    // defaults were applied there and not merely sent.
    EXPECT_EQ(server.account(QStringLiteral("r@x.io")).value()["avatar_index"], 0);
}

TEST_F(SettingsStateTest, logoutForgetsTheAccountButKeepsTheData) {
    // Writes the session directly, without a sign-up at the server, because this test needs only
    // the signed-in state.
    AuthService::_saveSession(QStringLiteral("a@b.c"), 7);
    EXPECT_TRUE(prefs->setString(QStringLiteral("profile_name"), QStringLiteral("Asha")));
    SettingsScreenState state;
    run(state._load());
    EXPECT_TRUE(state.signedIn());
    state.logout();
    // logout() returns before its work is done, so the test waits for the state to report it.
    ASSERT_TRUE(test_util::spinUntil([&] { return !state.signedIn(); }));
    EXPECT_FALSE(prefs->containsKey(QStringLiteral("saved_user_email")));
    EXPECT_FALSE(prefs->containsKey(QStringLiteral("saved_user_id")));
    EXPECT_EQ(state.name(), QStringLiteral("Asha"));
    EXPECT_TRUE(snacks.contains(tr("logout_success")));
}

TEST_F(SettingsStateTest, exitAsksThePlatformToCloseTheWindow) {
    SettingsScreenState state;
    run(state._exitApp());
    // The fake counts the request and leaves the test process running; exactly one must arrive.
    EXPECT_EQ(windows->requests, 1);
}

TEST_F(SettingsStateTest, privacyPageFailuresAreToldToTheUser) {
    AppSettings::instance().setOverride(QStringLiteral("privacy_url"),
                                        QStringLiteral("https://example.org/privacy"));
    SettingsScreenState state;
    // Each answer has its own outcome: an opened link says nothing, a refusal gives
    // error_open_privacy, and an error raised by the launcher gives error_open_link. A null key
    // means that no message is expected.
    const std::tuple<FakeUrlLauncher::Answer, const char*> cases[] = {
        {FakeUrlLauncher::Answer::open, nullptr},
        {FakeUrlLauncher::Answer::refuse, "error_open_privacy"},
        {FakeUrlLauncher::Answer::fail, "error_open_link"},
    };
    for (const auto& [answer, key] : cases) {
        snacks.clear();
        // The fake picks its answer by the link's scheme, so this one entry decides the https
        // link.
        urls->answers[QStringLiteral("https")] = answer;
        state.openPrivacyPolicy();
        ASSERT_TRUE(test_util::spinUntil([&] { return !urls->asked.isEmpty(); }));
        // takeLast() also empties the record, so in the next round the wait above can end only on
        // that round's own request.
        EXPECT_EQ(urls->asked.takeLast(), QUrl(QStringLiteral("https://example.org/privacy")));
        if (key) {
            ASSERT_TRUE(test_util::spinUntil([&] { return !snacks.isEmpty(); }));
            // Compares the text before the first placeholder, since the rest is filled in at run
            // time: from a pattern like "Failed: {e}" it takes "Failed: ". A text without a brace
            // is compared whole.
            EXPECT_TRUE(snacks.last().startsWith(tr(key).section(u'{', 0, 0))) << snacks.last().toStdString();
        } else {
            EXPECT_TRUE(snacks.isEmpty());
        }
        while (SnackBarService::instance().active())
            SnackBarService::instance().dismiss();
    }
    AppSettings::instance().setOverride(QStringLiteral("privacy_url"), QString());
}

TEST_F(SettingsStateTest, storeLinksFallBackAsTheyShould) {
    AppSettings::instance().setOverride(QStringLiteral("store_base_url"),
                                        QStringLiteral("https://store.example"));
    AppSettings::instance().setOverride(QStringLiteral("store_app_id"), QStringLiteral("org.tembro.app"));
    AppSettings::instance().setOverride(QStringLiteral("store_developer_id"), QStringLiteral("4242"));
    EXPECT_EQ(AppUpdateService::appPageUrl().toString(),
              QStringLiteral("https://store.example/store/apps/details?id=org.tembro.app"));
    EXPECT_EQ(AppUpdateService::appPageMarketUrl().toString(),
              QStringLiteral("market://details?id=org.tembro.app"));
    EXPECT_EQ(AppUpdateService::developerPageUrl().toString(),
              QStringLiteral("https://store.example/store/apps/dev?id=4242"));

    // The web form refused: the store app's form is tried and its answer given.
    urls->answers = {{QStringLiteral("https"), FakeUrlLauncher::Answer::refuse},
                     {QStringLiteral("market"), FakeUrlLauncher::Answer::open}};
    EXPECT_TRUE(run(AppUpdateService::launchPlayStoreAppPage()));
    // Two requests show that the market link was tried after the web link had been refused; had
    // the web link been opened, there would be one.
    EXPECT_EQ(urls->asked.size(), 2);
    // Both fail with errors: false, two log lines, nothing thrown.
    DebugLog::clearRecent();
    // Here both forms raise errors. The caller still gets a plain false, and each attempt leaves a
    // log line with its own prefix.
    urls->answers = {{QStringLiteral("https"), FakeUrlLauncher::Answer::fail},
                     {QStringLiteral("market"), FakeUrlLauncher::Answer::fail}};
    EXPECT_FALSE(run(AppUpdateService::launchPlayStoreAppPage()));
    EXPECT_EQ(DebugLog::recent().filter(QStringLiteral("Play Store https launch failed: ")).size(), 1);
    EXPECT_EQ(DebugLog::recent().filter(QStringLiteral("Play Store market launch failed: ")).size(), 1);

    // No handler for web links: the about dialog's store button tells the user.
    urls->answers.clear();
    AboutDialogState about;
    EXPECT_FALSE(run(about._visitStore()));
    EXPECT_TRUE(snacks.contains(tr("error_open_play_store")));
    urls->answers = {{QStringLiteral("https"), FakeUrlLauncher::Answer::fail}};
    DebugLog::clearRecent();
    // The developer page logs under a prefix without https or market, so this filter does not
    // match the app page's lines.
    EXPECT_FALSE(run(AppUpdateService::launchPlayStoreDeveloperPage()));
    EXPECT_EQ(DebugLog::recent().filter(QStringLiteral("Play Store launch failed: ")).size(), 1);
    for (const char* name : {"store_base_url", "store_app_id", "store_developer_id"})
        AppSettings::instance().setOverride(QString::fromLatin1(name), QString());
}

// With the desktop's own launcher: a machine whose opener finds no browser (it starts, then exits with
// a failure status) makes both links say so, instead of nothing at all.
TEST_F(SettingsStateTest, linksThatNoBrowserOpensAreToldWithTheDesktopLauncher) {
    AppSettings::instance().setOverride(QStringLiteral("privacy_url"),
                                        QStringLiteral("https://example.org/privacy"));
    AppSettings::instance().setOverride(QStringLiteral("store_base_url"),
                                        QStringLiteral("https://store.example"));
    // Destroys the fake launcher, so urls is dangling from here on. The launcher saved in SetUp is
    // untouched and returns in TearDown.
    Platform::instance().urlLauncherImpl = std::make_unique<DesktopUrlLauncher>();
    // program() gives access to a process-wide setting that can be assigned, so the old value is
    // kept and put back at the end.
    const QString saved = desktop_opener::program();
    desktop_opener::program() = QStringLiteral("false"); // starts, and exits with status 1

    SettingsScreenState state;
    state.openPrivacyPolicy();
    ASSERT_TRUE(test_util::spinUntil([&] { return !snacks.isEmpty(); }));
    // Compares the whole list, so a second message for the same failure would be noticed as well.
    EXPECT_EQ(snacks, QStringList{tr("error_open_privacy")});
    SnackBarService::instance().dismiss();
    AboutDialogState about;
    EXPECT_FALSE(run(about._visitStore()));
    EXPECT_TRUE(snacks.contains(tr("error_open_play_store")));

    // An opener that exits with 0 has opened the page.
    desktop_opener::program() = QStringLiteral("true");
    // Removes the messages of the failed attempts, so that the empty list below speaks for the
    // successful one alone.
    snacks.clear();
    EXPECT_TRUE(run(about._visitStore()));
    EXPECT_TRUE(snacks.isEmpty());

    desktop_opener::program() = saved;
    AppSettings::instance().setOverride(QStringLiteral("privacy_url"), QString());
    AppSettings::instance().setOverride(QStringLiteral("store_base_url"), QString());
}
