// SPDX-License-Identifier: GPL-3.0-or-later
// The player as a desktop sees it: the real program, started twice on this private session bus.
#include "platform/debug_log.h"
#include "support/audio_files.h"
#include "support/test_util.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using test_util::spinUntil;

namespace {

const QString kPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString kPlayer = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString kProps = QStringLiteral("org.freedesktop.DBus.Properties");

/// One run of tembro-player with its own home, data and settings folders.
class PlayerProcess {
public:
    PlayerProcess(const QString& root, const QStringList& arguments) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), root + QStringLiteral("/home"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), root + QStringLiteral("/xdg-data"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), root + QStringLiteral("/xdg-config"));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), root + QStringLiteral("/xdg-cache"));
        env.insert(QStringLiteral("TEMBRO_DATA_DIR"), root + QStringLiteral("/data"));
        env.insert(QStringLiteral("TEMBRO_CONFIG_DIR"), root + QStringLiteral("/config"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("TEMBRO_AUDIO_SINK"), QStringLiteral("fakesink sync=true"));
        env.remove(QStringLiteral("TEMBRO_QUIET_LOG"));
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QString::fromLatin1(DebugLog::kVerboseRules));
        _process.setProcessEnvironment(env);
        _process.setProcessChannelMode(QProcess::MergedChannels);
        _process.start(QStringLiteral(TEMBRO_PLAYER_EXE), arguments);
    }

    ~PlayerProcess() {
        if (_process.state() != QProcess::NotRunning) {
            _process.kill();
            _process.waitForFinished(5000);
        }
    }

    bool started() { return _process.waitForStarted(10000); }

    /// The MPRIS name this process owns, once it has one.
    QString serviceName() {
        QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
        for (const QString& name : bus->registeredServiceNames().value()) {
            if (name.startsWith(QStringLiteral("org.mpris.MediaPlayer2.")) &&
                qint64(bus->servicePid(name).value()) == _process.processId())
                return name;
        }
        return {};
    }

    /// Quits the way a desktop session does (SIGTERM) and answers whether it ended cleanly.
    bool terminate() {
        _process.terminate();
        if (!_process.waitForFinished(20000))
            return false;
        return _process.exitStatus() == QProcess::NormalExit && _process.exitCode() == 0;
    }

    QString output() { return QString::fromUtf8(_process.readAll()); }

private:
    QProcess _process;
};

QVariant property(const QString& service, const QString& name) {
    QDBusMessage call = QDBusMessage::createMethodCall(service, kPath, kProps, QStringLiteral("Get"));
    call.setArguments({kPlayer, name});
    // The player is another process: a blocking call is safe here.
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 5000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    return reply.arguments().first().value<QDBusVariant>().variant();
}

QString status(const QString& service) {
    return property(service, QStringLiteral("PlaybackStatus")).toString();
}

QString title(const QString& service) {
    QVariantMap map;
    const QVariant v = property(service, QStringLiteral("Metadata"));
    if (v.canConvert<QDBusArgument>())
        v.value<QDBusArgument>() >> map;
    return map.value(QStringLiteral("xesam:title")).toString();
}

qint64 positionMs(const QString& service) {
    return property(service, QStringLiteral("Position")).toLongLong() / 1000;
}

} // namespace

TEST(PlayAndRestore, fileArgumentPlaysAndTheNextStartResumesItPaused) {
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "run inside dbus-run-session";
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    // In the default music folder, so the second start finds it in the library again.
    const QString music = root.filePath(QStringLiteral("home/Music"));
    ASSERT_TRUE(QDir().mkpath(music));
    const QString file = music + QStringLiteral("/Evening Walk.wav");
    test_audio::makeTone(file, QStringLiteral("wavenc"), 60000);

    qint64 quitPosition = 0;
    {
        PlayerProcess player(root.path(), {file});
        ASSERT_TRUE(player.started());
        QString service;
        ASSERT_TRUE(spinUntil([&] { return !(service = player.serviceName()).isEmpty(); }, 60s))
            << player.output().toStdString();
        ASSERT_TRUE(spinUntil([&] { return status(service) == QStringLiteral("Playing"); }, 60s))
            << status(service).toStdString() << "\n"
            << player.output().toStdString();
        EXPECT_EQ(title(service), QStringLiteral("Evening Walk"));
        // Play long enough for the throttled position saves to have happened.
        ASSERT_TRUE(spinUntil([&] { return positionMs(service) >= 2500; }, 30s));
        quitPosition = positionMs(service);
        EXPECT_TRUE(player.terminate()) << player.output().toStdString();
    }

    {
        PlayerProcess player(root.path(), {});
        ASSERT_TRUE(player.started());
        QString service;
        ASSERT_TRUE(spinUntil([&] { return !(service = player.serviceName()).isEmpty(); }, 60s))
            << player.output().toStdString();
        ASSERT_TRUE(spinUntil([&] { return title(service) == QStringLiteral("Evening Walk"); }, 60s))
            << player.output().toStdString();
        // The song comes first, then the load settles at the position saved at quit: at least where the
        // first run was last seen, less one throttle step.
        qint64 restored = 0;
        ASSERT_TRUE(spinUntil([&] { return (restored = positionMs(service)) >= quitPosition - 1000; }, 30s))
            << restored << " vs " << quitPosition;
        EXPECT_LT(restored, quitPosition + 5000);
        EXPECT_EQ(status(service), QStringLiteral("Paused"));
        // Paused means paused: nothing moves on.
        spinUntil([] { return false; }, 300ms);
        EXPECT_EQ(status(service), QStringLiteral("Paused"));
        EXPECT_NEAR(double(positionMs(service)), double(restored), 50.0);
        EXPECT_TRUE(player.terminate()) << player.output().toStdString();
    }
}
