// SPDX-License-Identifier: GPL-3.0-or-later
#include "services/cast_service.h"

#include "platform/channels.h"
#include "platform/debug_log.h"
#include "platform/platform.h"
#include "support/test_util.h"

#include <QVariantMap>

#include <gtest/gtest.h>

using test_util::run;

namespace {

// Exercises CastService::castSong from both ends: the map that arrives at the platform channel and
// the text the caller gets back. The fixture installs a fake handler that stores the call in
// `calls` and then answers or throws, so a test sets it up first, runs castSong to completion and
// then reads both sides. The channel registry and the recent log lines are shared by the whole
// process, so they are reset around each test.
Song station(std::optional<QString> artwork = std::nullopt) {
    const QString url = QStringLiteral(" https://radio.example/jazz ");
    return Song{.id = Song::remoteIdFor(QStringLiteral("radio:jazz")),
                .title = QStringLiteral("Jazz FM"),
                .artist = QStringLiteral("Radio"),
                .data = url,
                .uri = url,
                .artworkUrl = std::move(artwork),
                .sourceKind = SongSourceKind::radio};
}

Song episode() {
    const QString url = QStringLiteral("http://pod.example/ep1.mp3");
    return Song{.id = Song::remoteIdFor(QStringLiteral("pod:ep1")),
                .title = QStringLiteral("Episode 1"),
                .artist = QStringLiteral("Host"),
                .album = QStringLiteral("Show"),
                .data = url,
                .uri = url,
                .artworkUrl = QStringLiteral("https://pod.example/a.jpg"),
                .sourceKind = SongSourceKind::podcast};
}

Song localFile() {
    return Song{.id = 7,
                .title = QStringLiteral("Song"),
                .artist = QStringLiteral("Artist"),
                .duration = 1000,
                .data = QStringLiteral("/m/a.mp3")};
}

class CastTest : public ::testing::Test {
protected:
    void SetUp() override { DebugLog::clearRecent(); }
    // The handler captures `this` and the registry outlives the fixture, so it has to go before
    // the object is destroyed.
    void TearDown() override { channels().setMethodHandler(CastService::kChannel, nullptr); }
    static ChannelRegistry& channels() { return Platform::instance().channels(); }
    /// A native side that remembers the call and answers with @p answer (or throws it).
    void nativeSide(std::function<QVariant()> answer) {
        // A second call replaces the earlier handler while `calls` keeps growing, so one test can
        // change the answer midway.
        channels().setMethodHandler(
            CastService::kChannel,
            [this, answer](QString method, QVariant arguments) -> QCoro::Task<QVariant> {
                // Recorded before answer() runs, so the call is kept even when the answer throws.
                calls.append({method, arguments.toMap()});
                co_return answer();
            });
    }
    static int castLogLines() {
        int n = 0;
        // startsWith gives a bool that adds 0 or 1; log lines with another prefix do not count.
        for (const QString& line : DebugLog::recent())
            n += line.startsWith(QLatin1String("cast error: "));
        return n;
    }
    QList<QPair<QString, QVariantMap>> calls;
};

} // namespace

TEST_F(CastTest, aLocalFileNeverReachesTheChannel) {
    nativeSide([] { return QVariant(); });
    EXPECT_EQ(run(CastService::instance().castSong(localFile())), CastService::kLocalSongMessage);
    EXPECT_TRUE(calls.isEmpty());
}

TEST_F(CastTest, theChannelGetsTheStreamAndItsAnswerIsShown) {
    // An invalid QVariant is a native side that succeeds without a text, which yields the default
    // "Cast started".
    nativeSide([] { return QVariant(); });
    EXPECT_EQ(run(CastService::instance().castSong(station())), QStringLiteral("Cast started"));
    nativeSide([] { return QVariant(QStringLiteral("Casting to Living Room")); });
    EXPECT_EQ(run(CastService::instance().castSong(episode())), QStringLiteral("Casting to Living Room"));

    ASSERT_EQ(calls.size(), 2);
    EXPECT_EQ(calls[0].first, QStringLiteral("castMedia"));
    const QVariantMap radio = calls[0].second;
    EXPECT_EQ(radio.value(QStringLiteral("url")), QStringLiteral("https://radio.example/jazz"));
    EXPECT_EQ(radio.value(QStringLiteral("title")), QStringLiteral("Jazz FM"));
    EXPECT_EQ(radio.value(QStringLiteral("artist")), QStringLiteral("Radio"));
    // value() returns an invalid QVariant for a missing key, so presence needs its own check.
    ASSERT_TRUE(radio.contains(QStringLiteral("artworkUrl"))); // present, and empty
    EXPECT_EQ(radio.value(QStringLiteral("artworkUrl")), QString());
    EXPECT_EQ(radio.value(QStringLiteral("isLive")), true);
    const QVariantMap pod = calls[1].second;
    EXPECT_EQ(pod.value(QStringLiteral("isLive")), false);
    EXPECT_EQ(pod.value(QStringLiteral("artworkUrl")), QStringLiteral("https://pod.example/a.jpg"));
    EXPECT_EQ(castLogLines(), 0);
}

TEST_F(CastTest, failuresAnswerATextAndLogOneLine) {
    struct Case {
        const char* name;
        std::function<QVariant()> answer; // null: no native side at all
        QString shown;
    };
    // The message of a PlatformException is shown as it is, and an empty one is replaced by a
    // general text. The "boom" of another exception is not shown; the user reads the same text as
    // with no handler.
    const Case cases[] = {
        {"no native side (the desktop)", nullptr, QStringLiteral("Cast is unavailable on this device")},
        {"platform error with a message",
         []() -> QVariant {
             throw PlatformException(QStringLiteral("NO_DEVICE"), QStringLiteral("No TV found"));
         },
         QStringLiteral("No TV found")},
        {"platform error without a message",
         []() -> QVariant { throw PlatformException(QStringLiteral("E"), QString()); },
         QStringLiteral("Could not start Cast")},
        {"any other failure", []() -> QVariant { throw std::runtime_error("boom"); },
         QStringLiteral("Cast is unavailable on this device")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // SetUp runs once for the whole test, so without this the count would climb 1, 2, 3, 4
        // over the cases.
        DebugLog::clearRecent();
        if (c.answer)
            nativeSide(c.answer);
        else
            channels().setMethodHandler(CastService::kChannel, nullptr);
        EXPECT_EQ(run(CastService::instance().castSong(station())), c.shown);
        EXPECT_EQ(castLogLines(), 1);
    }
}
