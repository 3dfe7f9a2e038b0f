// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a long podcast feed: 2,000 items of the size real feeds carry (description, content,
// enclosure, duration, image), as UTF-8 and in a declared single-byte charset that is decoded first.
#include "services/podcast_service.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

namespace {

QByteArray longFeed(int items, const QByteArray& encoding) {
    QByteArray out =
        R"(<?xml version="1.0" encoding=")" + encoding +
        R"("?>)"
        R"(<rss version="2.0" xmlns:itunes="http://www.itunes.com/dtds/podcast-1.0.dtd" )"
        R"(xmlns:media="http://search.yahoo.com/mrss/" xmlns:content="http://purl.org/rss/1.0/modules/content/">)"
        "<channel><title>Bench Show</title><description>A show with a long history.</description>";
    // Counting down puts the highest episode first. The number also varies the duration: item 2000
    // gets 2:10:07, from 2000 % 3 and 10 + 2000 % 50. The minutes stay between 10 and 59, so they
    // need no padding.
    for (int i = items; i > 0; --i) {
        const QByteArray n = QByteArray::number(i);
        // The byte 0x96 is an en dash in windows-1252. The space after it matters, since a hex
        // escape swallows every hex digit that follows.
        out += "<item><title>Ep. " + n +
               " \x96 Records, rooms &amp; people</title>"
               "<guid isPermaLink=\"false\">guid-" +
               n +
               "</guid>"
               "<pubDate>Thu, 14 May 2026 04:00:00 +0000</pubDate>"
               "<description><![CDATA[<p>Episode " +
               n +
               ": records, rooms and the people who keep them spinning. "
               "Notes, chapters and links at example.org/" +
               n +
               "</p><p>Hosts: Mara &amp; Theo.</p>]]></description>"
               "<content:encoded><![CDATA[<p>Episode " +
               n +
               "</p><ul><li>Side A</li><li>Side B</li></ul>]]></content:encoded>"
               "<enclosure url=\"https://media.example.org/show/ep-" +
               n +
               ".mp3?dest-id=41337\" length=\"84504450\" type=\"audio/mpeg\"/>"
               "<itunes:duration>" +
               QByteArray::number(i % 3) + ":" + QByteArray::number(10 + i % 50) +
               ":07</itunes:duration>"
               "<itunes:image href=\"https://img.example.org/show/ep-" +
               n +
               ".jpg\"/>"
               "<itunes:episode>" +
               n + "</itunes:episode><itunes:explicit>false</itunes:explicit></item>";
    }
    out += "</channel></rss>";
    // A lone 0x96 is not valid UTF-8, so the UTF-8 feed gets the three-byte form of the same dash.
    // The rest of the text is ASCII and reads the same in both charsets. Each item grows by 2
    // bytes, so 2,000 items add 4,000.
    if (encoding == "UTF-8")
        out.replace("\x96", "\xE2\x80\x93");
    return out;
}

void runFeed(benchmark::State& state, const QByteArray& encoding) {
    // The feed is built once, outside the timed loop, so only parsing is measured.
    const QByteArray body = longFeed(int(state.range(0)), encoding);
    PodcastShow show;
    show.id = QStringLiteral("1");
    show.title = QStringLiteral("Bench Show");
    const QUrl url(QStringLiteral("https://feeds.example.org/bench/rss"));
    for (auto _ : state) {
        const QList<Song> episodes = PodcastService::parseFeed(body, QString(), show, url);
        benchmark::DoNotOptimize(episodes.size());
    }
    // This yields a throughput: 10 iterations over a body of 1,000,000 bytes count as 10,000,000
    // bytes.
    state.SetBytesProcessed(int64_t(state.iterations()) * body.size());
    state.counters["feed_kB"] = double(body.size()) / 1024.0;
}

void BM_ParseFeedUtf8(benchmark::State& state) {
    runFeed(state, "UTF-8");
}
// Here the dash stays a raw 0x96, so the titles come out right only if the declared charset is
// honoured.
void BM_ParseFeedWindows1252(benchmark::State& state) {
    runFeed(state, "windows-1252");
}

} // namespace

// The two sizes show how the cost grows: if it is linear, 200 items take about a tenth of the time
// of 2,000.
BENCHMARK(BM_ParseFeedUtf8)->Arg(2000)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseFeedWindows1252)->Arg(2000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
