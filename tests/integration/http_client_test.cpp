// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/http_client.h"
#include "support/loopback_server.h"
#include "support/test_util.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {

// Tests the network HTTP client against a loopback server: headers and charsets, error statuses,
// posted bodies, the body size cap, time-outs and refused connections. SetUp registers one route
// for each behaviour before starting the server, and the tests send requests through the shared
// client and wait for the result. An HTTP error status comes back as a response, while a transport
// failure or an oversized body throws HttpException. The "/slow" route blocks on a condition
// variable that TearDown releases before stopping the server.
class HttpClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        server.http().Get("/text", [](const httplib::Request& req, httplib::Response& res) {
            res.status = 200;
            res.set_header("X-Echo-Agent", req.get_header_value("User-Agent"));
            // "é" in Latin-1: decoding must honour the declared charset.
            res.set_content(std::string("caf\xe9"), "text/plain; charset=ISO-8859-1");
        });
        server.http().Get("/missing", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content(R"({"message":"no"})", "application/json");
        });
        server.http().Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(req.body + "|" + req.get_header_value("Content-Type"), "text/plain");
        });
        server.http().Get("/big", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string(300000, 'b'), "application/octet-stream");
        });
        server.http().Get("/chunked-big", [](const httplib::Request&, httplib::Response& res) {
            // No length announced: the cap must hold while the body streams in.
            res.set_chunked_content_provider("application/octet-stream",
                                             [](size_t offset, httplib::DataSink& sink) {
                                                 // The server library calls this repeatedly with the
                                                 // number of bytes sent so far. Forty chunks of 10000
                                                 // bytes reach 400000, and the next call ends the
                                                 // body.
                                                 if (offset >= 400000) {
                                                     sink.done();
                                                     return true;
                                                 }
                                                 const std::string chunk(10000, 'c');
                                                 return sink.write(chunk.data(), chunk.size());
                                             });
        });
        server.http().Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
            std::unique_lock lock(mutex);
            // The predicate covers both spurious wake-ups and a release that came before the wait.
            // Ten seconds is only an upper bound, as TearDown normally ends the wait sooner.
            released.wait_for(lock, std::chrono::seconds(10), [this] { return release; });
            res.set_content("late", "text/plain");
        });
        server.start();
    }
    void TearDown() override {
        {
            // The flag is set under the mutex so that a handler between its check and its wait
            // cannot miss the notification. This comes before the stop because a waiting handler
            // would otherwise occupy a server thread for up to 10 seconds.
            std::lock_guard lock(mutex);
            release = true;
        }
        released.notify_all();
        server.stop();
    }

    LoopbackServer server;
    NetworkHttpClient client;
    std::mutex mutex;
    std::condition_variable released;
    // Guarded by `mutex`.
    bool release = false;
};

} // namespace

TEST_F(HttpClientTest, getSendsHeadersAndDecodesByDeclaredCharset) {
    const HttpResponse r = test_util::run(
        client.get(server.url(QStringLiteral("/text")), {{"User-Agent", "TembroPlayer/1.0 (Windows)"}}));
    EXPECT_EQ(r.status, 200);
    EXPECT_TRUE(r.ok());
    // The server declares the charset in upper case, and the client reports it in lower case.
    EXPECT_EQ(r.charset, QStringLiteral("iso-8859-1"));
    // The byte E9 is "é" in Latin-1 but is not valid UTF-8 on its own, so decoding as UTF-8 would
    // fail this comparison.
    EXPECT_EQ(r.text(), QStringLiteral("café"));
    // The header was sent as "X-Echo-Agent", so the lookup has to ignore case. The echoed value
    // shows that the caller's agent text arrives unchanged.
    EXPECT_EQ(r.header("x-echo-agent"), QByteArray("TembroPlayer/1.0 (Windows)"));
}

TEST_F(HttpClientTest, errorStatusIsAnAnswerNotAnException) {
    const HttpResponse r = test_util::run(client.get(server.url(QStringLiteral("/missing"))));
    EXPECT_EQ(r.status, 404);
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.text(), QStringLiteral(R"({"message":"no"})"));
}

TEST_F(HttpClientTest, postCarriesBodyAndContentType) {
    const HttpResponse r = test_util::run(client.post(server.url(QStringLiteral("/echo")), R"({"a":1})",
                                                      {{"Content-Type", "application/json"}}));
    EXPECT_EQ(r.text(), QStringLiteral(R"({"a":1}|application/json)"));
}

TEST_F(HttpClientTest, bodiesOverTheCapFailClearly) {
    // The first route announces its length, so it could be refused early. The second does not, so
    // the client has to count bytes as they arrive.
    for (const char* path : {"/big", "/chunked-big"}) {
        SCOPED_TRACE(path);
        HttpRequest req;
        req.url = server.url(QString::fromLatin1(path));
        req.maxBodyBytes = 100000;
        try {
            test_util::run(client.send(req));
            FAIL() << "no exception";
        } catch (const HttpException& e) {
            EXPECT_EQ(e.kind, HttpException::Kind::tooLarge);
            // The message must name the limit that was exceeded.
            EXPECT_NE(std::string(e.what()).find("100000"), std::string::npos);
        }
    }
    HttpRequest fits;
    fits.url = server.url(QStringLiteral("/big"));
    // The cap equals the body size exactly, which shows that the limit is inclusive: 300000 bytes
    // pass at a cap of 300000.
    fits.maxBodyBytes = 300000;
    EXPECT_EQ(test_util::run(client.send(fits)).body.size(), 300000);
}

TEST_F(HttpClientTest, timeOutAndRefusedConnectionThrow) {
    HttpRequest slow;
    slow.url = server.url(QStringLiteral("/slow?token=secret"));
    // Far below the handler's 10 second wait, so the client has to give up first.
    slow.timeoutMs = 200;
    try {
        test_util::run(client.send(slow));
        FAIL() << "no exception";
    } catch (const HttpException& e) {
        EXPECT_EQ(e.kind, HttpException::Kind::timeout);
        EXPECT_EQ(std::string(e.what()).find("secret"), std::string::npos)
            << "query texts stay out of errors";
    }

    LoopbackServer closed;
    closed.start();
    const QUrl dead = closed.url(QStringLiteral("/"));
    closed.stop();
    EXPECT_THROW(test_util::run(client.get(dead)), HttpException);
}
