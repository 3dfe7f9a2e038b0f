// SPDX-License-Identifier: GPL-3.0-or-later
// The tray icon as a desktop panel sees it: the real program on an X display (Xvfb), registering its
// StatusNotifierItem with a fake watcher on the private bus, its menu driven over com.canonical.dbusmenu.
#include "support/audio_files.h"
#include "support/fake_bus_service.h"
#include "support/test_util.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using test_util::spinUntil;

namespace {

const QString kWatcher = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kProps = QStringLiteral("org.freedesktop.DBus.Properties");

// Answers Introspect, so that a caller can learn the watcher's methods and property types. The
// property names match those handled by Get in the test.
const char* const kWatcherXml =
    "<interface name=\"org.kde.StatusNotifierWatcher\">"
    "<method name=\"RegisterStatusNotifierItem\"><arg name=\"service\" type=\"s\" direction=\"in\"/></method>"
    "<method name=\"RegisterStatusNotifierHost\"><arg name=\"service\" type=\"s\" direction=\"in\"/></method>"
    "<property name=\"RegisteredStatusNotifierItems\" type=\"as\" access=\"read\"/>"
    "<property name=\"IsStatusNotifierHostRegistered\" type=\"b\" access=\"read\"/>"
    "<property name=\"ProtocolVersion\" type=\"i\" access=\"read\"/>"
    "</interface>";

/// One menu entry of the dbusmenu layout: its id and label.
struct MenuEntry {
    int id = 0;
    QString label;
};

// Walks one layout node, a structure of id, properties and children, depth first. The argument is
// a forward cursor, so the reads must follow that order. Children land in out before their parent:
// a root 0 without a label and with a child 5 "_Pause" gives the single entry {5, "Pause"}.
void readLayout(const QDBusArgument& arg, QList<MenuEntry>& out) {
    int id = 0;
    QVariantMap properties;
    arg.beginStructure();
    arg >> id >> properties;
    arg.beginArray();
    while (!arg.atEnd()) {
        // Each child comes as a variant holding a structure of its own, which is why the recursion
        // gets a new argument.
        QDBusVariant child;
        arg >> child;
        readLayout(child.variant().value<QDBusArgument>(), out);
    }
    arg.endArray();
    arg.endStructure();
    // Nodes without a label, such as the root or separators, are left out. The underscore marks an
    // access key in dbusmenu labels, so "_Quit" is stored as "Quit".
    if (properties.contains(QStringLiteral("label")))
        out << MenuEntry{id, properties.value(QStringLiteral("label")).toString().remove(QLatin1Char('_'))};
}

// Waits at most 5 s. A failure or time-out comes back as an error message, so callers check the
// reply's type before they read its arguments.
QDBusMessage blockingCall(QDBusMessage message) {
    // The player is another process: a blocking call is safe here.
    return QDBusConnection::sessionBus().call(message, QDBus::Block, 5000);
}

QList<MenuEntry> menuOf(const QString& service, const QString& path) {
    QDBusMessage m = QDBusMessage::createMethodCall(service, path, QStringLiteral("com.canonical.dbusmenu"),
                                                    QStringLiteral("GetLayout"));
    // Parent 0 is the root, depth -1 means all levels, and an empty name list asks for all
    // properties.
    m << 0 << -1 << QStringList();
    const QDBusMessage reply = blockingCall(m);
    QList<MenuEntry> entries;
    // GetLayout answers a revision and then the root node, hence argument 1. A failed call leaves
    // the list empty, and a polling caller simply tries again.
    if (reply.type() == QDBusMessage::ReplyMessage && reply.arguments().size() == 2)
        readLayout(reply.arguments().at(1).value<QDBusArgument>(), entries);
    return entries;
}

// Reads a property of the tray item; an invalid variant stands for a failed call, which the test
// then sees as an empty menu path.
QVariant itemProperty(const QString& service, const QString& name) {
    QDBusMessage m = QDBusMessage::createMethodCall(service, QStringLiteral("/StatusNotifierItem"), kProps,
                                                    QStringLiteral("Get"));
    m << QStringLiteral("org.kde.StatusNotifierItem") << name;
    const QDBusMessage reply = blockingCall(m);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    return reply.arguments().first().value<QDBusVariant>().variant();
}

// Reads the state over MPRIS, apart from the tray, so a menu click is judged by what the player
// does and not by what its menu says.
QString playbackStatus(const QString& service) {
    QDBusMessage m = QDBusMessage::createMethodCall(service, QStringLiteral("/org/mpris/MediaPlayer2"),
                                                    kProps, QStringLiteral("Get"));
    m << QStringLiteral("org.mpris.MediaPlayer2.Player") << QStringLiteral("PlaybackStatus");
    const QDBusMessage reply = blockingCall(m);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    return reply.arguments().first().value<QDBusVariant>().variant().toString();
}

// Compares the whole label and takes the first match. -1 means not found, so callers test for >=
// 0.
int entryId(const QList<MenuEntry>& entries, const QString& label) {
    for (const MenuEntry& e : entries)
        if (e.label == label)
            return e.id;
    return -1;
}

QStringList labels(const QList<MenuEntry>& entries) {
    QStringList out;
    for (const MenuEntry& e : entries)
        out << e.label;
    return out;
}

} // namespace

TEST(TrayIcon, registersWithTheWatcherAndItsMenuDrivesThePlayer) {
    // The player runs on the xcb platform here, which cannot start without a display, so the test
    // is skipped rather than failed.
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "needs an X display (the test command runs under xvfb-run)";
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "run inside dbus-run-session";
    // The fake watcher owns its name before the player starts, so the player finds a tray to
    // register with. Each handler gives the list of reply arguments for one method.
    FakeBusService watcher(
        kWatcher, QStringLiteral("/StatusNotifierWatcher"),
        {{QStringLiteral("Introspect"),
          [](const RecordedCall&) {
              return QVariantList{QStringLiteral("<node>") + QString::fromLatin1(kWatcherXml) +
                                  QStringLiteral("</node>")};
          }},
         {QStringLiteral("Get"),
          [](const RecordedCall& call) {
              // Get carries the interface name first and the property name second.
              const QString name = call.arguments.value(1).toString();
              if (name == QLatin1String("ProtocolVersion"))
                  return QVariantList{QVariant::fromValue(QDBusVariant(0))};
              if (name == QLatin1String("RegisteredStatusNotifierItems"))
                  return QVariantList{QVariant::fromValue(QDBusVariant(QStringList()))};
              // What remains of the described properties is IsStatusNotifierHostRegistered; true
              // tells the player that a panel is there to show icons.
              return QVariantList{QVariant::fromValue(QDBusVariant(true))};
          }},
         {QStringLiteral("RegisterStatusNotifierItem"), [](const RecordedCall&) { return QVariantList{}; }}});
    ASSERT_TRUE(watcher.registered());

    QTemporaryDir root;
    const QString file = root.filePath(QStringLiteral("Tray Song.wav"));
    test_audio::makeTone(file, QStringLiteral("wavenc"), 60000);
    QProcess player;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* folder : {"home", "xdg-data", "xdg-config", "xdg-cache", "data", "config"})
        QDir().mkpath(root.filePath(QString::fromLatin1(folder)));
    env.insert(QStringLiteral("HOME"), root.filePath(QStringLiteral("home")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), root.filePath(QStringLiteral("xdg-data")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), root.filePath(QStringLiteral("xdg-config")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), root.filePath(QStringLiteral("xdg-cache")));
    env.insert(QStringLiteral("TEMBRO_DATA_DIR"), root.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("TEMBRO_CONFIG_DIR"), root.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("TEMBRO_AUDIO_SINK"), QStringLiteral("fakesink sync=true"));
    player.setProcessEnvironment(env);
    player.setProcessChannelMode(QProcess::MergedChannels);
    player.start(QStringLiteral(TEMBRO_PLAYER_EXE), {file});
    ASSERT_TRUE(player.waitForStarted(10000));
    // Drains what the player has written since the last read, for use in failure messages.
    const auto output = [&] { return player.readAll().toStdString(); };

    ASSERT_TRUE(spinUntil(
        [&] { return !watcher.calls(QStringLiteral("RegisterStatusNotifierItem")).isEmpty(); }, 60s))
        << output();
    // The registration's argument is the bus name under which the item is reached; all later item
    // and menu calls go to it.
    const QString item =
        watcher.calls(QStringLiteral("RegisterStatusNotifierItem")).first().arguments.value(0).toString();
    ASSERT_FALSE(item.isEmpty());
    // The owner's pid ties the item to the process started here.
    EXPECT_EQ(qint64(QDBusConnection::sessionBus().interface()->servicePid(item).value()),
              player.processId());
    const QString menuPath = itemProperty(item, QStringLiteral("Menu")).value<QDBusObjectPath>().path();
    ASSERT_FALSE(menuPath.isEmpty());

    const QString mpris = QStringLiteral("org.mpris.MediaPlayer2.tembroplayer");
    // The menu offers "Pause" while a song plays, so playback has to be under way before that
    // entry is looked for.
    ASSERT_TRUE(spinUntil([&] { return playbackStatus(mpris) == QStringLiteral("Playing"); }, 60s))
        << output();
    QList<MenuEntry> menu;
    // Each poll fetches the layout anew and keeps it in menu, so the checks and the click below
    // use the ids of the last layout read, and a failure lists its labels.
    ASSERT_TRUE(spinUntil([&] {
        return entryId(menu = menuOf(item, menuPath), QStringLiteral("Pause")) >= 0;
    })) << labels(menu).join(QStringLiteral(", ")).toStdString();
    for (const char* label : {"Previous", "Next", "Hide Tembro Player", "Quit"})
        EXPECT_GE(entryId(menu, QString::fromLatin1(label)), 0) << label;

    // Sends the event a panel sends for a click. A reply shows that the call arrived, not that it
    // took effect, so the result is polled afterwards.
    const auto click = [&](int id) {
        QDBusMessage m = QDBusMessage::createMethodCall(
            item, menuPath, QStringLiteral("com.canonical.dbusmenu"), QStringLiteral("Event"));
        // Event takes id, event type, a data variant and an unsigned timestamp; the explicit uint
        // keeps the signature right.
        m << id << QStringLiteral("clicked") << QVariant::fromValue(QDBusVariant(0)) << uint(0);
        return blockingCall(m).type() == QDBusMessage::ReplyMessage;
    };
    ASSERT_TRUE(click(entryId(menu, QStringLiteral("Pause"))));
    ASSERT_TRUE(spinUntil([&] { return playbackStatus(mpris) == QStringLiteral("Paused"); }, 30s))
        << output();
    // The entry follows the state.
    EXPECT_TRUE(
        spinUntil([&] { return entryId(menu = menuOf(item, menuPath), QStringLiteral("Play")) >= 0; }));

    // menu was fetched again while waiting for "Play", so this id comes from the current layout.
    ASSERT_TRUE(click(entryId(menu, QStringLiteral("Quit"))));
    ASSERT_TRUE(spinUntil([&] { return player.state() == QProcess::NotRunning; }, 30s)) << output();
    // Tells an orderly quit from a crash, after which the exit code would mean nothing.
    EXPECT_EQ(player.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(player.exitCode(), 0) << output();
}
