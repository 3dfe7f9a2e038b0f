// SPDX-License-Identifier: GPL-3.0-or-later
// The account service end to end against tembro-account-server on loopback: sign-in and sign-up with their
// failures, the saved session, restore and upload, the debounced profile patch and logout.
#include "platform/app_settings.h"
#include "platform/async.h"
#include "platform/debug_log.h"
#include "platform/platform.h"
#include "services/auth_service.h"
#include "services/favorites_service.h"
#include "services/local_music_service.h"
#include "services/localization.h"
#include "services/playlist_service.h"
#include "services/profile_service.h"
#include "services/vibe_dna_service.h"
#include "support/fresh_state.h"
#include "support/loopback_server.h"
#include "support/real_account_server.h"
#include "support/temp_tree.h"
#include "support/test_util.h"
#include "support/tls_loopback_server.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>

using test_util::run;

namespace {

const QString kEmail = QStringLiteral("asha@example.com");
// The text is distinctive on purpose: TearDown() searches the log and the preference store for it,
// so a value that could turn up there by chance would make that check fail.
const QString kPassword = QStringLiteral("s3cret-Pass");
const QString kUpdateProfile = QStringLiteral("/player_api/update_profile.php");
const QString kUpdateDna = QStringLiteral("/player_api/update_dna.php");

// Each test gets its own account server, but the services it drives are process-wide singletons.
// SetUp() therefore puts their state back to a known start and points the account address at this
// test's server, and TearDown() undoes that while the server still exists, since GoogleTest
// destroys the fixture's members after it. The helpers stand for one device: musicFolder() sets
// what scan() finds, auth() signs up or in, and favorites() reads the stored favorites back
// against a new scan. A test plays a second device by taking a fresh store and a new folder while
// the server stays the same.
class AccountSyncTest : public ::testing::Test {
protected:
    void SetUp() override {
        Localization::instance().init();
        Localization::instance().setLocale(QStringLiteral("en"));
        prefs = &test_util::freshState();
        PlaylistService::instance().resetForTest();
        // This is a static setting that outlives the test; TearDown() sets it back to 8.
        LocalMusicService::scanSliceMs = 0;
        // The server is a member, so it is already constructed here and its address is known.
        // Requests made through AuthService go to it until a test overrides the address again.
        AppSettings::instance().setOverride(QStringLiteral("account_base_url"), server.baseUrl());
        DebugLog::clearRecent();
    }
    void TearDown() override {
        AuthService::resetForTest();
        AppSettings::instance().setOverride(QStringLiteral("account_base_url"), QString());
        LocalMusicService::scanSliceMs = 8;
        // Nothing the tests typed as a password may have reached the log or the store.
        EXPECT_FALSE(DebugLog::recent().join(u'\n').contains(kPassword));
        // The check covers the store that prefs points at when the test ends. Plain strings are
        // searched as they are and string lists are joined with newlines first; a value of another
        // type becomes an empty text and passes.
        for (const QString& key : prefs->keys()) {
            const PrefValue value = *prefs->getRaw(key);
            const QString text = std::holds_alternative<QString>(value) ? std::get<QString>(value)
                                 : std::holds_alternative<QStringList>(value)
                                     ? std::get<QStringList>(value).join(u'\n')
                                     : QString();
            EXPECT_FALSE(text.contains(kPassword)) << key.toStdString();
        }
    }

    /// A music folder of empty audio files named after @p titles; becomes the scanned folder.
    QString musicFolder(const QStringList& titles) {
        // QTemporaryDir deletes its folder when it is destroyed, so the object has to outlive this
        // function. It is handed to _folders below, which keeps the files on disk until the
        // fixture goes.
        auto dir = std::make_unique<QTemporaryDir>();
        for (const QString& t : titles)
            EXPECT_TRUE(temp_tree::makeFile(temp_tree::bytes(dir->path() + u'/' + t + QStringLiteral(".mp3")),
                                            "ID3"));
        // The path is taken before the move, because dir is null afterwards.
        const QString path = dir->path();
        // The list is replaced, not extended. After a second call the scan looks at the new folder
        // alone, although the first one still exists on disk.
        EXPECT_TRUE(prefs->setStringList(QStringLiteral("desktop_music_folders"), {path}));
        _folders.push_back(std::move(dir));
        return path;
    }
    // A new scanner is made for each call, so the result follows whatever folder the current store
    // names.
    QList<Song> scan() {
        LocalMusicService scanner;
        return run(scanner.fetchLocalSongs());
    }
    // On a miss this records a failure and returns a default Song, so the test runs on with an
    // empty song. ADD_FAILURE is used because the ASSERT macros return without a value and cannot
    // stand in a function that returns one.
    static Song byTitle(const QList<Song>& songs, const QString& title) {
        for (const Song& s : songs)
            if (s.title == title)
                return s;
        ADD_FAILURE() << "no song " << title.toStdString();
        return {};
    }
    static QStringList titles(const QList<Song>& songs) {
        QStringList out;
        for (const Song& s : songs)
            out << s.title;
        return out;
    }
    // With login true this signs in, with false it signs up. It returns after the whole exchange
    // has finished, including the upload after a sign-up or the restore after a sign-in, so tests
    // can look at the server and the store straight away.
    AuthResult auth(bool login, const QString& email = kEmail, const QString& password = kPassword) {
        return run(AuthService::authenticate(email, login, password));
    }
    // Favorites are resolved against a new scan, so the songs returned carry the paths of the
    // folder scanned now and not those of the folder they were marked in.
    QList<Song> favorites() { return run(FavoritesService::instance().allFavorites(scan())); }

    RealAccountServer server;
    // The receiver for signal connections made by a test. It lives longer than the test body, so a
    // slot that captures locals by reference must be disconnected before the body ends.
    QObject context;
    // Not owned. It has to be assigned again whenever a test calls freshState(), or the helpers
    // would go on using the earlier device's store.
    MemoryPreferencesStore* prefs = nullptr;
    std::vector<std::unique_ptr<QTemporaryDir>> _folders;
};

// Looks the text up in the locale set at the time of the call, so an expected message must be
// fetched under the same locale as the message it is compared with.
QString tr(const char* key) {
    return Localization::instance().tr(QString::fromLatin1(key));
}

} // namespace

// The table also fixes the order of the rules. An empty address has no at sign either, yet it gets
// the "enter both" message, so emptiness is checked first. The shortest password that passes has
// four characters: "abc" is refused and "abcd" goes to the server.
TEST_F(AccountSyncTest, inputRulesDecideBeforeAnyRequest) {
    struct Case {
        const char* email;
        const char* password;
        const char* key; // null: a request is made
    } cases[] = {
        {"", "abcd", "auth_enter_email_password"},
        {"a@b.c", "", "auth_enter_email_password"},
        {"no-at-sign", "abcd", "auth_invalid_credentials"},
        {"a@b.c", "abc", "auth_invalid_credentials"},
        {"a@b.c", "abcd", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.email + std::string(" / ") + c.password);
        // Cleared for each case, so that a request from an earlier row cannot be counted against
        // this one.
        server.clearRequests();
        const AuthResult r = auth(false, QString::fromUtf8(c.email), QString::fromUtf8(c.password));
        if (c.key) {
            EXPECT_FALSE(r.success);
            EXPECT_EQ(r.message, tr(c.key));
            EXPECT_TRUE(server.requests().isEmpty());
        } else {
            EXPECT_TRUE(r.success) << r.message.toStdString();
            // This must stop the test, because first() on an empty list is undefined. The first
            // request is checked and not the number of them, since a successful sign-up is
            // followed by a profile upload.
            ASSERT_FALSE(server.requests().isEmpty());
            EXPECT_EQ(server.requests().first().path, QStringLiteral("/player_api/signup.php"));
        }
    }
}

// Builds a local library before any account exists, then checks the same data in three places: the
// saved session, the requests as sent, and the profile the server stored.
TEST_F(AccountSyncTest, signUpSavesTheSessionAndUploadsTheLocalProfile) {
    musicFolder({QStringLiteral("Alpha"), QStringLiteral("Beta"), QStringLiteral("Gamma")});
    const QList<Song> songs = scan();
    run(FavoritesService::instance().toggleFavorite(byTitle(songs, QStringLiteral("Alpha"))));
    run(PlaylistService::instance().loadPlaylists());
    run(PlaylistService::instance().createPlaylist(
        QStringLiteral("Road"),
        {byTitle(songs, QStringLiteral("Beta")), byTitle(songs, QStringLiteral("Gamma"))}));
    run(ProfileService::instance().setName(QStringLiteral("Asha"), false));
    run(ProfileService::instance().setAvatar(5, false));
    EXPECT_TRUE(prefs->setInt(QStringLiteral("vibe_total_seconds"), 125));
    server.clearRequests();

    // The spaces around the address must be gone both in the saved session and in the request
    // body, which are compared with the bare address below.
    const AuthResult r = auth(false, QStringLiteral("  ") + kEmail + QStringLiteral(" "));
    ASSERT_TRUE(r.success) << r.message.toStdString();
    EXPECT_EQ(r.message, tr("auth_account_created")); // the server's message is blank
    EXPECT_EQ(AuthService::savedEmail(), kEmail);
    // The account is read right after auth() returns. The profile fields checked further down are
    // present only because the upload is finished by then, not left running in the background.
    const OrderedJson account = *server.account(kEmail);
    EXPECT_EQ(prefs->getInt(QStringLiteral("saved_user_id")), account["user_id"].get<int64_t>());

    const QList<RealAccountServer::Request> sent = server.requests();
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[0].body["email"], kEmail.toStdString());
    EXPECT_EQ(sent[0].contentType, QStringLiteral("application/json; charset=utf-8"));
    EXPECT_EQ(sent[1].path, kUpdateProfile);
    // The keys are compared as a sequence, so a missing, extra or renamed field fails, and so does
    // a changed order. OrderedJson keeps the order in which the body was written.
    std::vector<std::string> keys;
    for (auto it = sent[1].body.begin(); it != sent[1].body.end(); ++it)
        keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"email", "display_name", "avatar_index", "playlists_json",
                                              "favorites_json", "vibe_total_seconds", "vibe_play_counts"}));
    EXPECT_EQ(account["display_name"], "Asha");
    EXPECT_EQ(account["avatar_index"], 5);
    EXPECT_EQ(account["vibe_total_seconds"], 125);
    // The play counts, favorites and playlists travel as JSON encoded in a string. An empty set of
    // counts is therefore the text "{}" and not an object, and the two checks below search inside
    // the encoded text.
    EXPECT_EQ(account["vibe_play_counts"], "{}");
    EXPECT_NE(account["favorites_json"].get<std::string>().find("Alpha"), std::string::npos);
    EXPECT_NE(account["playlists_json"].get<std::string>().find("Road"), std::string::npos);

    // The server keeps a salted slow hash, never the password.
    const QByteArray stored = server.storedPasswordRecord(kEmail);
    EXPECT_TRUE(stored.startsWith("$argon2id$")) << stored.toStdString();
    EXPECT_FALSE(stored.contains(kPassword.toUtf8()));
}

TEST_F(AccountSyncTest, signInOnAnotherDeviceRestoresAgainstItsOwnSongs) {
    // Device one: favorites and a playlist, uploaded at sign-up.
    musicFolder({QStringLiteral("Alpha"), QStringLiteral("Beta"), QStringLiteral("Gamma")});
    QList<Song> songs = scan();
    run(FavoritesService::instance().toggleFavorite(byTitle(songs, QStringLiteral("Alpha"))));
    run(FavoritesService::instance().toggleFavorite(byTitle(songs, QStringLiteral("Beta"))));
    run(PlaylistService::instance().loadPlaylists());
    run(PlaylistService::instance().createPlaylist(
        QStringLiteral("Road"),
        {byTitle(songs, QStringLiteral("Gamma")), byTitle(songs, QStringLiteral("Beta"))}));
    ASSERT_TRUE(auth(false).success);
    // The server's copy is changed behind the first device's back, so the values found later can
    // only have come from the sign-in answer. The fraction is deliberate: 3600.7 must arrive as
    // 3600, where rounding would give 3601.
    server.putProfile(kEmail, {{"vibe_total_seconds", 3600.7}, {"vibe_play_counts", "{\"Radio\":3}"}});

    // Device two: a fresh data folder whose music lives elsewhere, and has one song more.
    prefs = &test_util::freshState();
    // The playlist and statistics services are singletons that still hold the first device's data
    // in memory. Without these two resets the restored values could be leftovers.
    PlaylistService::instance().resetForTest();
    run(VibeDnaService::instance().reloadFromPrefs());
    // Has to come after freshState(), because the folder's path is written into the new store.
    const QString second = musicFolder(
        {QStringLiteral("Delta"), QStringLiteral("Gamma"), QStringLiteral("Beta"), QStringLiteral("Alpha")});
    const AuthResult r = auth(true);
    ASSERT_TRUE(r.success) << r.message.toStdString();
    EXPECT_EQ(r.message, tr("auth_welcome_back"));

    const QList<Song> restored = favorites();
    EXPECT_EQ(titles(restored), (QStringList{QStringLiteral("Alpha"), QStringLiteral("Beta")}));
    // The songs must point into the second folder, which shows that they were matched to this
    // device's own files and that the first device's paths were not copied over.
    for (const Song& s : restored)
        EXPECT_TRUE(s.data.startsWith(second)) << s.data.toStdString();
    const QList<Playlist>& playlists = PlaylistService::instance().playlists();
    ASSERT_EQ(playlists.size(), 1);
    EXPECT_EQ(playlists[0].name, QStringLiteral("Road"));
    // The order is the playlist's own, Gamma before Beta, as it was created on the first device.
    EXPECT_EQ(titles(playlists[0].songs), (QStringList{QStringLiteral("Gamma"), QStringLiteral("Beta")}));
    EXPECT_TRUE(playlists[0].songs[0].data.startsWith(second));
    EXPECT_EQ(prefs->getInt(QStringLiteral("vibe_total_seconds")), 3600);
    EXPECT_EQ(VibeDnaService::instance().totalSeconds(), 3600);
    EXPECT_EQ(prefs->getString(QStringLiteral("vibe_play_counts")), QStringLiteral("{\"Radio\":3}"));
    // The flag is raised while the server's copy is applied. If it stayed up, later changes would
    // no longer be sent.
    EXPECT_FALSE(AuthService::suppressCloudSync);
    // Applying the server's copy sent nothing back.
    EXPECT_TRUE(server.requestsTo(kUpdateProfile).size() == 1); // the sign-up upload only
    EXPECT_FALSE(AuthService::hasPendingProfilePatch());
}

// Two kinds of missing field are treated differently. Favorites, playlists and listening time
// count as empty when the answer lacks them, so the local ones are replaced, while a missing name
// or avatar leaves the local value alone.
TEST_F(AccountSyncTest, aSignInAnswerWithoutLibraryFieldsEmptiesThemButKeepsTheName) {
    server.createAccount(kEmail, kPassword); // made elsewhere, no profile stored yet
    musicFolder({QStringLiteral("Alpha")});
    run(FavoritesService::instance().toggleFavorite(scan().first()));
    run(PlaylistService::instance().loadPlaylists());
    run(PlaylistService::instance().createPlaylist(QStringLiteral("Mine"), scan()));
    run(ProfileService::instance().setName(QStringLiteral("Local Name"), false));
    run(ProfileService::instance().setAvatar(9, false));

    const AuthResult r = auth(true);
    ASSERT_TRUE(r.success) << r.message.toStdString();
    EXPECT_TRUE(favorites().isEmpty());
    EXPECT_TRUE(PlaylistService::instance().playlists().isEmpty());
    EXPECT_EQ(run(ProfileService::instance().getName()), QStringLiteral("Local Name"));
    EXPECT_EQ(run(ProfileService::instance().getAvatar()), 9);
    EXPECT_EQ(prefs->getInt(QStringLiteral("vibe_total_seconds")), 0);
}

TEST_F(AccountSyncTest, serverFailuresBecomeMessagesAndNoSession) {
    // The account has to exist so that the later answers are about the password or the server's
    // state. The logout then removes the session, so the check for no saved e-mail at the end can
    // only fail if one of the failed sign-ins wrote one.
    ASSERT_TRUE(auth(false).success);
    AuthService::logout();

    server.setBehaviour(RealAccountServer::Behaviour::status500);
    AuthResult r = auth(true);
    EXPECT_FALSE(r.success);
    EXPECT_EQ(r.message, Localization::instance().tr(QStringLiteral("auth_server_error"), {{"code", 500}}));
    EXPECT_TRUE(r.message.contains(QStringLiteral("500")));

    server.setBehaviour(RealAccountServer::Behaviour::normal);
    // A blank message from the server is replaced by the app's own text, while one with content is
    // shown word for word, as the next attempt checks.
    server.setFailureMessage(QStringLiteral("   "));
    r = auth(true, kEmail, QStringLiteral("wrong-password"));
    EXPECT_EQ(r.message, tr("auth_failed"));
    server.setFailureMessage(QStringLiteral("Wrong password, try again"));
    r = auth(true, kEmail, QStringLiteral("wrong-password"));
    EXPECT_FALSE(r.success);
    EXPECT_EQ(r.message, QStringLiteral("Wrong password, try again"));

    server.setBehaviour(RealAccountServer::Behaviour::notJson);
    // Earlier steps may have written to the log; clearing it makes the count of one below belong
    // to this attempt.
    DebugLog::clearRecent();
    r = auth(true);
    EXPECT_EQ(r.message, tr("auth_network_error"));
    const QStringList log = DebugLog::recent().filter(QStringLiteral("Network Error: "));
    ASSERT_EQ(log.size(), 1);
    EXPECT_FALSE(log[0].contains(QStringLiteral("Maintenance"))); // the error, not the body
    EXPECT_FALSE(AuthService::savedEmail());
}

TEST_F(AccountSyncTest, aStalledServerTimesOut) {
    server.setBehaviour(RealAccountServer::Behaviour::stall);
    const AuthResult r = auth(false);
    EXPECT_FALSE(r.success);
    EXPECT_EQ(r.message, tr("auth_network_error"));
    EXPECT_EQ(DebugLog::recent().filter(QStringLiteral("Network Error: ")).size(), 1);
    EXPECT_FALSE(AuthService::savedEmail());
}

// The id may arrive as a string. Digits are stored as an integer; words are left out, and the
// sign-in still succeeds with the e-mail saved.
TEST_F(AccountSyncTest, userIdAsTextIsParsedOrLeftOut) {
    server.setBehaviour(RealAccountServer::Behaviour::userIdText);
    ASSERT_TRUE(auth(false).success);
    EXPECT_EQ(prefs->getInt(QStringLiteral("saved_user_id")),
              (*server.account(kEmail))["user_id"].get<int64_t>());

    // The logout must remove the number saved by the first sign-up. Otherwise the last check for a
    // missing id would be looking at the old value.
    AuthService::logout();
    EXPECT_FALSE(prefs->containsKey(QStringLiteral("saved_user_id")));
    server.setBehaviour(RealAccountServer::Behaviour::userIdWords);
    ASSERT_TRUE(auth(true).success);
    EXPECT_FALSE(prefs->containsKey(QStringLiteral("saved_user_id")));
    EXPECT_EQ(AuthService::savedEmail(), kEmail);
}

// The changes come at about 0, 300 and 600 ms, inside the one-second delay, so they are merged
// into one patch.
TEST_F(AccountSyncTest, changesWithinASecondGoOutAsOnePost) {
    ASSERT_TRUE(auth(false).success);
    server.clearRequests();
    run(ProfileService::instance().setName(QStringLiteral("Asha")));
    QTest::qWait(300);
    run(ProfileService::instance().setAvatar(7));
    QTest::qWait(300);
    run(FavoritesService::instance().clearFavorites());
    ASSERT_TRUE(test_util::spinUntil([&] { return !server.requestsTo(kUpdateProfile).isEmpty(); }));
    EXPECT_FALSE(AuthService::hasPendingProfilePatch()); // nothing left to send later
    const QList<RealAccountServer::Request> posts = server.requestsTo(kUpdateProfile);
    ASSERT_EQ(posts.size(), 1);
    const OrderedJson& body = posts[0].body;
    EXPECT_EQ(body["email"], kEmail.toStdString());
    EXPECT_EQ(body["display_name"], "Asha");
    EXPECT_EQ(body["avatar_index"], 7);
    EXPECT_EQ(body["favorites_json"], "[]");
    // The e-mail and the three changed fields make four. Fields that were not touched must stay
    // out of the patch, since sending them would overwrite the server's values.
    EXPECT_EQ(body.size(), 4u);
}

TEST_F(AccountSyncTest, nothingIsSentAfterLogoutOrWhileARestoreRuns) {
    musicFolder({QStringLiteral("Alpha")});
    ASSERT_TRUE(auth(false).success);
    server.clearRequests();

    // A change waiting for its timer is dropped by the logout.
    run(ProfileService::instance().setName(QStringLiteral("Waiting")));
    EXPECT_TRUE(AuthService::hasPendingProfilePatch());
    AuthService::logout();
    EXPECT_FALSE(AuthService::hasPendingProfilePatch());
    // With no session a store change must not queue a patch, and the two direct calls must not
    // post. The list of paths at the end of the test proves the latter, as the requests were last
    // cleared before the logout.
    run(FavoritesService::instance().toggleFavorite(scan().first()));
    run(AuthService::syncDnaToCloud(10, QStringLiteral("{}")));
    run(AuthService::resetCloudProfile());
    EXPECT_FALSE(AuthService::hasPendingProfilePatch());

    // While the sign-in applies the server's copy, every store change stays local.
    bool changedDuringRestore = false;
    // The playlist service's signal is used as a way into the middle of the restore: it fires
    // while the server's playlists are applied and the suppress flag is up. The own flag is set
    // before the changes are made, so a further signal does not run them twice.
    QObject::connect(&PlaylistService::instance(), &PlaylistService::changed, &context, [&] {
        if (!AuthService::suppressCloudSync || changedDuringRestore)
            return;
        changedDuringRestore = true;
        run(ProfileService::instance().setName(QStringLiteral("During restore")));
        run(ProfileService::instance().setAvatar(3));
        run(FavoritesService::instance().clearFavorites());
        run(AuthService::syncDnaToCloud(20, QStringLiteral("{}")));
    });
    ASSERT_TRUE(auth(true).success);
    // The slot captures a local variable by reference and the context object outlives this
    // function, so the connection has to be cut here.
    QObject::disconnect(&PlaylistService::instance(), nullptr, &context, nullptr);
    // Without this check the test would pass even if the signal had not fired during the restore
    // and nothing had been tried.
    EXPECT_TRUE(changedDuringRestore);
    EXPECT_FALSE(AuthService::hasPendingProfilePatch());
    QStringList paths;
    for (const RealAccountServer::Request& req : server.requests())
        paths << req.path;
    EXPECT_EQ(paths, QStringList{QStringLiteral("/player_api/login.php")});
}

TEST_F(AccountSyncTest, resetPostsTheDefaultProfileOnlyWhenSignedIn) {
    run(AuthService::resetCloudProfile());
    EXPECT_TRUE(server.requests().isEmpty());

    ASSERT_TRUE(auth(false).success);
    server.clearRequests();
    AuthService::suppressCloudSync = true; // a reset of local data is under way: the reset post still goes
    run(AuthService::resetCloudProfile());
    AuthService::suppressCloudSync = false;
    ASSERT_EQ(server.requests().size(), 1);
    // The dumps are compared as text, so the order of the fields counts as well as their values.
    EXPECT_EQ(server.requests()[0].body.dump(), OrderedJson({{"email", kEmail.toStdString()},
                                                             {"display_name", "Tembro User"},
                                                             {"avatar_index", 0},
                                                             {"playlists_json", "[]"},
                                                             {"favorites_json", "[]"},
                                                             {"vibe_total_seconds", 0},
                                                             {"vibe_play_counts", "{}"}})
                                                    .dump());
}

TEST_F(AccountSyncTest, onlyHttpsOrLoopbackAddressesAreUsed) {
    const std::pair<const char*, bool> cases[] = {
        {"https://accounts.example.com", true},
        {"http://127.0.0.1:8080", true},
        {"http://127.10.0.3", true},
        {"http://[::1]:8080", true},
        {"http://accounts.example.com", false},
        {"http://localhost:8080", false},
        {"http://10.0.0.1", false},
        {"ftp://example.com", false},
        {"   ", false}, // blank: no address at all
    };
    for (const auto& [base, allowed] : cases) {
        SCOPED_TRACE(base);
        AppSettings::instance().setOverride(QStringLiteral("account_base_url"), QString::fromUtf8(base));
        bool threw = false;
        try {
            const QUrl url = AuthService::endpoint(QStringLiteral("/player_api/login.php"));
            // The end of the path is compared because the base address may have a path of its own
            // that comes before it, as "/old" does in the redirect test.
            EXPECT_TRUE(url.path().endsWith(QStringLiteral("/player_api/login.php")));
        } catch (const std::exception&) {
            threw = true;
        }
        EXPECT_EQ(threw, !allowed);
    }
    // The same rule seen through a sign-in: the exception from endpoint() must turn into a message
    // for the user and one log line, with no request sent.
    AppSettings::instance().setOverride(QStringLiteral("account_base_url"),
                                        QStringLiteral("http://example.com"));
    DebugLog::clearRecent();
    const AuthResult r = auth(true);
    EXPECT_EQ(r.message, tr("auth_address_refused"));
    EXPECT_EQ(DebugLog::recent()
                  .filter(QStringLiteral("Account server address refused: http://example.com"))
                  .size(),
              1);
    EXPECT_TRUE(server.requests().isEmpty());
}

// A sign-in that got no answer says why when the reason is one the user can act on.
TEST_F(AccountSyncTest, failuresWithoutAnAnswerSayWhichTheyAre) {
    TlsLoopbackServer untrusted;
    // Starting and stopping a server yields a port that was free a moment ago and has no listener,
    // so the connection is refused at once and no time-out is needed.
    LoopbackServer closed;
    closed.start();
    const QString refused = closed.baseUrl();
    closed.stop(); // nothing listens there any more
    const std::pair<QString, const char*> cases[] = {
        {untrusted.baseUrl(), "auth_certificate_untrusted"},
        {QStringLiteral("http://192.0.2.1"), "auth_address_refused"},
        {refused, "auth_network_error"},
    };
    for (const auto& [base, key] : cases) {
        SCOPED_TRACE(base.toStdString());
        AppSettings::instance().setOverride(QStringLiteral("account_base_url"), base);
        DebugLog::clearRecent();
        const AuthResult r = auth(true);
        EXPECT_FALSE(r.success);
        EXPECT_EQ(r.message, tr(key));
        EXPECT_EQ(DebugLog::recent().filter(QStringLiteral("Network Error: ")).size(), 1);
    }
    EXPECT_GE(untrusted.connections(), 1); // the handshake was tried and refused, not skipped
    EXPECT_FALSE(AuthService::savedEmail());
}

// Redirects are followed within the account server's own origin only: the e-mail and password never
// travel to another host, even one that would pass the address rule itself.
TEST_F(AccountSyncTest, redirectsToAnotherOriginAreRefused) {
    // The handlers run on the servers' own threads while the test reads the counts, hence the
    // atomics. Each counter is declared before the server that uses it, so it is destroyed after
    // that server; for the same reason "elsewhere" stands before "redirecting", whose handler asks
    // for its address.
    std::atomic<int> elsewhereRequests{0};
    LoopbackServer elsewhere;
    // This server would accept any sign-in with a success answer, so a redirect wrongly followed
    // shows up as a successful login as well as in the count.
    elsewhere.http().Post(R"(.*)", [&](const httplib::Request&, httplib::Response& res) {
        ++elsewhereRequests;
        res.set_content(R"({"status":"success","user_id":9})", "application/json");
    });
    elsewhere.start();
    std::atomic<int> signUps{0};
    LoopbackServer redirecting;
    // An old address moved within the same server, and everything else sent to another origin.
    redirecting.http().Post(R"(/old(/player_api/.*))",
                            [](const httplib::Request& req, httplib::Response& res) {
                                // The group keeps the part after "/old", so
                                // "/old/player_api/signup.php" moves to "/player_api/signup.php".
                                // Status 307 makes the client repeat the same method and body;
                                // other redirect codes may turn a POST into a GET.
                                res.set_redirect(req.matches[1].str(), 307);
                            });
    redirecting.http().Post(
        "/player_api/signup.php", [&](const httplib::Request& req, httplib::Response& res) {
            // Counts the sign-up only if the e-mail is still in the body, which shows that the
            // body survived the redirect.
            if (OrderedJson::parse(req.body, nullptr, false).value("email", "") == kEmail.toStdString())
                ++signUps;
            res.set_content(R"({"status":"success","user_id":7})", "application/json");
        });
    redirecting.http().Post(R"(/player_api/(login|update_profile|update_dna)\.php)",
                            [&](const httplib::Request& req, httplib::Response& res) {
                                res.set_redirect(elsewhere.baseUrl().toStdString() + req.path, 307);
                            });
    redirecting.start();

    // With this base the sign-up takes one hop and stays on the same origin. The upload takes two:
    // from "/old" to the same server, which is allowed, then to the other origin, which is
    // refused. The sign-up still counts as successful, because a failed upload is just logged.
    AppSettings::instance().setOverride(QStringLiteral("account_base_url"), redirecting.baseUrl() + "/old");
    const AuthResult up = auth(false);
    EXPECT_TRUE(up.success) << up.message.toStdString();
    EXPECT_EQ(signUps.load(), 1); // the same-origin redirect was followed with its body
    // The upload after the sign-up was sent on to the other origin, and refused.
    EXPECT_EQ(DebugLog::recent().filter(QStringLiteral("syncProfileToCloud failed: redirect to ")).size(), 1);

    AuthService::logout();
    // Without "/old" the login is redirected to the other origin on its first hop, so the refusal
    // now hits the sign-in itself and reaches the user as a message.
    AppSettings::instance().setOverride(QStringLiteral("account_base_url"), redirecting.baseUrl());
    DebugLog::clearRecent();
    const AuthResult in = auth(true);
    EXPECT_FALSE(in.success);
    EXPECT_EQ(in.message, tr("auth_address_refused"));
    const QStringList log = DebugLog::recent().filter(QStringLiteral("Network Error: redirect to "));
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log[0].contains(elsewhere.baseUrl())) << log[0].toStdString();
    EXPECT_EQ(elsewhereRequests.load(), 0);
}

// Background posts that hang on a stalled server end after their long time-out, with their log lines.
TEST_F(AccountSyncTest, backgroundPostsToAHungServerTimeOut) {
    ASSERT_TRUE(auth(false).success);
    // Set after the sign-up, whose own profile upload needs a server that answers.
    server.setBehaviour(RealAccountServer::Behaviour::stallSync);
    AuthService::syncTimeoutMs = 300;
    DebugLog::clearRecent();
    AuthService::ProfilePatch patch;
    patch.displayName = QStringLiteral("Hung");
    // An immediate patch skips the one-second delay, so the call below covers the post itself and
    // its time-out.
    patch.immediate = true;
    run(AuthService::syncProfileToCloud(std::move(patch)));
    run(AuthService::resetCloudProfile());
    run(AuthService::syncDnaToCloud(5, QStringLiteral("{}")));
    const QStringList log = DebugLog::recent().filter(QStringLiteral("no complete answer within 300 ms"));
    // Three posts are made but two lines are expected: the profile patch and the reset each report
    // the time-out under their own name, and the statistics post adds no line with this text.
    ASSERT_EQ(log.size(), 2) << DebugLog::recent().join(u'\n').toStdString();
    EXPECT_TRUE(log[0].startsWith(QStringLiteral("syncProfileToCloud failed: ")));
    EXPECT_TRUE(log[1].startsWith(QStringLiteral("resetCloudProfile failed: ")));
}

// While a statistics post hangs, later totals wait behind it in one slot: the newest replaces older
// ones, and it goes out once the first post is answered.
TEST_F(AccountSyncTest, statisticsWaitingBehindAHungPostCollapseToTheNewest) {
    ASSERT_TRUE(auth(false).success);
    server.clearRequests();
    server.setBehaviour(RealAccountServer::Behaviour::stallSync);
    // A QCoro task starts running when it is called, so this post is on its way before the loop
    // below adds its totals. The task is kept so that its end can be awaited later.
    QCoro::Task<> first = AuthService::syncDnaToCloud(10, QStringLiteral("{}"));
    for (const int seconds : {20, 30, 40})
        fireAndForget(AuthService::syncDnaToCloud(seconds, QStringLiteral("{}")), QStringLiteral("test: "));
    // The first post must have reached the server while it still stalls. If the behaviour changed
    // sooner, that post would be answered at once and nothing would have to wait.
    ASSERT_TRUE(test_util::spinUntil([&] { return !server.requestsTo(kUpdateDna).isEmpty(); }));
    // Normal behaviour comes back before the held post is released; in the other order the
    // follow-up post could be stalled as well.
    server.setBehaviour(RealAccountServer::Behaviour::normal);
    server.releaseStalled();
    run(std::move(first)); // ends once nothing waits any more
    const QList<RealAccountServer::Request> posts = server.requestsTo(kUpdateDna);
    // Of the four totals two are sent: 10, which was already under way, and 40. The totals 20 and
    // 30 were each replaced in the slot before it was their turn.
    ASSERT_EQ(posts.size(), 2);
    EXPECT_EQ(posts[0].body["vibe_total_seconds"], 10);
    EXPECT_EQ(posts[1].body["vibe_total_seconds"], 40);
    EXPECT_EQ((*server.account(kEmail))["vibe_total_seconds"], 40);
}

// A server that hung on the background posts and then recovered answers the next sign-in: the posts
// it still holds fill the connections they travel on, and the sign-in does not queue behind them.
TEST_F(AccountSyncTest, aServerThatHungAndRecoveredTakesTheNextSignIn) {
    ASSERT_TRUE(auth(false).success);
    server.clearRequests();
    server.setBehaviour(RealAccountServer::Behaviour::stallSync);
    for (int i = 0; i < 5; ++i)
        fireAndForget(AuthService::resetCloudProfile(), QStringLiteral("test: "));
    // The first total is posted and the other two share the waiting slot, so this loop adds one
    // hanging post to the five resets, which makes the six awaited below.
    for (const int seconds : {10, 20, 30})
        fireAndForget(AuthService::syncDnaToCloud(seconds, QStringLiteral("{}")), QStringLiteral("test: "));
    // Six hang: as many as one manager opens to a host.
    ASSERT_TRUE(test_util::spinUntil([&] { return server.requests().size() >= 6; }));

    // The held posts are deliberately not released, so they still occupy their connections when
    // the sign-in starts.
    server.setBehaviour(RealAccountServer::Behaviour::normal);
    AuthService::logout();
    DebugLog::clearRecent();
    const AuthResult r = auth(true);
    EXPECT_TRUE(r.success) << r.message.toStdString();
    EXPECT_EQ(server.requestsTo(QStringLiteral("/player_api/login.php")).size(), 1);
    EXPECT_TRUE(DebugLog::recent().filter(QStringLiteral("Network Error: ")).isEmpty());
}

TEST_F(AccountSyncTest, theSignInTokenTravelsWithEveryUpdateAndGoesAtLogout) {
    ASSERT_TRUE(auth(false).success);
    const std::optional<QString> token = prefs->getString(QStringLiteral("saved_user_token"));
    ASSERT_TRUE(token && token->size() == 64) << token.value_or(QString()).toStdString();
    const QList<RealAccountServer::Request> upload = server.requestsTo(kUpdateProfile);
    ASSERT_EQ(upload.size(), 1);
    EXPECT_EQ(upload[0].authorization, QStringLiteral("Bearer ") + *token);
    EXPECT_EQ(upload[0].answerStatus, 200); // the server took the sign-up upload
    // No token exists yet at sign-up, so that request must carry no authorization header; the
    // upload that follows it is the first to have one.
    EXPECT_TRUE(server.requestsTo(QStringLiteral("/player_api/signup.php"))[0].authorization.isEmpty());

    run(AuthService::syncDnaToCloud(77, QStringLiteral("{\"Radio\":1}")));
    ASSERT_EQ(server.requestsTo(kUpdateDna).size(), 1);
    EXPECT_EQ(server.requestsTo(kUpdateDna)[0].answerStatus, 200);
    EXPECT_EQ((*server.account(kEmail))["vibe_total_seconds"], 77);
    // The token grants access to the profile, so neither the app's log nor the server's may
    // contain it.
    EXPECT_FALSE(DebugLog::recent().join(u'\n').contains(*token));
    EXPECT_FALSE(QString::fromUtf8(server.serverLog()).contains(*token));

    // Logged out, the token is gone; a new sign-in brings a new one.
    AuthService::logout();
    EXPECT_FALSE(prefs->containsKey(QStringLiteral("saved_user_token")));
    ASSERT_TRUE(auth(true).success);
    const std::optional<QString> second = prefs->getString(QStringLiteral("saved_user_token"));
    ASSERT_TRUE(second);
    EXPECT_NE(*second, *token);

    // Another server's updates without the token are refused, so nobody else can overwrite the profile.
    httplib::Client other("127.0.0.1", QUrl(server.baseUrl()).port());
    const auto forged =
        other.Post("/player_api/update_profile.php",
                   R"({"email":"asha@example.com","display_name":"Intruder"})", "application/json");
    ASSERT_TRUE(forged);
    EXPECT_EQ(forged->status, 401);
    EXPECT_FALSE(server.account(kEmail)->contains("display_name") &&
                 (*server.account(kEmail))["display_name"] == "Intruder");
}

TEST_F(AccountSyncTest, aServerThatSendsNoTokenStillSignsInAndTheUpdatesGoWithoutTheHeader) {
    // The first sign-up does get a token, which shows that its absence after the second sign-in
    // comes from the server's answer and the logout, not from tokens being missing altogether.
    ASSERT_TRUE(auth(false).success);
    ASSERT_TRUE(prefs->containsKey(QStringLiteral("saved_user_token")));
    AuthService::logout();
    server.setBehaviour(RealAccountServer::Behaviour::noToken);
    server.clearRequests();
    const AuthResult r = auth(true);
    EXPECT_TRUE(r.success) << r.message.toStdString();
    EXPECT_EQ(AuthService::savedEmail(), kEmail);
    EXPECT_FALSE(prefs->containsKey(QStringLiteral("saved_user_token")));
    run(AuthService::syncDnaToCloud(5, QStringLiteral("{}")));
    ASSERT_EQ(server.requestsTo(kUpdateDna).size(), 1);
    EXPECT_TRUE(server.requestsTo(kUpdateDna)[0].authorization.isEmpty());
}

TEST_F(AccountSyncTest, twoHomesKeepOneProfileThroughTheServer) {
    // Home one signs up, then lives with the app: a new favorite, a new name, listening statistics.
    musicFolder({QStringLiteral("Alpha"), QStringLiteral("Beta")});
    QList<Song> songs = scan();
    run(FavoritesService::instance().toggleFavorite(byTitle(songs, QStringLiteral("Alpha"))));
    ASSERT_TRUE(auth(false).success);
    run(FavoritesService::instance().toggleFavorite(byTitle(songs, QStringLiteral("Beta"))));
    run(ProfileService::instance().setName(QStringLiteral("Asha at home")));
    run(ProfileService::instance().setAvatar(11));
    run(AuthService::syncDnaToCloud(600, QStringLiteral("{\"Podcast\":2}")));
    // The debounced patch goes out a second later and the server takes it (it carries the token).
    ASSERT_TRUE(test_util::spinUntil([&] {
        const auto posts = server.requestsTo(kUpdateProfile);
        return posts.size() >= 2 && posts.last().answerStatus != 0;
    }));
    for (const RealAccountServer::Request& post : server.requests())
        EXPECT_EQ(post.answerStatus, 200) << post.path.toStdString();
    // The wait above has to come first, because a logout drops a patch that is still waiting for
    // its timer.
    AuthService::logout();

    // Home two: its own data folder and its own copies of the songs.
    prefs = &test_util::freshState();
    PlaylistService::instance().resetForTest();
    run(VibeDnaService::instance().reloadFromPrefs());
    const QString second = musicFolder({QStringLiteral("Beta"), QStringLiteral("Alpha")});
    ASSERT_TRUE(auth(true).success);
    EXPECT_EQ(run(ProfileService::instance().getName()), QStringLiteral("Asha at home"));
    EXPECT_EQ(run(ProfileService::instance().getAvatar()), 11);
    const QList<Song> restored = favorites();
    EXPECT_EQ(titles(restored), (QStringList{QStringLiteral("Alpha"), QStringLiteral("Beta")}));
    for (const Song& s : restored)
        EXPECT_TRUE(s.data.startsWith(second)) << s.data.toStdString();
    EXPECT_EQ(VibeDnaService::instance().totalSeconds(), 600);
    EXPECT_EQ(prefs->getString(QStringLiteral("vibe_play_counts")), QStringLiteral("{\"Podcast\":2}"));
}

TEST_F(AccountSyncTest, repeatedWrongPasswordsAreToldToWait) {
    server.createAccount(kEmail, kPassword);
    // Six failures are enough for the server to start refusing attempts. The one after them has
    // the right password and is still turned away.
    for (int i = 0; i < 6; ++i)
        EXPECT_FALSE(auth(true, kEmail, QStringLiteral("wrong-password")).success);
    // The right password now waits too, and the user reads for how long, in their own language.
    Localization::instance().setLocale(QStringLiteral("ur"));
    const AuthResult r = auth(true);
    // The expected text is built while Urdu is still set, using the plural form for one second.
    // The literal check below makes sure that it really is the Urdu wording with the number in it,
    // and not a key or a fallback.
    const QString expected = Localization::instance().plural(QStringLiteral("auth_wait_seconds"), 1);
    Localization::instance().setLocale(QStringLiteral("en"));
    EXPECT_FALSE(r.success);
    EXPECT_EQ(r.message, expected);
    EXPECT_TRUE(r.message.contains(QStringLiteral("سیکنڈ")) && r.message.contains(u'1'))
        << r.message.toStdString();
    EXPECT_FALSE(AuthService::savedEmail());
}
