// SPDX-License-Identifier: GPL-3.0-or-later
// The interface's longest wait while "My shows" refreshes: 50 subscribed feeds of 500 items each, served
// from a loopback server, read through the real HTTP client. A 1 ms timer on the event loop records
// the longest gap between two of its ticks; the goal is a frame (16 ms). Each iteration is one refresh
// of all 50 feeds whose bodies changed (so every one is downloaded and parsed); the second benchmark
// answers 304 for every feed.
#include "platform/path_provider.h"
#include "platform/platform.h"
#include "platform/preferences_store.h"
#include "services/podcast_subscriptions.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>
#include <httplib.h>

#include <atomic>
#include <thread>

namespace {

constexpr int kFeeds = 50;
constexpr int kItems = 500;

// Writes the newest item first, and each generation moves the window of kItems by one. Generation
// 0 holds items 500 down to 1, generation 1 holds 501 down to 2: one new guid at the top, one gone
// at the bottom.
std::string feedBody(int feed, int generation) {
    std::string out = R"(<?xml version="1.0" encoding="UTF-8"?><rss version="2.0" )"
                      R"(xmlns:itunes="http://www.itunes.com/dtds/podcast-1.0.dtd"><channel><title>Show )" +
                      std::to_string(feed) + "</title>";
    for (int i = kItems + generation; i > generation; --i) {
        const std::string n = std::to_string(i);
        out += "<item><title>Episode " + n + " of show " + std::to_string(feed) + "</title><guid>g" + n +
               "</guid><pubDate>Thu, 14 May 2026 04:00:00 +0000</pubDate>"
               "<description><![CDATA[<p>Episode " +
               n +
               ": records, rooms and the people who keep them spinning. Notes, chapters and links "
               "at example.org/" +
               n +
               "</p><p>Hosts: Mara &amp; Theo.</p>]]></description>"
               "<enclosure url=\"https://media.example.org/s" +
               std::to_string(feed) + "/ep-" + n +
               ".mp3\" length=\"84504450\" type=\"audio/mpeg\"/><itunes:duration>1:02:03</itunes:duration>"
               "<itunes:image href=\"https://img.example.org/ep-" +
               n + ".jpg\"/></item>";
    }
    return out + "</channel></rss>";
}

// Shared between the benchmark thread and the server's threads. The two flags that change during a
// run are atomic; the bodies are filled before the server starts and only read afterwards, so they
// need no lock.
struct Fixture {
    httplib::Server server;
    std::thread thread;
    int port = 0;
    std::atomic<int> generation{0};
    std::atomic<bool> notModified{false};
    std::vector<std::vector<std::string>> bodies; // [generation % 2][feed]
    QTemporaryDir dir;

    Fixture() {
        bodies.resize(2);
        for (int g = 0; g < 2; ++g)
            for (int f = 0; f < kFeeds; ++f)
                bodies[g].push_back(feedBody(f, g));
        server.Get(R"(/feed/(\d+))", [this](const httplib::Request& req, httplib::Response& res) {
            const int feed = std::stoi(req.matches[1]);
            // Two bodies serve any number of generations, while the ETag carries the full number.
            // Generation 2 sends the body of generation 0 again, but under "2", so a client
            // holding "1" sees a change.
            const int g = generation.load() % 2;
            const std::string etag = "\"" + std::to_string(generation.load()) + "\"";
            // A 304 needs both the switch and a matching ETag. A client that sends no ETag still
            // gets the full body, even in the unchanged benchmark.
            if (notModified && req.get_header_value("If-None-Match") == etag) {
                res.status = 304;
                return;
            }
            res.set_header("ETag", etag);
            res.set_content(bodies[g][feed], "application/rss+xml; charset=utf-8");
        });
        // Binding comes before the thread starts, so the port is known when subscribeAll() builds
        // the feed addresses.
        port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server.listen_after_bind(); });
        while (!server.is_running())
            std::this_thread::yield();
        // Both benchmarks call fixture() before they first touch PodcastSubscriptions, so the
        // in-memory preferences and the temporary folder are in place by then.
        Platform& p = Platform::instance();
        p.preferencesImpl = std::make_unique<MemoryPreferencesStore>();
        p.pathsImpl = std::make_unique<FixedPathProvider>(dir.path());
    }
    ~Fixture() {
        // Stopping makes listen_after_bind() return, which lets the join finish. The join must
        // come before the members go: the handler reads them, and destroying a joinable
        // std::thread ends the program.
        server.stop();
        thread.join();
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

/// Runs one refresh of all feeds and answers the longest gap between 1 ms ticks, in ms.
double refreshAndMeasure() {
    PodcastSubscriptions& subs = PodcastSubscriptions::instance();
    QEventLoop loop;
    QElapsedTimer sinceTick;
    double longest = 0;
    QTimer tick;
    tick.setInterval(1);
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        longest = std::max(longest, double(sinceTick.nsecsElapsed()) / 1e6);
        sinceTick.restart();
    });
    QObject::connect(&subs, &PodcastSubscriptions::refreshFinished, &loop, &QEventLoop::quit);
    // Started before the timer, because the first tick already reads it.
    sinceTick.start();
    tick.start();
    // Queued so that the refresh starts inside loop.exec(). Its synchronous part then counts
    // towards a gap, and a refreshFinished sent straight away still ends the loop; a quit before
    // exec() would be lost and the wait would never end.
    QTimer::singleShot(0, [&] { subs.refreshAllNow(); });
    loop.exec();
    tick.stop();
    return longest;
}

// The subscriptions outlive a single benchmark, so a second call finds all kFeeds present and
// returns at once.
void subscribeAll() {
    PodcastSubscriptions& subs = PodcastSubscriptions::instance();
    if (subs.count() == kFeeds)
        return;
    for (int f = 0; f < kFeeds; ++f) {
        PodcastShow show;
        show.id = QString::number(f);
        show.title = QStringLiteral("Show %1").arg(f);
        show.feedUrl = QStringLiteral("http://127.0.0.1:%1/feed/%2").arg(fixture().port).arg(f);
        subs.subscribe(show);
    }
    QEventLoop loop;
    QObject::connect(&subs, &PodcastSubscriptions::refreshFinished, &loop, &QEventLoop::quit);
    // Waits out a refresh that subscribing may have set off, so the first measurement doesn't
    // overlap it. The check matters: with nothing running, no signal would come to end the loop.
    if (subs.refreshing())
        loop.exec();
}

void BM_RefreshChangedFeeds(benchmark::State& state) {
    fixture().notModified = false;
    subscribeAll();
    double worst = 0;
    for (auto _ : state) {
        ++fixture().generation; // every feed has a new item: all 50 are downloaded and parsed
        worst = std::max(worst, refreshAndMeasure());
    }
    // The worst gap over all iterations, not an average. The time the benchmark library reports is
    // the length of a whole refresh, which is a different figure.
    state.counters["max_stall_ms"] = worst;
    state.counters["feeds"] = kFeeds;
    state.counters["feed_kB"] = double(fixture().bodies[0][0].size()) / 1024.0;
}

// Leaves the generation alone, so the ETags the client kept from its last download still match.
void BM_RefreshUnchangedFeeds(benchmark::State& state) {
    fixture().notModified = true;
    subscribeAll();
    double worst = 0;
    for (auto _ : state)
        worst = std::max(worst, refreshAndMeasure());
    state.counters["max_stall_ms"] = worst;
}

} // namespace

BENCHMARK(BM_RefreshChangedFeeds)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RefreshUnchangedFeeds)->Iterations(5)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    // Created before the benchmarks run, since their timers and event loops need an application
    // object.
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
