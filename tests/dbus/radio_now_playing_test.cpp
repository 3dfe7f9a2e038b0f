// SPDX-License-Identifier: GPL-3.0-or-later
// A station played from the radio tab: what it has on air reaches the mini player and the desktop's
// media controls (MPRIS), and follows the stream as it changes.
#include "platform/app_settings.h"
#include "screens/radio_screen_state.h"
#include "services/radio_service.h"
#include "support/audio_files.h"
#include "support/audio_stream_server.h"
#include "support/radio_directory_server.h"
#include "support/running_app.h"
#include "support/test_util.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using test_util::spinUntil;

namespace {

/// Metadata of the player as a desktop client on its own connection reads it; the call is awaited on
/// the event loop because the player answers on this same thread.
QVariantMap mprisMetadata(QDBusConnection& bus) {
    // The name this process owns: the plain one, or the per-process one when another test has it.
    QString service;
    for (const QString& name : bus.interface()->registeredServiceNames().value())
        if (name.startsWith(QStringLiteral("org.mpris.MediaPlayer2.")) &&
            qint64(bus.interface()->servicePid(name).value()) == QCoreApplication::applicationPid())
            service = name;
    QDBusMessage call = QDBusMessage::createMethodCall(service, QStringLiteral("/org/mpris/MediaPlayer2"),
                                                       QStringLiteral("org.freedesktop.DBus.Properties"),
                                                       QStringLiteral("Get"));
    call.setArguments({QStringLiteral("org.mpris.MediaPlayer2.Player"), QStringLiteral("Metadata")});
    QDBusPendingCall pending = bus.asyncCall(call, 5000);
    spinUntil([&] { return pending.isFinished(); }, 10s);
    const QDBusMessage reply = pending.reply();
    QVariantMap map;
    if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
        const QVariant v = reply.arguments().first().value<QDBusVariant>().variant();
        if (v.canConvert<QDBusArgument>())
            v.value<QDBusArgument>() >> map;
    }
    return map;
}

} // namespace

// The player service takes one handler per process, and other tests of this program have attached
// theirs: the app runs in a child of this program on the same private bus.
TEST(RadioNowPlaying, theOnAirTitleReachesTheMiniPlayerAndMpris) {
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TEMBRO_RADIO_CHILD"), QStringLiteral("1"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=RadioNowPlayingChild.*")});
    ASSERT_TRUE(child.waitForFinished(180000));
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0);
}

TEST(RadioNowPlayingChild, run) {
    if (qEnvironmentVariableIsEmpty("TEMBRO_RADIO_CHILD"))
        GTEST_SKIP() << "run by RadioNowPlaying.theOnAirTitleReachesTheMiniPlayerAndMpris";
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "run inside dbus-run-session";
    QTemporaryDir dir;
    const QString tone = dir.filePath(QStringLiteral("tone.mp3"));
    test_audio::makeTone(tone, test_audio::encoderFor(QStringLiteral("mp3")), 2000);
    AudioStreamServer streams;
    streams.route(QStringLiteral("/icy"), AudioStreamServer::Mode::icy, test_util::readFile(tone));
    streams.setIcyTitle(QStringLiteral("/icy"), QStringLiteral("Aria Vale - Night Drive"));
    streams.setBodyDuration(QStringLiteral("/icy"), 2000);
    RadioDirectoryServer directory;
    directory.pointStationsAt(streams.url(QStringLiteral("/icy")));
    AppSettings::instance().setOverride(QStringLiteral("radio_mirrors"), directory.baseUrl());

    RunningApp app;
    ASSERT_TRUE(app.waitForMain());
    ASSERT_TRUE(app.openTab(QStringLiteral("radio")));
    ASSERT_TRUE(spinUntil([&] { return app.shows(QStringLiteral("stationRow_0")); }));
    ASSERT_TRUE(app.click(QStringLiteral("stationRow_0")));

    ASSERT_TRUE(spinUntil(
        [&] {
            return app.text(QStringLiteral("miniPlayerStreamTitle")) ==
                   QStringLiteral("Aria Vale - Night Drive");
        },
        30s));
    EXPECT_EQ(app.text(QStringLiteral("miniPlayerTitle")), QStringLiteral("Harbor Lights FM"));
    EXPECT_FALSE(app.shows(QStringLiteral("miniPlayerArtist")));

    QDBusConnection client =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("radio-client"));
    QVariantMap meta;
    ASSERT_TRUE(spinUntil(
        [&] {
            meta = mprisMetadata(client);
            return meta.value(QStringLiteral("xesam:title")).toString() ==
                   QStringLiteral("Aria Vale - Night Drive");
        },
        10s))
        << meta.value(QStringLiteral("xesam:title")).toString().toStdString();
    EXPECT_EQ(meta.value(QStringLiteral("xesam:album")).toString(), QStringLiteral("Harbor Lights FM"));
    EXPECT_FALSE(meta.contains(QStringLiteral("mpris:length"))) << "a live stream has no length";

    streams.setIcyTitle(QStringLiteral("/icy"), QStringLiteral("Ravi Sen - Monsoon Letters"));
    EXPECT_TRUE(spinUntil(
        [&] {
            return app.text(QStringLiteral("miniPlayerStreamTitle")) ==
                   QStringLiteral("Ravi Sen - Monsoon Letters");
        },
        30s));
    EXPECT_TRUE(spinUntil(
        [&] {
            return mprisMetadata(client).value(QStringLiteral("xesam:title")).toString() ==
                   QStringLiteral("Ravi Sen - Monsoon Letters");
        },
        10s));
    QDBusConnection::disconnectFromBus(QStringLiteral("radio-client"));
}
