// SPDX-License-Identifier: GPL-3.0-or-later
// One player per data folder: real second starts of the program, on this private session bus and
// without any bus.
#include "platform/debug_log.h"
#include "platform/preferences_store.h"
#include "services/local_music_service.h"
#include "support/audio_files.h"
#include "support/test_util.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using test_util::spinUntil;

namespace {

/// One start of tembro-player. Starts that share @p root share home, data and runtime folders.
class Start {
public:
    // The complete environment goes in before the start, since a child process takes its copy at
    // launch. dataDir is separate from root so that two starts can share home and runtime folder
    // and still keep different data, as the side-by-side test needs.
    Start(const QString& root, const QStringList& arguments, const QString& dataDir, bool withBus,
          const QString& workingDir = QString()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), root + QStringLiteral("/home"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), root + QStringLiteral("/xdg-data"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), root + QStringLiteral("/xdg-config"));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), root + QStringLiteral("/xdg-cache"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), root + QStringLiteral("/run"));
        env.insert(QStringLiteral("TEMBRO_DATA_DIR"), dataDir);
        env.insert(QStringLiteral("TEMBRO_CONFIG_DIR"), root + QStringLiteral("/config"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("TEMBRO_AUDIO_SINK"), QStringLiteral("fakesink sync=true"));
        // The tests read the player's log as evidence, so a quiet setting inherited from the
        // caller must not reach the child, and the verbose rules have to be on.
        env.remove(QStringLiteral("TEMBRO_QUIET_LOG"));
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QString::fromLatin1(DebugLog::kVerboseRules));
        // A path that does not exist makes the connection fail. Removing the variable instead
        // would not do, because a D-Bus client may then look for a session bus elsewhere.
        if (!withBus)
            env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                       QStringLiteral("unix:path=/nonexistent/bus"));
        _process.setProcessEnvironment(env);
        // Qt logs to stderr by default; merging it into stdout lets output() find log lines with
        // one read.
        _process.setProcessChannelMode(QProcess::MergedChannels);
        if (!workingDir.isEmpty())
            _process.setWorkingDirectory(workingDir);
        _process.start(QStringLiteral(TEMBRO_PLAYER_EXE), arguments);
    }
    // Ends a player that still runs, so that none outlives its test: terminate with up to 10 s to
    // leave, then kill. Locals are destroyed in reverse order, so a Start declared after its
    // Fixture is gone before the temporary folder is removed.
    ~Start() {
        if (_process.state() != QProcess::NotRunning) {
            _process.terminate();
            if (!_process.waitForFinished(10000)) {
                _process.kill();
                _process.waitForFinished(5000);
            }
        }
    }

    // True means the program was launched, not that it can take files yet; the tests wait for a
    // bus name or a log line after this.
    bool started() { return _process.waitForStarted(10000); }
    bool running() { return _process.state() == QProcess::Running; }
    /// Waits for the process to end by itself and answers its exit code (-1 when it did not end).
    int exitCode() {
        if (!_process.waitForFinished(60000))
            return -1;
        // A crash answers -1 as well, because the exit code has a meaning just for a normal exit.
        // A 0 therefore proves an orderly end.
        return _process.exitStatus() == QProcess::NormalExit ? _process.exitCode() : -1;
    }
    qint64 pid() const { return _process.processId(); }
    /// Everything written so far (kept, so it can be asked again).
    QString output() {
        // readAll empties the process's buffer. Without the appending, a line seen by one poll of
        // spinUntil would be missing from the next check.
        _output += QString::fromUtf8(_process.readAll());
        return _output;
    }

private:
    QProcess _process;
    QString _output;
};

// Matches by prefix, so a name with a suffix counts too, then keeps the names whose owner has this
// pid. That tells two players on the same bus apart. The list is empty until the player has taken
// its name, and a connected session bus is required.
QStringList mprisNamesOf(qint64 pid) {
    QStringList names;
    QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    for (const QString& name : bus->registeredServiceNames().value())
        if (name.startsWith(QStringLiteral("org.mpris.MediaPlayer2.tembroplayer")) &&
            qint64(bus->servicePid(name).value()) == pid)
            names << name;
    return names;
}

/// The song the player stored as its current one, read from its store as another reader would.
std::optional<int64_t> storedSongId(const QString& dataDir) {
    // Polling may begin before the player has made its store; that counts as no song yet, and no
    // store is opened on a missing file.
    if (!QFile::exists(dataDir + QStringLiteral("/preferences.sqlite")))
        return std::nullopt;
    SqlitePreferencesStore store(dataDir + QStringLiteral("/preferences.sqlite"));
    return store.getInt(QStringLiteral("last_played_song_id"));
}

// The folders of one test and a song to hand over. data is just a path here and is not created, so
// the player starts without a data folder.
struct Fixture {
    QTemporaryDir root;
    QString data;
    QString musicDir;
    QString song;
    Fixture() {
        data = root.filePath(QStringLiteral("data"));
        musicDir = root.filePath(QStringLiteral("elsewhere"));
        QDir().mkpath(musicDir);
        QDir().mkpath(root.filePath(QStringLiteral("home")));
        QDir().mkpath(root.filePath(QStringLiteral("run")));
        // The XDG rules ask for a runtime folder that its owner alone can enter, while mkpath
        // leaves the rights to the umask.
        QFile::setPermissions(root.filePath(QStringLiteral("run")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // The space in the name shows that it survives the command line and the handover in one
        // piece.
        song = musicDir + QStringLiteral("/Handed Over.wav");
        test_audio::makeTone(song, QStringLiteral("wavenc"), 30000);
    }
};

} // namespace

TEST(SingleInstance, aSecondStartHandsItsFileToTheRunningPlayerOverTheBus) {
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "run inside dbus-run-session";
    Fixture f;
    Start first(f.root.path(), {}, f.data, true);
    ASSERT_TRUE(first.started());
    // The MPRIS name is the sign that the first player is up; a second start before that could
    // find nobody to hand its file to.
    ASSERT_TRUE(spinUntil([&] { return !mprisNamesOf(first.pid()).isEmpty(); }, 60s))
        << first.output().toStdString();

    // Started from the song's folder with a relative name, as a file manager or a terminal would.
    Start second(f.root.path(), {QStringLiteral("Handed Over.wav")}, f.data, true, f.musicDir);
    ASSERT_TRUE(second.started());
    EXPECT_EQ(second.exitCode(), 0) << second.output().toStdString();
    EXPECT_TRUE(
        second.output().contains(QStringLiteral("Single instance: handed 1 files to the running player")))
        << second.output().toStdString();
    EXPECT_FALSE(second.output().contains(QStringLiteral("AudioService")))
        << "the second start never set up playback";

    // The id comes from the absolute path, while the second start got just "Handed Over.wav". A
    // match therefore shows that the name was resolved against the second start's folder, not the
    // first one's.
    const int64_t id = LocalMusicService::_stableId(f.song);
    // The second start may exit before the first has stored the song, hence the polling.
    ASSERT_TRUE(spinUntil([&] { return storedSongId(f.data) == id; }, 60s)) << first.output().toStdString();
    EXPECT_TRUE(first.output().contains(QStringLiteral("Opened from another start: 1 files; window raised")))
        << first.output().toStdString();
    EXPECT_TRUE(first.running());

    // A start without files only brings the window forward.
    Start third(f.root.path(), {}, f.data, true);
    ASSERT_TRUE(third.started());
    EXPECT_EQ(third.exitCode(), 0) << third.output().toStdString();
    ASSERT_TRUE(spinUntil(
        [&] { return first.output().contains(QStringLiteral("Opened from another start: 0 files")); }, 20s));
}

TEST(SingleInstance, withoutASessionBusTheRuntimeFolderSocketCarriesTheFiles) {
    Fixture f;
    Start first(f.root.path(), {}, f.data, false);
    ASSERT_TRUE(first.started());
    // No MPRIS name can be polled without a bus, so this log line is the sign of readiness. The
    // error is expected here, and the player goes on running.
    ASSERT_TRUE(
        spinUntil([&] { return first.output().contains(QStringLiteral("AudioService init error: ")); }, 60s))
        << first.output().toStdString();

    Start second(f.root.path(), {f.song}, f.data, false);
    ASSERT_TRUE(second.started());
    EXPECT_EQ(second.exitCode(), 0) << second.output().toStdString();
    ASSERT_TRUE(spinUntil([&] { return storedSongId(f.data) == LocalMusicService::_stableId(f.song); }, 60s))
        << first.output().toStdString();
    EXPECT_TRUE(first.running());
}

// Empty on an error, a time-out of 5 s or an empty reply, which a polling caller reads as "not
// yet". Get wraps its value in a variant, so it is unwrapped twice.
QString playbackStatus(const QString& service) {
    QDBusMessage m = QDBusMessage::createMethodCall(service, QStringLiteral("/org/mpris/MediaPlayer2"),
                                                    QStringLiteral("org.freedesktop.DBus.Properties"),
                                                    QStringLiteral("Get"));
    m << QStringLiteral("org.mpris.MediaPlayer2.Player") << QStringLiteral("PlaybackStatus");
    const QDBusMessage reply = QDBusConnection::sessionBus().call(m, QDBus::Block, 5000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    return reply.arguments().first().value<QDBusVariant>().variant().toString();
}

// The desktop entry's actions: a start with --play-pause or --next drives the running player and
// leaves; the window stays as it was.
TEST(SingleInstance, theDesktopEntrysActionsReachTheRunningPlayer) {
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "run inside dbus-run-session";
    Fixture f;
    const QString second = f.musicDir + QStringLiteral("/Second.wav");
    test_audio::makeTone(second, QStringLiteral("wavenc"), 30000);
    // Two songs, so that --next has another one to move to.
    Start first(f.root.path(), {f.song, second}, f.data, true);
    ASSERT_TRUE(first.started());
    QString service;
    // The lambda also assigns service, which keeps the found name for the calls below; value(0) is
    // empty while the list is.
    ASSERT_TRUE(spinUntil([&] { return !(service = mprisNamesOf(first.pid()).value(0)).isEmpty(); }, 60s))
        << first.output().toStdString();
    // --play-pause toggles, so the player must be playing first for "Paused" to be the expected
    // result.
    ASSERT_TRUE(spinUntil([&] { return playbackStatus(service) == QStringLiteral("Playing"); }, 60s))
        << first.output().toStdString();

    Start pause(f.root.path(), {QStringLiteral("--play-pause")}, f.data, true);
    ASSERT_TRUE(pause.started());
    EXPECT_EQ(pause.exitCode(), 0) << pause.output().toStdString();
    EXPECT_TRUE(pause.output().contains(QStringLiteral("handed the action play-pause")))
        << pause.output().toStdString();
    ASSERT_TRUE(spinUntil([&] { return playbackStatus(service) == QStringLiteral("Paused"); }, 30s))
        << first.output().toStdString();

    const std::optional<int64_t> before = storedSongId(f.data);
    Start next(f.root.path(), {QStringLiteral("--next")}, f.data, true);
    ASSERT_TRUE(next.started());
    EXPECT_EQ(next.exitCode(), 0) << next.output().toStdString();
    // An empty optional also differs from before, so the first condition keeps a missing value
    // from passing as a new song. With before at 11, nullopt keeps waiting and 12 ends it.
    ASSERT_TRUE(spinUntil([&] { return storedSongId(f.data) && storedSongId(f.data) != before; }, 30s))
        << first.output().toStdString();
    EXPECT_FALSE(first.output().contains(QStringLiteral("window raised")))
        << "an action leaves the window be";
}

TEST(SingleInstance, playersWithDifferentDataFoldersRunSideBySide) {
    Fixture f;
    Start first(f.root.path(), {}, f.data, true);
    ASSERT_TRUE(first.started());
    ASSERT_TRUE(spinUntil([&] { return !mprisNamesOf(first.pid()).isEmpty(); }, 60s))
        << first.output().toStdString();

    // Same root, so home and runtime folder are shared and the data folder alone sets the two
    // players apart.
    Start second(f.root.path(), {f.song}, f.root.filePath(QStringLiteral("other-data")), true);
    ASSERT_TRUE(second.started());
    ASSERT_TRUE(spinUntil([&] { return !mprisNamesOf(second.pid()).isEmpty(); }, 60s))
        << second.output().toStdString();
    EXPECT_TRUE(first.running());
    EXPECT_TRUE(second.running());
    ASSERT_TRUE(spinUntil(
        [&] {
            return storedSongId(f.root.filePath(QStringLiteral("other-data"))) ==
                   LocalMusicService::_stableId(f.song);
        },
        60s))
        << second.output().toStdString();
    // Checked after the second player has stored its song, since an earlier look would prove
    // little.
    EXPECT_FALSE(storedSongId(f.data).has_value()) << "the first player's store is untouched";
}
