// SPDX-License-Identifier: GPL-3.0-or-later
// The protocol as the player uses it, against SQLite and against PostgreSQL.
#include "server_fixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using nlohmann::json;

namespace {

// Drives a real server over HTTP and checks status codes, JSON answers and what is stored
// afterwards. The parameterised tests run once per database back end on a database of their own;
// the fixture picks its location and starts the server on first use. Time limits are tested by
// replacing the clock in Accounts instead of sleeping. A last test, outside the fixture, covers
// TLS.
const std::string kLogin = "/player_api/login.php";
const std::string kSignup = "/player_api/signup.php";
const std::string kProfile = "/player_api/update_profile.php";
const std::string kDna = "/player_api/update_dna.php";
constexpr int64_t kDay = 86400 * 1000; // the clock counts milliseconds

enum class Backend { sqlite, postgresql };

class AccountServerTest : public ::testing::TestWithParam<Backend> {
protected:
    // Without a PostgreSQL cluster the case is skipped, and a skip in SetUp also keeps the test
    // body from running.
    void SetUp() override {
        if (GetParam() == Backend::postgresql) {
            std::string whyNot;
            PgCluster* cluster = PgCluster::shared(&whyNot);
            if (!cluster)
                GTEST_SKIP() << "PostgreSQL cases skipped: " << whyNot;
            location = cluster->freshDatabase();
        } else {
            location = (dir.path() / "accounts.db").string();
        }
    }
    // Only the first call builds the server, and config counts only then. A test with its own
    // limits must call this before signUp(), which would otherwise start the server with the
    // defaults.
    TestServer& server(Config config = {}) {
        if (!_server)
            _server = std::make_unique<TestServer>(location, config);
        return *_server;
    }
    /// Signs up @p email and gives the token of the answer.
    std::string signUp(const std::string& email, const std::string& password = "secret-1") {
        const auto answer = server().post(kSignup, {{"email", email}, {"password", password}});
        EXPECT_EQ(answer.status, 200);
        EXPECT_EQ(answer.body.value("status", ""), "success") << answer.raw;
        return answer.body.value("token", "");
    }

    // Declared before _server, so the server with its open database is destroyed first and the
    // directory after it.
    TempDir dir;
    std::string location;

private:
    std::unique_ptr<TestServer> _server;
};

TEST_P(AccountServerTest, signUpSyncAndSignInGiveTheProfileBackWithTheClientsTypes) {
    // The address is signed up in mixed case and used below in two other spellings, which must all
    // reach the same account.
    const auto made = server().post(kSignup, {{"email", "Asha@Example.com"}, {"password", "four"}});
    ASSERT_EQ(made.status, 200);
    EXPECT_EQ(made.body["status"], "success");
    ASSERT_TRUE(made.body["user_id"].is_number_integer());
    ASSERT_TRUE(made.body["token"].is_string());
    EXPECT_EQ(made.body["token"].get<std::string>().size(), 64u); // 256 bits in hex

    // Nothing stored yet: the answer leaves the fields out, so the player keeps its own name.
    auto in = server().post(kLogin, {{"email", "asha@example.com"}, {"password", "four"}});
    ASSERT_EQ(in.body["status"], "success") << in.raw;
    EXPECT_EQ(in.body["user_id"], made.body["user_id"]);
    EXPECT_FALSE(in.body.contains("display_name"));
    // Each sign-in hands out a new token; the one from the sign-up keeps working and is used for
    // the updates below.
    EXPECT_NE(in.body["token"], made.body["token"]);

    const std::string token = made.body["token"];
    // The playlists, favourites and play counts are texts that contain JSON, not nested JSON, and
    // must come back in that same form.
    const json profile = {
        {"email", "Asha@Example.com"}, {"display_name", "Asha ✓"},
        {"avatar_index", 15},          {"playlists_json", R"([{"id":1,"name":"Road","songs":[]}])"},
        {"favorites_json", "[]"},      {"vibe_total_seconds", 125},
        {"vibe_play_counts", "{}"}};
    auto updated = server().post(kProfile, profile, token);
    EXPECT_EQ(updated.status, 200);
    EXPECT_EQ(updated.body["status"], "success");
    // This endpoint changes the two vibe values only: the total goes from 125 to 130, while the
    // display_name sent along must leave "Asha ✓" in place.
    EXPECT_EQ(server()
                  .post(kDna,
                        {{"email", "asha@example.com"},
                         {"vibe_total_seconds", 130},
                         {"vibe_play_counts", R"({"Radio":3})"},
                         {"display_name", "ignored"}},
                        token)
                  .body["status"],
              "success");

    in = server().post(kLogin, {{"email", "ASHA@example.com"}, {"password", "four"}});
    ASSERT_EQ(in.body["status"], "success");
    EXPECT_EQ(in.body["display_name"], "Asha ✓");
    EXPECT_TRUE(in.body["avatar_index"].is_number_integer());
    EXPECT_EQ(in.body["avatar_index"], 15);
    EXPECT_EQ(in.body["playlists_json"], profile["playlists_json"]);
    EXPECT_EQ(in.body["favorites_json"], "[]");
    EXPECT_EQ(in.body["vibe_total_seconds"], 130);
    EXPECT_EQ(in.body["vibe_play_counts"], R"({"Radio":3})");
}

TEST_P(AccountServerTest, passwordsAreArgon2idRecordsAndWrongOrUnknownGetOneAnswer) {
    signUp("a@x.io", "a long secret phrase");
    std::string record;
    server().database().transaction(false, [&](db::Transaction& tx) {
        // The first cell of the first row is enough because this test has signed up a single
        // account.
        record = db::asText(tx.query("SELECT password_hash FROM users")[0][0]);
    });
    // rfind with position 0 tests for a prefix. The record must name its algorithm and, by the
    // next check, hold no piece of the password.
    EXPECT_EQ(record.rfind("$argon2id$", 0), 0u) << record;
    EXPECT_EQ(record.find("secret"), std::string::npos);

    const auto wrong = server().post(kLogin, {{"email", "a@x.io"}, {"password", "a long secret phrasE"}});
    const auto unknown = server().post(kLogin, {{"email", "nobody@x.io"}, {"password", "whatever"}});
    EXPECT_EQ(wrong.status, 200);
    EXPECT_EQ(wrong.body["status"], "error");
    // Compares the complete bodies, since any difference would tell a stranger which addresses
    // have an account.
    EXPECT_EQ(wrong.raw, unknown.raw);

    // A second sign-up of the same address (any case) is refused and leaves the password alone.
    const auto again = server().post(kSignup, {{"email", "A@X.IO"}, {"password", "other"}});
    EXPECT_EQ(again.body["status"], "error");
    EXPECT_EQ(
        server().post(kLogin, {{"email", "a@x.io"}, {"password", "a long secret phrase"}}).body["status"],
        "success");
}

TEST_P(AccountServerTest, updatesNeedALiveTokenOfThatAccountAndUseRenewsIt) {
    const std::string asha = signUp("asha@x.io");
    const std::string ravi = signUp("ravi@x.io");
    const json change = {{"email", "asha@x.io"}, {"display_name", "Changed"}};
    // Four ways to fail: no token, a live token of another account, a made-up one of the right
    // length, and the real one with a character too many. All of them must give 401, so the token
    // has to match both exactly and for the e-mail in the body.
    for (const std::string& token : {std::string(), ravi, std::string(64, '0'), asha + "x"}) {
        const auto refused = server().post(kProfile, change, token);
        EXPECT_EQ(refused.status, 401) << token;
        EXPECT_EQ(refused.body["status"], "error");
        EXPECT_FALSE(refused.body.value("message", "").empty());
    }
    EXPECT_EQ(server().post(kDna, {{"email", "asha@x.io"}, {"vibe_total_seconds", 9}}).status, 401);
    // The scheme name is case-insensitive; the header is the only place the token is read from.
    httplib::Client client = server().client();
    // Built by hand to send the scheme in lower case.
    const auto lower =
        client.Post(kProfile.c_str(), {{"Authorization", "bearer " + asha}},
                    json{{"email", "asha@x.io"}, {"avatar_index", 2}}.dump(), "application/json");
    ASSERT_TRUE(lower);
    EXPECT_EQ(lower->status, 200);

    // Thirty days of life, counted again from each use.
    const int64_t start = server().accounts().now();
    // Day 29 is inside the first thirty days, and this use starts the count again.
    server().accounts().now = [start] { return start + 29 * kDay; };
    EXPECT_EQ(server().post(kProfile, {{"email", "asha@x.io"}, {"avatar_index", 3}}, asha).status, 200);
    // Day 58 is only 29 days after asha's last use, so her token still works, whereas ravi's has
    // been idle for all 58 and is refused.
    server().accounts().now = [start] { return start + 58 * kDay; };
    EXPECT_EQ(server().post(kProfile, {{"email", "asha@x.io"}, {"avatar_index", 4}}, asha).status, 200);
    EXPECT_EQ(server().post(kProfile, {{"email", "ravi@x.io"}, {"avatar_index", 4}}, ravi).status, 401);
    // 31 days after the use on day 58, one more than the token lives.
    server().accounts().now = [start] { return start + 89 * kDay; };
    EXPECT_EQ(server().post(kProfile, {{"email", "asha@x.io"}, {"avatar_index", 5}}, asha).status, 401);

    server().accounts().now = [start] { return start; };
    const auto in = server().post(kLogin, {{"email", "asha@x.io"}, {"password", "secret-1"}});
    // 4 was the last accepted update, from day 58; the 5 of day 89 was refused. The missing
    // display_name shows that none of the four refused changes was stored either.
    EXPECT_EQ(in.body["avatar_index"], 4);
    EXPECT_FALSE(in.body.contains("display_name"));
}

TEST_P(AccountServerTest, repeatedFailedSignInsWaitLongerAndSayHowLong) {
    signUp("asha@x.io", "right-password");
    int64_t clock = server().accounts().now();
    // Captured by reference, so each later change to clock moves the server's time.
    server().accounts().now = [&clock] { return clock; };
    const json wrong = {{"email", "asha@x.io"}, {"password", "wrong-password"}};
    const json right = {{"email", "asha@x.io"}, {"password", "right-password"}};
    // Five failures are free. The sixth, below, still gets the ordinary message but starts the
    // wait.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(server().post(kLogin, wrong).body["message"], "Wrong e-mail or password") << i;
    EXPECT_EQ(server().post(kLogin, wrong).body["message"], "Wrong e-mail or password");
    // Six failures: one second to wait, and even the right password waits.
    auto blocked = server().post(kLogin, right);
    EXPECT_EQ(blocked.body["status"], "error");
    EXPECT_NE(blocked.body["message"].get<std::string>().find("wait 1 second"), std::string::npos)
        << blocked.raw;
    // The header must agree with the number in the message.
    EXPECT_EQ(blocked.retryAfter, "1");
    clock += 300; // part of a second left still reads as one
    EXPECT_EQ(server().post(kLogin, right).body["retry_after"], 1);
    // 300 and 700 make the full second, so the next wrong password is checked again. It is the
    // seventh failure, and the wait grows from 1 second to 2.
    clock += 700;
    server().post(kLogin, wrong);
    blocked = server().post(kLogin, right);
    EXPECT_EQ(blocked.body["retry_after"], 2);
    clock += 2000;
    EXPECT_EQ(server().post(kLogin, right).body["status"], "success");
    // A success clears the e-mail's count.
    EXPECT_EQ(server().post(kLogin, wrong).body["message"], "Wrong e-mail or password");
    // The clock has not moved since the failure just before, so this passes only because the
    // earlier success put the count back: with the seven old failures still there, it would have
    // to wait.
    EXPECT_EQ(server().post(kLogin, right).body["status"], "success");
}

TEST_P(AccountServerTest, oneAddressTryingManyEmailsIsSlowedToo) {
    Config config;
    config.freeAttemptsPerAddress = 3;
    // Comes before signUp() so that the limit of 3 is the one the server starts with.
    server(config);
    signUp("asha@x.io", "right-password");
    int64_t clock = server().accounts().now();
    server().accounts().now = [&clock] { return clock; };
    for (int i = 0; i < 4; ++i) // three free failures, the fourth starts the wait
        server().post(kLogin, {{"email", "guess" + std::to_string(i) + "@x.io"}, {"password", "pw-guess"}});
    // Each guessed address has failed only once and this one not at all, so the refusal can only
    // come from the count kept for the client's address. It holds even for the right password.
    const auto blocked = server().post(kLogin, {{"email", "asha@x.io"}, {"password", "right-password"}});
    EXPECT_EQ(blocked.body["status"], "error");
    EXPECT_EQ(blocked.body["retry_after"], 1);
    clock += 1000;
    EXPECT_EQ(server().post(kLogin, {{"email", "asha@x.io"}, {"password", "right-password"}}).body["status"],
              "success");
}

TEST_P(AccountServerTest, malformedRequestsGetJsonErrorsAndChangeNothing) {
    Config config;
    // Two separate limits: 200 bytes for one JSON text inside a request and 1024 for the whole
    // body. The cases below pass each of them on its own.
    config.maxJsonTextBytes = 200;
    config.maxBodyBytes = 1024;
    server(config);
    const std::string token = signUp("asha@x.io");
    // Stores known values, which are read again at the end to show that no refused request changed
    // them.
    ASSERT_EQ(
        server()
            .post(kProfile, {{"email", "asha@x.io"}, {"display_name", "Kept"}, {"avatar_index", 7}}, token)
            .status,
        200);
    struct Case {
        std::string path;
        std::string body;
        int status;
    };
    // Wrapped as a JSON array it makes a text of 304 bytes: over the limit of 200, though the
    // request stays under 1024, so the 413 comes from the limit on the text.
    const std::string big(300, 'a');
    // Unreadable requests, wrong types and values out of range give 400, and too much data gives
    // 413. A sign-up refused for its e-mail or password is a normal answer, 200 with status
    // "error". Avatars run from 0 to 15: both neighbours, -1 and 16, are tried here, and 15 is
    // accepted in the first test.
    const std::vector<Case> cases = {
        {kLogin, "not json", 400},
        {kLogin, "[1,2]", 400},
        {kLogin, R"({"email":5,"password":"x"})", 400},
        {kLogin, R"({"email":"asha@x.io"})", 400},
        {kSignup, R"({"email":"no-at-sign","password":"abcd"})", 200},
        {kSignup, R"({"email":"b@x.io","password":"abc"})", 200},
        {kProfile, R"({"display_name":"x"})", 400},
        {kProfile, "{\"email\":\"asha@x.io\",\"display_name\":\"\xff\xfe\"}", 400},
        {kProfile, R"({"email":"asha@x.io","avatar_index":16})", 400},
        {kProfile, R"({"email":"asha@x.io","avatar_index":-1})", 400},
        {kProfile, R"({"email":"asha@x.io","avatar_index":"3"})", 400},
        {kProfile, R"({"email":"asha@x.io","avatar_index":3.5})", 400},
        {kProfile, R"({"email":"asha@x.io","display_name":7})", 400},
        {kProfile, R"({"email":"asha@x.io","display_name":")" + std::string(500, 'n') + "\"}", 400},
        {kProfile, R"({"email":"asha@x.io","playlists_json":"[not json"})", 400},
        {kProfile, R"({"email":"asha@x.io","playlists_json":"{}"})", 400},
        {kProfile, R"({"email":"asha@x.io","favorites_json":["a"]})", 400},
        {kProfile, R"({"email":"asha@x.io","favorites_json":"[\")" + big + R"(\"]"})", 413},
        {kDna, R"({"email":"asha@x.io","vibe_play_counts":"[]"})", 400},
        {kDna, R"({"email":"asha@x.io","vibe_total_seconds":-5})", 400},
        {kDna, R"({"email":"asha@x.io","vibe_total_seconds":"5"})", 400},
        {kDna, std::string(2000, '{'), 413},
        {"/player_api/other.php", "{}", 404},
    };
    for (const Case& c : cases) {
        // The valid token goes along each time, so an update fails for its content and not with
        // 401.
        const auto answer = server().postRaw(c.path, c.body, token);
        EXPECT_EQ(answer.status, c.status) << c.path << " " << c.body.substr(0, 80);
        // Asserted first because the lines below index into the object.
        ASSERT_TRUE(answer.body.is_object()) << answer.raw;
        EXPECT_EQ(answer.body["status"], "error") << c.body.substr(0, 80);
        EXPECT_TRUE(answer.body["message"].is_string());
    }
    httplib::Client client = server().client();
    const auto get = client.Get(kLogin.c_str());
    ASSERT_TRUE(get);
    // The path exists for POST only. Which error code httplib picks is left open; what matters is
    // that the error arrives as JSON.
    EXPECT_GE(get->status, 400);
    EXPECT_EQ(json::parse(get->body)["status"], "error");

    const auto in = server().post(kLogin, {{"email", "asha@x.io"}, {"password", "secret-1"}});
    EXPECT_EQ(in.body["display_name"], "Kept");
    EXPECT_EQ(in.body["avatar_index"], 7);
    const auto health = client.Get("/health");
    ASSERT_TRUE(health);
    EXPECT_EQ(health->status, 200);
    EXPECT_EQ(json::parse(health->body)["status"], "ok");
}

TEST_P(AccountServerTest, twoServersOnOneDatabaseShareTokensAndCounters) {
    // Starts the first server, so the database is already set up when the second one opens it.
    server();
    TestServer other(location);
    const std::string token = signUp("asha@x.io", "right-password");
    // The token came from the first server, so the second must find it in the database.
    EXPECT_EQ(other.post(kProfile, {{"email", "asha@x.io"}, {"display_name", "From two"}}, token).status,
              200);
    int64_t clock = server().accounts().now();
    // Both servers read one clock variable, so their waits can be compared exactly.
    server().accounts().now = [&clock] { return clock; };
    other.accounts().now = [&clock] { return clock; };
    // Three rounds on two servers make six failures, the number that starts a wait. Each server
    // alone has seen only three, so the wait proves that they count together.
    for (int i = 0; i < 3; ++i) {
        server().post(kLogin, {{"email", "asha@x.io"}, {"password", "wrong"}});
        other.post(kLogin, {{"email", "asha@x.io"}, {"password", "wrong"}});
    }
    EXPECT_EQ(
        server().post(kLogin, {{"email", "asha@x.io"}, {"password", "right-password"}}).body["retry_after"],
        1);
    EXPECT_EQ(
        other.post(kLogin, {{"email", "asha@x.io"}, {"password", "right-password"}}).body["retry_after"], 1);
}

TEST_P(AccountServerTest, concurrentUpdatesFromManyClientsAllLand) {
    std::vector<std::string> tokens;
    for (int i = 0; i < 4; ++i)
        tokens.push_back(signUp("user" + std::to_string(i) + "@x.io"));
    std::atomic<int> failures = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 16; ++t) {
        // t is captured by value because the loop goes on changing it while the thread runs.
        threads.emplace_back([&, t] {
            // Each thread has a client of its own. Calling server() from all of them works because
            // signUp() has already created it, so they only read the pointer.
            httplib::Client client = server().client();
            const int user = t % 4;
            for (int n = 0; n < 25; ++n) {
                // The number encodes its sender and step: thread 6 in its last round sends 6 *
                // 1000 + 24 = 6024.
                const json body = {{"email", "user" + std::to_string(user) + "@x.io"},
                                   {"vibe_total_seconds", t * 1000 + n}};
                const auto res =
                    client.Post(kDna.c_str(), {{"Authorization", "Bearer " + tokens[size_t(user)]}},
                                body.dump(), "application/json");
                // An empty result means that no answer came at all, which counts as a failure too.
                if (!res || res->status != 200)
                    ++failures;
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(failures, 0);
    // Each account ends with the last value one of its four clients sent.
    for (int user = 0; user < 4; ++user) {
        const auto in = server().post(
            kLogin, {{"email", "user" + std::to_string(user) + "@x.io"}, {"password", "secret-1"}});
        const int64_t seconds = in.body["vibe_total_seconds"];
        // A client sends its updates one after another, so the last write to an account must be
        // some client's round 24. For 6024 the remainder is 24, and 6 % 4 gives user 2, the
        // account that thread 6 writes to.
        EXPECT_EQ(seconds % 1000, 24) << seconds;
        EXPECT_EQ((seconds / 1000) % 4, user);
    }
}

TEST_P(AccountServerTest, migrationsRunOnceAndAgainFindNothingToDo) {
    server();
    // Opens the database that the running server has already migrated, as a second process would.
    std::unique_ptr<db::Database> again = db::open(location, 1);
    again->migrate();
    again->migrate();
    again->transaction(false, [](db::Transaction& tx) {
        const auto rows = tx.query("SELECT version FROM schema_version");
        // One row with version 1 shows that the repeated runs neither added a row nor raised the
        // version.
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(db::asInt(rows[0][0]), 1);
    });
    // The first server must still work after the extra runs.
    signUp("asha@x.io");
}

INSTANTIATE_TEST_SUITE_P(Databases, AccountServerTest,
                         ::testing::Values(Backend::sqlite, Backend::postgresql), [](const auto& info) {
                             // Puts the back end's name at the end of each test name, so that one
                             // of them can be picked with a filter.
                             return info.param == Backend::sqlite ? "SQLite" : "PostgreSQL";
                         });

TEST(AccountServerHttps, servesTheProtocolWithTheConfiguredCertificate) {
    TempDir dir;
    const auto cert = dir.path() / "cert.pem", key = dir.path() / "key.pem";
    // The certificate is made on the spot, so without the command there is nothing to test and the
    // case is skipped.
    if (!makeSelfSignedCertificate(cert, key))
        GTEST_SKIP() << "the openssl command is missing: no certificate to test with";
    Config config;
    config.tlsCertificate = cert.string();
    config.tlsKey = key.string();
    TestServer server((dir.path() / "a.db").string(), config);

    httplib::SSLClient client("127.0.0.1", server.port());
    // A self-signed certificate is its own authority. With verification on, an answer shows that
    // the server presented this very certificate.
    client.set_ca_cert_path(cert.string().c_str());
    client.enable_server_certificate_verification(true);
    const auto made = client.Post("/player_api/signup.php",
                                  json{{"email", "a@x.io"}, {"password", "abcd"}}.dump(), "application/json");
    ASSERT_TRUE(made) << httplib::to_string(made.error());
    EXPECT_EQ(json::parse(made->body)["status"], "success");

    // Plain HTTP to the TLS port gets no answer.
    httplib::Client plain("127.0.0.1", server.port());
    // Keeps the test from hanging if the TLS side waits for more bytes instead of closing.
    plain.set_read_timeout(5);
    const auto refused = plain.Get("/health");
    // Either outcome will do, a dropped connection or an error status, as long as the health
    // answer does not come through in plain text.
    EXPECT_TRUE(!refused || refused->status != 200);

    // A key that cannot be read must stop the start with an exception instead of leaving a server
    // that cannot do TLS. It gets a database file of its own, since the first server is still
    // running.
    Config broken = config;
    broken.tlsKey = (dir.path() / "missing.pem").string();
    EXPECT_THROW(TestServer((dir.path() / "b.db").string(), broken), std::runtime_error);
}

} // namespace
