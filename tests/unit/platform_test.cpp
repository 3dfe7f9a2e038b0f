// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/app_settings.h"
#include "platform/async.h"
#include "platform/channels.h"
#include "support/test_util.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(Channels, callsWithoutANativeSideFailAsMissingPlugin) {
    ChannelRegistry registry;
    const QString channel = QStringLiteral("com.tembrolabs.tembroplayer/cast");
    EXPECT_THROW(test_util::run(registry.invokeMethod(channel, QStringLiteral("castUrl"))),
                 MissingPluginException);

    registry.setMethodHandler(channel, [](QString method, QVariant args) -> QCoro::Task<QVariant> {
        if (method == QLatin1String("fail"))
            throw PlatformException(QStringLiteral("E1"), QStringLiteral("refused"));
        co_return method + QLatin1Char(':') + args.toString();
    });
    EXPECT_EQ(test_util::run(registry.invokeMethod(channel, QStringLiteral("echo"), QStringLiteral("x")))
                  .toString(),
              QStringLiteral("echo:x"));
    try {
        test_util::run(registry.invokeMethod(channel, QStringLiteral("fail")));
        FAIL();
    } catch (const PlatformException& e) {
        EXPECT_EQ(e.code, QStringLiteral("E1"));
    }
    registry.setMethodHandler(channel, nullptr);
    EXPECT_THROW(test_util::run(registry.invokeMethod(channel, QStringLiteral("echo"))),
                 MissingPluginException);
}

TEST(Channels, eventStreamsDeliverAndCancel) {
    struct Source : EventSource {
        EventSubscription* listener = nullptr;
        int cancels = 0;
        void onListen(EventSubscription* s) override { listener = s; }
        void onCancel(EventSubscription*) override {
            ++cancels;
            listener = nullptr;
        }
    } source;
    ChannelRegistry registry;
    QObject owner;

    EventSubscription* orphan = registry.receiveBroadcastStream(QStringLiteral("none"), {}, &owner);
    QSignalSpy orphanErrors(orphan, &EventSubscription::error_);
    ASSERT_TRUE(orphanErrors.wait(2000));
    EXPECT_EQ(orphanErrors.at(0).at(0).toString(), QStringLiteral("MissingPluginException"));

    registry.setEventSource(QStringLiteral("bass"), &source);
    EventSubscription* sub = registry.receiveBroadcastStream(QStringLiteral("bass"), {}, &owner);
    QSignalSpy events(sub, &EventSubscription::event_);
    ASSERT_EQ(source.listener, sub);
    source.listener->success(0.5);
    ASSERT_EQ(events.size(), 1);
    EXPECT_DOUBLE_EQ(events.at(0).at(0).toDouble(), 0.5);
    delete sub;
    EXPECT_EQ(source.cancels, 1);
}

TEST(AppSettings, environmentBeatsFileBeatsDefault) {
    QTemporaryDir dir;
    const QByteArray oldConfig = qgetenv("TEMBRO_CONFIG_DIR");
    qputenv("TEMBRO_CONFIG_DIR", dir.path().toUtf8());
    {
        QFile f(QDir(dir.path()).filePath(QStringLiteral("settings.json")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(R"({"lrclib_base_url":"http://127.0.0.1:9/l","radio_mirrors":["http://a"," http://b "]})");
    }
    AppSettings& s = AppSettings::instance();
    s.reload();
    EXPECT_EQ(s.value(QStringLiteral("lrclib_base_url")), QStringLiteral("http://127.0.0.1:9/l"));
    EXPECT_EQ(s.list(QStringLiteral("radio_mirrors")),
              (QStringList{QStringLiteral("http://a"), QStringLiteral("http://b")}));
    EXPECT_EQ(s.value(QStringLiteral("stream_user_agent")), QStringLiteral("TembroPlayer/1.0 (Windows)"));
    qputenv("TEMBRO_LRCLIB_BASE_URL", "http://env");
    EXPECT_EQ(s.value(QStringLiteral("lrclib_base_url")), QStringLiteral("http://env"));
    qunsetenv("TEMBRO_LRCLIB_BASE_URL");
    qputenv("TEMBRO_CONFIG_DIR", oldConfig);
    s.reload();
    EXPECT_EQ(s.value(QStringLiteral("lrclib_base_url")), QStringLiteral("https://lrclib.net"));
}

TEST(Async, withTimeoutPassesResultsAndErrorsThrough) {
    auto value = []() -> QCoro::Task<int> { co_return 7; };
    EXPECT_EQ(test_util::run(withTimeout(value(), std::chrono::milliseconds(100))), 7);
    auto broken = []() -> QCoro::Task<int> {
        throw std::runtime_error("inner");
        co_return 0;
    };
    try {
        test_util::run(withTimeout(broken(), std::chrono::milliseconds(100)));
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "inner");
    }
}

TEST(Async, fireAndForgetLogsTheErrorWithItsPrefix) {
    DebugLog::clearRecent();
    auto broken = []() -> QCoro::Task<> {
        throw std::runtime_error("boom");
        co_return;
    };
    fireAndForget(broken(), QStringLiteral("playQueue failed: "));
    EXPECT_TRUE(DebugLog::recent().contains(QStringLiteral("playQueue failed: boom")));
}
