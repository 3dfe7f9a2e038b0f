// SPDX-License-Identifier: GPL-3.0-or-later
// The radio directory client against loopback mirrors that answer with recorded directory answers or
// misbehave: it falls over to the next mirror and says clearly when none could serve.
#include "services/radio_service.h"

#include "platform/app_settings.h"
#include "platform/http_client.h"
#include "support/radio_directory_server.h"
#include "support/test_util.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

using namespace std::chrono_literals;
using Behaviour = RadioDirectoryServer::Behaviour;
using test_util::run;

namespace {

/// The exception of type E that @p task ends with; none when it ends otherwise.
template <typename E> std::optional<E> failureOf(QCoro::Task<QList<Song>> task) {
    // Runs the task to its end and copies out an exception of type E. Success and exceptions of
    // other types both give no value, so a test fails at its has_value() check instead of being
    // ended by a stray exception.
    try {
        run(std::move(task));
    } catch (const E& e) {
        return e;
    } catch (...) {
    }
    return std::nullopt;
}

// Checks how the radio client walks its list of mirrors. mirrors() starts one loopback server per
// listed behaviour and writes their addresses, in order, into the setting; a test then runs a
// request and looks at the songs or the exception, and at which servers were asked. The servers
// stay in the fixture so their recorded requests can be read afterwards. TearDown resets the
// setting and the time-out of the shared service.
class RadioServiceTest : public ::testing::Test {
protected:
    // A stalling mirror costs the whole time-out, so it is kept short for the tests that use one.
    void SetUp() override { radio().requestTimeout = 1500ms; }
    void TearDown() override {
        AppSettings::instance().setOverride(QStringLiteral("radio_mirrors"), QString());
        radio().requestTimeout = 12000ms;
    }
    static RadioService& radio() { return RadioService::instance(); }

    /// Mirrors behaving as listed, in that order, set as the mirror list.
    void mirrors(std::initializer_list<Behaviour> behaviours) {
        // A test may call this several times; the servers of the round before are destroyed here
        // together with their recorded requests.
        servers.clear();
        QList<RadioDirectoryServer*> list;
        for (Behaviour b : behaviours) {
            servers.push_back(std::make_unique<RadioDirectoryServer>(b));
            // The plain pointers stay valid while the vector grows, since growth moves the owning
            // pointers and not the servers.
            list << servers.back().get();
        }
        AppSettings::instance().setOverride(QStringLiteral("radio_mirrors"),
                                            RadioDirectoryServer::mirrorSetting(list));
    }

    std::vector<std::unique_ptr<RadioDirectoryServer>> servers;
};

} // namespace

TEST_F(RadioServiceTest, eachMisbehavingFirstMirrorFallsOverToTheNext) {
    const struct {
        const char* name;
        Behaviour first;
    } cases[] = {
        {"refused connection", Behaviour::refuse}, {"stall past the time-out", Behaviour::stall},
        {"status 500", Behaviour::status500},      {"HTML instead of JSON", Behaviour::html},
        {"30 MB body", Behaviour::huge},           {"empty list", Behaviour::emptyArray},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Two good mirrors follow the bad one: the second proves the fall-over, the third that the
        // round stops there.
        mirrors({c.first, Behaviour::fixtures, Behaviour::fixtures});
        const QList<Song> songs = run(radio().popular());
        ASSERT_EQ(songs.size(), 11);
        EXPECT_EQ(songs.first().title, QStringLiteral("Harbor Lights FM"));
        EXPECT_EQ(servers[1]->targets(), QStringList{RadioService::popularPath()});
        EXPECT_TRUE(servers[2]->targets().isEmpty()) << "the first good answer ends the round";
    }
}

TEST_F(RadioServiceTest, whenNoMirrorCanServeTheCallerGetsAnError) {
    // Connection and format failures: the last one is passed on, even when a later mirror answered
    // with an empty list.
    mirrors({Behaviour::refuse, Behaviour::emptyArray, Behaviour::emptyArray});
    auto refused = failureOf<HttpException>(radio().popular());
    ASSERT_TRUE(refused.has_value());
    // The kind belongs to the first mirror, so the two empty answers after it did not hide the
    // failed connection.
    EXPECT_EQ(refused->kind, HttpException::Kind::network);
    mirrors({Behaviour::refuse, Behaviour::stall, Behaviour::html});
    // The unreadable HTML came last, so its error replaces those of the refused and the stalled
    // mirror.
    EXPECT_TRUE(failureOf<FormatException>(radio().popular()).has_value());
    mirrors({Behaviour::huge, Behaviour::refuse, Behaviour::stall});
    auto stalled = failureOf<HttpException>(radio().popular());
    ASSERT_TRUE(stalled.has_value());
    // With the order changed the stall is last, and its time-out is what the caller gets.
    EXPECT_EQ(stalled->kind, HttpException::Kind::timeout);
    // Every mirror refused with an error status: that is no "no stations found".
    mirrors({Behaviour::status503, Behaviour::status503, Behaviour::status500});
    auto refusedAll = failureOf<RadioDirectoryError>(radio().popular());
    ASSERT_TRUE(refusedAll.has_value());
    // The message names the status of the last mirror: 503, 503, 500 gives HTTP 500.
    EXPECT_TRUE(QString::fromUtf8(refusedAll->what()).contains(QStringLiteral("HTTP 500")))
        << refusedAll->what();
    // One request per mirror: a failed mirror is not asked again within the round.
    for (const auto& s : servers)
        EXPECT_EQ(s->targets().size(), 1);
}

TEST_F(RadioServiceTest, anEmptyAnswerIsNoStationsFound) {
    // Unlike a failed connection, an error status does not outweigh an empty answer from another
    // mirror, so the result here is an empty list and no exception.
    mirrors({Behaviour::status503, Behaviour::emptyArray, Behaviour::emptyArray});
    EXPECT_TRUE(run(radio().popular()).isEmpty());
    // A search that matches nothing asks every mirror, as any answer without stations does.
    mirrors({Behaviour::fixtures, Behaviour::fixtures});
    EXPECT_TRUE(run(radio().search(QStringLiteral("zzz"))).isEmpty());
    EXPECT_EQ(servers[1]->targets().size(), 1);
}

TEST_F(RadioServiceTest, requestsCarryTheHeadersAndEncodedTerms) {
    // With a single mirror all requests land on one server, and their order matches the calls
    // below.
    mirrors({Behaviour::fixtures});
    const QList<Song> rock = run(radio().byTag(QStringLiteral("rock")));
    EXPECT_EQ(rock.size(), 6);
    EXPECT_EQ(servers[0]->lastHeader("User-Agent"), QByteArray("TembroPlayer/1.0"));
    EXPECT_EQ(servers[0]->lastHeader("Accept"), QByteArray("application/json"));

    const QList<Song> lofi = run(radio().search(QStringLiteral("  lofi ")));
    EXPECT_EQ(lofi.size(), 5);
    // The results of these three calls are not needed; the targets they leave behind are checked
    // below.
    run(radio().search(QStringLiteral("  ")));
    run(radio().search(QStringLiteral("lo fi")));
    run(radio().byTag(QStringLiteral("lo fi")));
    const QStringList sent = servers[0]->targets();
    // Rock, lofi, the blank search, and "lo fi" once as a search and once as a tag make five. The
    // check stops the test before the list is indexed.
    ASSERT_EQ(sent.size(), 5);
    EXPECT_EQ(sent[1], RadioService::searchPath(QStringLiteral("lofi")));
    EXPECT_EQ(sent[2], RadioService::popularPath()) << "a blank search is the popular list";
    // The same space is encoded in two ways: + in the query of a search, but %20 in the path of a
    // tag, where a + would stand for a plus sign.
    EXPECT_TRUE(sent[3].startsWith(QStringLiteral("/json/stations/search?name=lo+fi&limit=40&")));
    EXPECT_TRUE(sent[4].startsWith(QStringLiteral("/json/stations/bytag/lo%20fi?limit=30&")));
}

TEST_F(RadioServiceTest, duplicateStationsAreKeptInDirectoryOrder) {
    mirrors({Behaviour::fixtures});
    // Four entries: the same station twice, a bare number and a station without an address. The
    // last two are skipped without failing the whole answer, which leaves two songs.
    const QByteArray twice = R"([{"stationuuid":"u1","name":"Twin","url_resolved":"http://t/1"},)"
                             R"(7,{"name":"No address"},)"
                             R"({"stationuuid":"u1","name":"Twin","url_resolved":"http://t/1"}])";
    servers[0]->answer(RadioService::popularPath(), twice);
    const QList<Song> songs = run(radio().popular());
    ASSERT_EQ(songs.size(), 2);
    // Both songs come from the same stationuuid, so equal ids show that the list is not reduced by
    // id.
    EXPECT_EQ(songs[0].id, songs[1].id);
}
