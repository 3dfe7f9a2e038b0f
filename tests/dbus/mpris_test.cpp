// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/startup.h"
#include "audio/mpris_session.h"
#include "platform/async.h"
#include "platform/debug_log.h"
#include "platform/platform.h"
#include "services/audio_handler.h"
#include "services/tag_service.h"
#include "support/audio_files.h"
#include "support/audio_stream_server.h"
#include "support/fifo_watch.h"
#include "support/fresh_state.h"
#include "support/hanging_source.h"
#include "support/tagged_files.h"
#include "support/test_util.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <gst/gst.h>

#include <gtest/gtest.h>

#include <limits>
#include <memory>

using namespace std::chrono_literals;
using test_util::spinUntil;

namespace {

// Plays the part of a desktop media client against a real session bus and checks what the player
// answers over MPRIS as well as the state of its handler. Most tests create a KorvaneAudioHandler,
// attach an MprisSession to it and then talk to the returned service name through Client, which
// has a bus connection of its own. A reply only says that a command arrived, so tests wait with
// spinUntil, which also runs the event loop the player needs in order to act. SignalRecorder has
// to be watching before the action whose signals are checked. The fixture makes the sound files
// once for the suite and resets stored state before each test.
const QString kPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString kRoot = QStringLiteral("org.mpris.MediaPlayer2");
const QString kPlayer = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString kProps = QStringLiteral("org.freedesktop.DBus.Properties");

/// Records the player's D-Bus signals as a desktop client sees them.
class SignalRecorder : public QObject {
    Q_OBJECT
public:
    // One map per signal, in order of arrival. A single action can spread its properties over
    // several signals, so tests search the whole list rather than look at one entry.
    QList<QVariantMap> changes;
    // Positions in microseconds, in order of arrival. Tests count the entries to tell how many
    // seeks were really carried out.
    QList<qlonglong> seeks;

public Q_SLOTS:
    void onPropertiesChanged(const QString& interface, const QVariantMap& changed, const QStringList&) {
        // PropertiesChanged is one signal for all interfaces of the object, with the interface
        // name as its first argument, so changes of the root interface have to be dropped here.
        if (interface == kPlayer)
            changes << changed;
    }
    void onSeeked(qlonglong position) { seeks << position; }
};

/// A desktop media client on its own connection. Calls are asynchronous and awaited on the event
/// loop, because the player answers on this same thread.
class Client {
public:
    // A named connection is separate from QDBusConnection::sessionBus(), so calls travel through
    // the bus daemon as those of another program would. The name is a key for the whole process: a
    // second Client alive at the same time would get this same connection, so a test keeps one at
    // a time.
    Client()
        : _bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("mpris-client"))) {}
    // Frees the name, so the next test's Client opens a new connection. The link itself closes
    // once _bus, the last reference, is destroyed after this body.
    ~Client() { QDBusConnection::disconnectFromBus(QStringLiteral("mpris-client")); }

    // Subscribes the recorder to signals from this one service. Tests declare the recorder after
    // the client, so it is destroyed first, and Qt then drops its subscriptions. The slot
    // parameters must fit the D-Bus types of the signals, or nothing is delivered.
    void watch(const QString& service, SignalRecorder* recorder) {
        _bus.connect(service, kPath, kProps, QStringLiteral("PropertiesChanged"), recorder,
                     SLOT(onPropertiesChanged(QString, QVariantMap, QStringList)));
        // Seeked is declared by the Player interface itself, while PropertiesChanged belongs to
        // the standard Properties interface, hence the different interface argument.
        _bus.connect(service, kPath, kPlayer, QStringLiteral("Seeked"), recorder, SLOT(onSeeked(qlonglong)));
    }

    // Sends one method call to the MPRIS object and runs the event loop until it is finished.
    // Failures are not thrown: the caller gets a message of type ErrorMessage and has to check
    // type() where that matters.
    QDBusMessage call(const QString& service, const QString& interface, const QString& method,
                      const QVariantList& args = {}) {
        QDBusMessage m = QDBusMessage::createMethodCall(service, kPath, interface, method);
        // The C++ type of each argument decides its D-Bus type, so callers write
        // qlonglong(2000000) for a position: a plain int would go out as a 32-bit value and not
        // fit a method that takes 64 bits.
        m.setArguments(args);
        // The call's own limit of 5 s is shorter than the 10 s wait below, so a call that nobody
        // answers finishes as a timeout error before the wait gives up, and reply() has a message
        // to return.
        QDBusPendingCall pending = _bus.asyncCall(m, 5000);
        spinUntil([&] { return pending.isFinished(); }, 10s);
        return pending.reply();
    }

    // Reads a property through the standard Get method. A failed read gives an invalid QVariant,
    // which converts to an empty string, 0 or false; a test that must know whether an answer came
    // checks isValid().
    QVariant get(const QString& service, const QString& interface, const QString& name) {
        const QDBusMessage reply = call(service, kProps, QStringLiteral("Get"), {interface, name});
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return {};
        // Get returns its value inside a D-Bus variant, which arrives as a QDBusVariant; the
        // second variant() call takes the real value out.
        return reply.arguments().first().value<QDBusVariant>().variant();
    }

    // Metadata is a map nested in a variant. QtDBus doesn't unpack such a map by itself but hands
    // over a QDBusArgument, which has to be streamed into a QVariantMap. If the read fails, the
    // map stays empty, so lookups give default values.
    QVariantMap metadata(const QString& service) {
        const QVariant v = get(service, kPlayer, QStringLiteral("Metadata"));
        QVariantMap map;
        if (v.canConvert<QDBusArgument>())
            v.value<QDBusArgument>() >> map;
        return map;
    }

    // Writes a property of the Player interface. True means only that the reply was not an error;
    // the change itself may come later, so tests go on to wait for the handler's state.
    bool set(const QString& service, const QString& name, const QVariant& value) {
        // Set expects its third argument to be a variant. Without the QDBusVariant wrapper a
        // volume would go out as a bare double and the call would not match the method's
        // signature.
        const QDBusMessage reply = call(service, kProps, QStringLiteral("Set"),
                                        {kPlayer, name, QVariant::fromValue(QDBusVariant(value))});
        return reply.type() == QDBusMessage::ReplyMessage;
    }

    QDBusConnection& bus() { return _bus; }

private:
    QDBusConnection _bus;
};

class MprisTest : public ::testing::Test {
protected:
    // The two application names are set before any session is attached, because tests expect to
    // read them back as Identity and DesktopEntry. The sound files are made once here, since the
    // tests only read them.
    static void SetUpTestSuite() {
        QGuiApplication::setApplicationDisplayName(QStringLiteral("Tembro Player"));
        QGuiApplication::setDesktopFileName(QStringLiteral("tembro-player"));
        // Held by pointer so that TearDownTestSuite can delete the directory and its files at a
        // fixed time, not during the destruction of static objects.
        dir = std::make_unique<QTemporaryDir>();
        longTone = dir->filePath(QStringLiteral("long.wav"));
        shortTone = dir->filePath(QStringLiteral("short.wav"));
        // Long enough that no song ends by itself while a slow machine runs the test.
        test_audio::makeTone(longTone, QStringLiteral("wavenc"), 30000);
        // Serves as the body of the WAV stream and fills a queue that is replaced before it is
        // played, so its 300 ms never have to last through a check.
        test_audio::makeTone(shortTone, QStringLiteral("wavenc"), 300);
        mp3Tone = dir->filePath(QStringLiteral("tone.mp3"));
        test_audio::makeTone(mp3Tone, test_audio::encoderFor(QStringLiteral("mp3")), 600);
    }
    static void TearDownTestSuite() { dir.reset(); }

    // A fatal failure in SetUp makes GoogleTest skip the test body, so every test may rely on a
    // connected session bus and on fresh stored state.
    void SetUp() override {
        test_util::freshState();
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "run inside dbus-run-session";
    }

    // Builds a song whose texts follow from its id, so a test can tell songs apart: id 1 gives
    // "Song 1" by "Artist 1". The duration is in milliseconds, while MPRIS counts in microseconds;
    // 0 stands for a song without a stored length.
    static Song song(int64_t id, const QString& path, int64_t duration = 30000) {
        return Song{.id = id,
                    .title = QStringLiteral("Song %1").arg(id),
                    .artist = QStringLiteral("Artist %1").arg(id),
                    .album = QStringLiteral("Album"),
                    .duration = duration,
                    .data = path,
                    .artworkUrl = QStringLiteral("https://art.example/%1.jpg").arg(id)};
    }

    // Static because SetUpTestSuite fills these before the first fixture object exists; inline so
    // that they need no definition outside the class.
    static inline std::unique_ptr<QTemporaryDir> dir;
    static inline QString longTone;
    static inline QString shortTone;
    static inline QString mp3Tone;
};

} // namespace

TEST_F(MprisTest, publishesIdentityMetadataAndStatus) {
    KorvaneAudioHandler handler;
    MprisSession* session = MprisSession::attach(&handler);
    const QString service = session->serviceName();
    EXPECT_EQ(service, QStringLiteral("org.mpris.MediaPlayer2.tembroplayer"));
    Client client;

    EXPECT_EQ(client.get(service, kRoot, QStringLiteral("Identity")).toString(),
              QStringLiteral("Tembro Player"));
    EXPECT_EQ(client.get(service, kRoot, QStringLiteral("DesktopEntry")).toString(),
              QStringLiteral("tembro-player"));
    EXPECT_EQ(client.get(service, kPlayer, QStringLiteral("PlaybackStatus")).toString(),
              QStringLiteral("Stopped"));
    // Nothing is queued yet, so there is no next song. The same property has to turn true once the
    // queue is set below.
    EXPECT_FALSE(client.get(service, kPlayer, QStringLiteral("CanGoNext")).toBool());

    // Two songs at index 0, so that CanGoNext has a song to go to. CanGoPrevious is expected to be
    // true as well, even on the first song.
    ASSERT_NO_THROW(test_util::run(handler.playQueue({song(1, longTone), song(-42, longTone)}, 0)));
    EXPECT_EQ(client.get(service, kPlayer, QStringLiteral("PlaybackStatus")).toString(),
              QStringLiteral("Playing"));
    const QVariantMap meta = client.metadata(service);
    // The track id has to be a valid D-Bus object path, which is why the song id is the last
    // element of a path and is not sent as a number.
    EXPECT_EQ(meta.value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>().path(),
              QStringLiteral("/org/tembroplayer/track/1"));
    EXPECT_EQ(meta.value(QStringLiteral("xesam:title")).toString(), QStringLiteral("Song 1"));
    EXPECT_EQ(meta.value(QStringLiteral("xesam:artist")).toStringList(),
              QStringList{QStringLiteral("Artist 1")}); // the artist alone: desktops name the player
    EXPECT_EQ(meta.value(QStringLiteral("xesam:album")).toString(), QStringLiteral("Album"));
    // The song's 30000 ms times 1000 gives 30000000 microseconds.
    EXPECT_EQ(meta.value(QStringLiteral("mpris:length")).toLongLong(), 30000000);
    EXPECT_EQ(meta.value(QStringLiteral("mpris:artUrl")).toString(),
              QStringLiteral("https://art.example/1.jpg"));
    for (const char* name : {"CanGoNext", "CanGoPrevious", "CanPlay", "CanPause", "CanSeek", "CanControl"})
        EXPECT_TRUE(client.get(service, kPlayer, QString::fromLatin1(name)).toBool()) << name;
    EXPECT_EQ(client.get(service, kPlayer, QStringLiteral("Rate")).toDouble(), 1.0);
    EXPECT_EQ(client.get(service, kPlayer, QStringLiteral("Volume")).toDouble(), 1.0);
    // The engine is seen past 100 ms first. Playback only moves forward from there, so the
    // Position read afterwards must be above 100000 microseconds, however long the call takes.
    ASSERT_TRUE(spinUntil([&] { return handler.player().position() > 100ms; }));
    EXPECT_GT(client.get(service, kPlayer, QStringLiteral("Position")).toLongLong(), 100000);
}

// Commands from the desktop reach the handler, and every change comes back as PropertiesChanged
// (Position never among them).
TEST_F(MprisTest, clientDrivesThePlayer) {
    KorvaneAudioHandler handler;
    const QString service = MprisSession::attach(&handler)->serviceName();
    Client client;
    SignalRecorder recorder;
    // Subscribed before the queue starts, so that no change from the first song on is missed.
    client.watch(service, &recorder);
    ASSERT_NO_THROW(
        test_util::run(handler.playQueue({song(1, longTone), song(-42, longTone), song(3, longTone)}, 0)));

    client.call(service, kPlayer, QStringLiteral("Next"));
    // The skip has finished once the engine is ready again (a pause before that would be overridden
    // by the skip's own play, as with any player).
    ASSERT_TRUE(spinUntil([&] {
        // All three conditions are needed: the index can change before the new song is loaded, and
        // a loaded song need not be playing yet.
        return handler.currentIndex() == 1 && handler.player().processingState() == ProcessingState::ready &&
               handler.player().playing();
    }));
    // An object path element may hold only letters, digits and underscores, so the minus sign of
    // id -42 is written as "m": the path ends in "m42".
    EXPECT_EQ(client.metadata(service).value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>().path(),
              QStringLiteral("/org/tembroplayer/track/m42"));
    // Signals are delivered by the event loop independently of the replies, so the recorder may
    // still be behind at this point.
    ASSERT_TRUE(spinUntil([&] {
        for (const QVariantMap& c : recorder.changes)
            if (c.contains(QStringLiteral("Metadata")))
                return true;
        return false;
    }));

    client.call(service, kPlayer, QStringLiteral("PlayPause"));
    // The first toggle has to take effect before the second is sent; otherwise the second could
    // act on a player that is still playing.
    ASSERT_TRUE(spinUntil([&] { return !handler.player().playing(); }));
    EXPECT_EQ(client.get(service, kPlayer, QStringLiteral("PlaybackStatus")).toString(),
              QStringLiteral("Paused"));
    client.call(service, kPlayer, QStringLiteral("PlayPause"));
    ASSERT_TRUE(spinUntil([&] { return handler.player().playing(); }));
    EXPECT_EQ(client.get(service, kPlayer, QStringLiteral("PlaybackStatus")).toString(),
              QStringLiteral("Playing"));

    client.call(service, kPlayer, QStringLiteral("Previous"));
    ASSERT_TRUE(spinUntil([&] {
        return handler.currentIndex() == 0 && handler.player().processingState() == ProcessingState::ready &&
               handler.player().playing();
    }));

    // Seeking: Seeked follows the completed seek; a SetPosition for another track is ignored.
    client.call(service, kPlayer, QStringLiteral("SetPosition"),
                {QVariant::fromValue(QDBusObjectPath(QStringLiteral("/org/tembroplayer/track/3"))),
                 qlonglong(2000000)});
    client.call(service, kPlayer, QStringLiteral("SetPosition"),
                {QVariant::fromValue(QDBusObjectPath(QStringLiteral("/org/tembroplayer/track/1"))),
                 qlonglong(1500000)});
    ASSERT_TRUE(spinUntil([&] { return !recorder.seeks.isEmpty(); }));
    // Exactly one entry is expected. Track 3 was not the current track, so its request for 2 s
    // left no Seeked, and only the 1.5 s request for track 1 did.
    EXPECT_EQ(recorder.seeks, QList<qlonglong>{1500000});
    // The song plays on after the seek, so the position may already be later than the target but
    // not earlier.
    EXPECT_GE(client.get(service, kPlayer, QStringLiteral("Position")).toLongLong(), 1500000);

    client.call(service, kPlayer, QStringLiteral("Stop"));
    // Stop unloads the source and leaves the engine idle, which is what sets "Stopped" apart from
    // the "Paused" seen above.
    ASSERT_TRUE(spinUntil([&] { return handler.player().processingState() == ProcessingState::idle; }));
    EXPECT_EQ(client.get(service, kPlayer, QStringLiteral("PlaybackStatus")).toString(),
              QStringLiteral("Stopped"));

    // The condition is never true, so this simply runs the event loop for the full 50 ms; the
    // result is of no interest.
    spinUntil([] { return false; }, 50ms); // let the last signals arrive
    for (const QVariantMap& c : recorder.changes)
        EXPECT_FALSE(c.contains(QStringLiteral("Position")));
}

TEST_F(MprisTest, loopStatusAndShuffleMapToTheModes) {
    KorvaneAudioHandler handler;
    const QString service = MprisSession::attach(&handler)->serviceName();
    Client client;
    // The queue is set but not played, since the modes have to work without playback.
    ASSERT_NO_THROW(test_util::run(handler.setQueue({song(1, longTone), song(2, longTone)}, 0)));
    EXPECT_EQ(client.get(service, kPlayer, QStringLiteral("LoopStatus")).toString(), QStringLiteral("None"));

    ASSERT_TRUE(client.set(service, QStringLiteral("LoopStatus"), QStringLiteral("Track")));
    // The reply to Set can come before the mode is applied. The mapping checked here is Track to
    // one, Playlist to all and, further down, None to off.
    ASSERT_TRUE(spinUntil([&] { return handler.repeatMode() == TembroRepeatMode::one; }));
    ASSERT_TRUE(client.set(service, QStringLiteral("LoopStatus"), QStringLiteral("Playlist")));
    ASSERT_TRUE(spinUntil([&] { return handler.repeatMode() == TembroRepeatMode::all; }));
    EXPECT_EQ(client.get(service, kPlayer, QStringLiteral("LoopStatus")).toString(),
              QStringLiteral("Playlist"));

    ASSERT_TRUE(client.set(service, QStringLiteral("Shuffle"), true));
    // The repeat mode is still "all" from the step above, so this also checks that turning shuffle
    // on clears a mode that was in use.
    ASSERT_TRUE(spinUntil([&] { return handler.shuffleEnabled(); }));
    // Shuffle and repeat exclude each other, and the desktop sees it.
    EXPECT_EQ(handler.repeatMode(), TembroRepeatMode::off);
    EXPECT_EQ(client.get(service, kPlayer, QStringLiteral("LoopStatus")).toString(), QStringLiteral("None"));
    EXPECT_TRUE(client.get(service, kPlayer, QStringLiteral("Shuffle")).toBool());

    // The opposite direction, started by the handler and not by the desktop: choosing a repeat
    // mode turns shuffle off. The call is awaited, so the properties can be read right after it.
    test_util::run(handler.applyRepeatMode(TembroRepeatMode::one));
    EXPECT_EQ(client.get(service, kPlayer, QStringLiteral("LoopStatus")).toString(), QStringLiteral("Track"));
    EXPECT_FALSE(client.get(service, kPlayer, QStringLiteral("Shuffle")).toBool());

    // 0.5 is the volume boost's lowest step; only lower volumes reach the user's own gain.
    ASSERT_TRUE(client.set(service, QStringLiteral("Volume"), 0.5));
    ASSERT_TRUE(spinUntil([&] { return handler.volume() == 0.5 && handler.volumeBoost() == 0.5; }));
    // Volumes above 1.0 are accepted: 1.5 is taken up by the boost and reads back as 1.5, not
    // capped at 1.0.
    ASSERT_TRUE(client.set(service, QStringLiteral("Volume"), 1.5));
    ASSERT_TRUE(spinUntil([&] { return handler.volumeBoost() == 1.5; }));
    EXPECT_DOUBLE_EQ(client.get(service, kPlayer, QStringLiteral("Volume")).toDouble(), 1.5);
}

// A live stream has no length and cannot seek, whatever its record says, and whatever its header says
// (a WAV stream's header announces a length).
TEST_F(MprisTest, streamsHaveNoLengthAndCannotSeek) {
    AudioStreamServer server;
    server.route(QStringLiteral("/radio"), AudioStreamServer::Mode::chunked, test_util::readFile(mp3Tone));
    // The body is a whole WAV file, so its header announces the tone's 300 ms to the engine
    // although the stream goes on.
    server.route(QStringLiteral("/radio.wav"), AudioStreamServer::Mode::endless,
                 test_util::readFile(shortTone), 200, "audio/x-wav");
    server.setBodyDuration(QStringLiteral("/radio.wav"), 300);
    KorvaneAudioHandler handler;
    const QString service = MprisSession::attach(&handler)->serviceName();
    Client client;
    // Both streams go through the same handler, so the second one also replaces a live stream that
    // is already playing.
    for (const char* path : {"/radio", "/radio.wav"}) {
        SCOPED_TRACE(path);
        const QString url = server.url(QString::fromLatin1(path));
        ASSERT_NO_THROW(test_util::run(handler.playQueue({Song{.id = -5,
                                                               .title = QStringLiteral("Loop FM"),
                                                               .artist = QStringLiteral("Radio"),
                                                               .data = url,
                                                               .uri = url,
                                                               .sourceKind = SongSourceKind::radio}},
                                                         0)));
        // Any length in the stream's header would be known once the engine is ready; checking
        // earlier could pass just because nothing had been read.
        ASSERT_TRUE(spinUntil([&] { return handler.player().processingState() == ProcessingState::ready; }));
        const QVariantMap meta = client.metadata(service);
        EXPECT_EQ(meta.value(QStringLiteral("xesam:title")).toString(), QStringLiteral("Loop FM"));
        // The key has to be missing altogether, since a length of 0 would still be a statement
        // about the stream. A failure prints the length that was published.
        EXPECT_FALSE(meta.contains(QStringLiteral("mpris:length")))
            << meta.value(QStringLiteral("mpris:length")).toLongLong();
        EXPECT_FALSE(client.get(service, kPlayer, QStringLiteral("CanSeek")).toBool());
        EXPECT_FALSE(handler.player().duration().has_value());
    }
}

// Outside numbers saturate: a seek by the largest offset acts like Next (past the end) instead of
// wrapping round to a restart; the smallest goes to the start; a position past the end is ignored.
TEST_F(MprisTest, hugeSeekOffsetsAndPositionsSaturate) {
    KorvaneAudioHandler handler;
    const QString service = MprisSession::attach(&handler)->serviceName();
    Client client;
    SignalRecorder recorder;
    client.watch(service, &recorder);
    ASSERT_NO_THROW(test_util::run(handler.playQueue({song(1, longTone), song(2, longTone)}, 0)));
    // The position has to be above zero for the next step to test anything: the largest offset
    // plus 0 still fits in 64 bits, but plus 200000 microseconds it no longer does.
    ASSERT_TRUE(spinUntil([&] { return handler.player().position() > 200ms; }));

    // 9223372036854775807 plus the current position would wrap to a large negative number, which
    // reads as "before the start". Held at the maximum, it lies past the 30 s song and therefore
    // leads to the next one.
    client.call(service, kPlayer, QStringLiteral("Seek"), {std::numeric_limits<qlonglong>::max()});
    ASSERT_TRUE(spinUntil([&] {
        return handler.currentIndex() == 1 && handler.player().processingState() == ProcessingState::ready &&
               handler.player().playing();
    }));
    EXPECT_TRUE(recorder.seeks.isEmpty()) << "no seek, least of all to the start";

    // Names the song that is current after the skip. With any other track the requests below would
    // be ignored for that reason and say nothing about their positions.
    const QDBusObjectPath track(QStringLiteral("/org/tembroplayer/track/2"));
    // The first request lies far past the end and has to leave no trace. The second, at 4 s, is
    // valid and gives the test a signal to wait for: if the first had been acted on, it would be
    // the first entry in the list.
    client.call(service, kPlayer, QStringLiteral("SetPosition"),
                {QVariant::fromValue(track), std::numeric_limits<qlonglong>::max()});
    client.call(service, kPlayer, QStringLiteral("SetPosition"),
                {QVariant::fromValue(track), qlonglong(4000000)});
    ASSERT_TRUE(spinUntil([&] { return recorder.seeks.size() == 1; }));
    EXPECT_EQ(recorder.seeks.first(), 4000000);
    // The smallest offset has to end at exactly 0 within the current song. The index check below
    // makes sure it isn't taken as Previous, though the song at index 0 would be available.
    client.call(service, kPlayer, QStringLiteral("Seek"), {std::numeric_limits<qlonglong>::min()});
    ASSERT_TRUE(spinUntil([&] { return recorder.seeks.size() == 2; }));
    EXPECT_EQ(recorder.seeks.last(), 0);
    EXPECT_EQ(handler.currentIndex(), 1);
}

// While a source is still loading nothing is heard, so the desktop is not told "Playing" yet.
TEST_F(MprisTest, playingIsSaidOnlyOnceSoundPlays) {
    AudioStreamServer server;
    // This route keeps the engine in its loading state, which gives the test a steady state to
    // look at.
    server.route(QStringLiteral("/slow"), AudioStreamServer::Mode::stall);
    KorvaneAudioHandler handler;
    const QString service = MprisSession::attach(&handler)->serviceName();
    Client client;
    const QString url = server.url(QStringLiteral("/slow"));
    // The first song is an ordinary file, so the status is known to be "Playing" before the skip,
    // and "Paused" afterwards is a real change.
    ASSERT_NO_THROW(
        test_util::run(handler.playQueue({song(1, longTone), Song{.id = -6,
                                                                  .title = QStringLiteral("Slow FM"),
                                                                  .artist = QStringLiteral("Radio"),
                                                                  .data = url,
                                                                  .uri = url,
                                                                  .sourceKind = SongSourceKind::radio}},
                                         0)));
    EXPECT_EQ(client.get(service, kPlayer, QStringLiteral("PlaybackStatus")).toString(),
              QStringLiteral("Playing"));

    client.call(service, kPlayer, QStringLiteral("Next"));
    // The address is checked together with the state, so that the loading seen is that of the slow
    // stream and not of the song before it.
    ASSERT_TRUE(spinUntil([&] {
        return handler.player().uri().toString() == url &&
               handler.player().processingState() == ProcessingState::loading;
    }));
    EXPECT_EQ(client.get(service, kPlayer, QStringLiteral("PlaybackStatus")).toString(),
              QStringLiteral("Paused"));
    // The metadata already belongs to the new song while the status still waits for sound; the two
    // don't change together.
    EXPECT_EQ(client.metadata(service).value(QStringLiteral("xesam:title")).toString(),
              QStringLiteral("Slow FM"));
}

// A FIFO handed over by the desktop is never opened (that would wait for a writer with the whole
// player frozen): the player goes on answering, and the item fails like a file that cannot be played.
TEST_F(MprisTest, openUriOfAFifoFailsWithoutFreezingThePlayer) {
    test_util::FifoWatch fifo(dir->filePath(QStringLiteral("fifo.mp3")));
    // The rest of the test rests on a real FIFO being there, since a missing file would fail as
    // well, but for another reason.
    ASSERT_TRUE(fifo.made());
    KorvaneAudioHandler handler;
    const QString service = MprisSession::attach(&handler)->serviceName();
    Client client;
    // Set up before the call, because a failure signalled before the spy exists would not be
    // counted.
    QSignalSpy failed(&handler, &KorvaneAudioHandler::songFailed);

    const QDBusMessage reply =
        client.call(service, kPlayer, QStringLiteral("OpenUri"),
                    {QUrl::fromLocalFile(dir->filePath(QStringLiteral("fifo.mp3"))).toString()});
    // The call itself succeeds: OpenUri reports only that the address was taken, and the
    // unplayable file shows up later through songFailed.
    EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage);
    // The file is looked at on the engine's worker: the failure comes a moment after the answer.
    ASSERT_TRUE(spinUntil([&] { return failed.size() == 1; }));
    EXPECT_EQ(client.get(service, kPlayer, QStringLiteral("PlaybackStatus")).toString(),
              QStringLiteral("Stopped"));
    // With no tags read, the title is the file name without its extension: "fifo.mp3" gives
    // "fifo".
    EXPECT_EQ(failed.first().at(0).value<Song>().title, QStringLiteral("fifo"));
    EXPECT_FALSE(handler.player().playing());
    // Checked after the failure has arrived, so the whole handling of the file lies behind it and
    // no reader may have appeared at any time.
    EXPECT_FALSE(fifo.readerSeen());

    // And the player still plays what comes next.
    client.call(service, kPlayer, QStringLiteral("OpenUri"), {QUrl::fromLocalFile(longTone).toString()});
    // Each check is a new Get over the bus, which runs the event loop itself while the outer wait
    // is still in progress.
    ASSERT_TRUE(spinUntil([&] {
        return client.get(service, kPlayer, QStringLiteral("PlaybackStatus")) == QStringLiteral("Playing");
    }));
}

// A source whose open hangs (a file on a hung network mount) leaves the player answering: the desktop
// still gets replies, its next OpenUri waits behind the open, and plays once the open gives up.
TEST_F(MprisTest, answersWhileAnOpenHangsAndPlaysTheNextUriOnceItReturns) {
    // Declared before the handler and so destroyed after it: the hook stays in place for as long
    // as the engine exists.
    test_util::HangingOpen hang;
    KorvaneAudioHandler handler;
    const QString service = MprisSession::attach(&handler)->serviceName();
    Client client;
    // Loaded on the engine directly and not awaited, because waiting would hold the test until the
    // open is released, which only the test itself can do.
    fireAndForget(handler.player().load(test_util::HangingOpen::url(QStringLiteral("stuck.mp3"))),
                  QStringLiteral("Held load: "));
    // Only once the open is really stuck do the answers below show anything.
    ASSERT_TRUE(spinUntil([&] { return hang.holding(); }));

    EXPECT_EQ(
        client.call(service, kPlayer, QStringLiteral("OpenUri"), {QUrl::fromLocalFile(longTone).toString()})
            .type(),
        QDBusMessage::ReplyMessage);
    EXPECT_TRUE(client.get(service, kPlayer, QStringLiteral("PlaybackStatus")).isValid());
    // Proves the order: both replies above came while the open was still held.
    EXPECT_TRUE(hang.holding()) << "the player answered only after the open had given up";
    EXPECT_NE(client.get(service, kPlayer, QStringLiteral("PlaybackStatus")), QStringLiteral("Playing"));

    // From here on the waiting address can load. The same OpenUri has to lead to playback without
    // being sent again.
    hang.release();
    ASSERT_TRUE(spinUntil([&] {
        return client.get(service, kPlayer, QStringLiteral("PlaybackStatus")) == QStringLiteral("Playing");
    }));
    EXPECT_EQ(handler.player().uri().toLocalFile(), longTone);
    // The stuck source is opened only once; taking up the next address does not try it again.
    EXPECT_EQ(hang.opens(), 1);
}

// Library songs carry no stored length (the scanner reads no tags): the length the engine finds is
// published, and the desktop can seek in them. An unknown length never counts as "past the end".
TEST_F(MprisTest, aSongWithoutAStoredLengthGetsTheEnginesAndSeeks) {
    KorvaneAudioHandler handler;
    const QString service = MprisSession::attach(&handler)->serviceName();
    Client client;
    SignalRecorder recorder;
    client.watch(service, &recorder);
    ASSERT_NO_THROW(test_util::run(handler.playQueue({song(1, longTone, 0), song(2, longTone, 0)}, 0)));
    // The song was queued with length 0, so this key can only come from the length the engine
    // finds after loading.
    ASSERT_TRUE(spinUntil([&] { return client.metadata(service).contains(QStringLiteral("mpris:length")); }));
    // The engine measures the length, so it may differ a little from the nominal 30 s; the
    // tolerance is 50000 microseconds, or 50 ms.
    EXPECT_NEAR(double(client.metadata(service).value(QStringLiteral("mpris:length")).toLongLong()),
                30000000.0, 50000.0);
    EXPECT_TRUE(client.get(service, kPlayer, QStringLiteral("CanSeek")).toBool());

    // "playerctl position 20"
    client.call(service, kPlayer, QStringLiteral("SetPosition"),
                {QVariant::fromValue(QDBusObjectPath(QStringLiteral("/org/tembroplayer/track/1"))),
                 qlonglong(20000000)});
    // If a missing length were taken as 0, 20 s would lie past the end and the request would be
    // dropped, so this wait would fail.
    ASSERT_TRUE(spinUntil([&] { return !recorder.seeks.isEmpty(); }));
    EXPECT_EQ(recorder.seeks.first(), 20000000);
    // "playerctl position 5+": forward within the song, not on to the next one.
    client.call(service, kPlayer, QStringLiteral("Seek"), {qlonglong(5000000)});
    ASSERT_TRUE(spinUntil([&] { return recorder.seeks.size() == 2; }));
    // The engine may report the first seek a few milliseconds short of 20 s (it lands on a sample
    // block), so "5 s on" is measured from there.
    EXPECT_GE(recorder.seeks.last(), 24900000);
    // 20 s plus 5 s stays inside the 30 s song, so the relative seek must not turn into a skip.
    EXPECT_EQ(handler.currentIndex(), 0);
    EXPECT_GE(client.get(service, kPlayer, QStringLiteral("Position")).toLongLong(), 24900000);
}

// The user's volume from the desktop's sound menu stays through song changes, a play after muting and
// a restart; the player's own resets act on another gain.
TEST_F(MprisTest, theUsersVolumeSurvivesSongsMutingAndRestarts) {
    {
        // The inner block destroys the first handler before the second one starts. Stored state is
        // reset only in SetUp, so the second handler finds what the first one saved.
        KorvaneAudioHandler handler;
        const QString service = MprisSession::attach(&handler)->serviceName();
        Client client;
        ASSERT_NO_THROW(test_util::run(handler.playQueue({song(1, longTone), song(2, longTone)}, 0)));
        ASSERT_TRUE(client.set(service, QStringLiteral("Volume"), 0.3));
        // An exact comparison is fine here: D-Bus carries the double unchanged, so the handler
        // holds the same 0.3 that was sent.
        ASSERT_TRUE(spinUntil([&] { return handler.volume() == 0.3; }));

        client.call(service, kPlayer, QStringLiteral("Next"));
        ASSERT_TRUE(spinUntil([&] {
            return handler.currentIndex() == 1 &&
                   handler.player().processingState() == ProcessingState::ready && handler.player().playing();
        }));
        EXPECT_DOUBLE_EQ(client.get(service, kPlayer, QStringLiteral("Volume")).toDouble(), 0.3);

        // Muting from the desktop is simply volume 0. The pause and play that follow must not
        // bring the sound back.
        ASSERT_TRUE(client.set(service, QStringLiteral("Volume"), 0.0));
        client.call(service, kPlayer, QStringLiteral("Pause"));
        ASSERT_TRUE(spinUntil([&] { return !handler.player().playing(); }));
        client.call(service, kPlayer, QStringLiteral("Play"));
        ASSERT_TRUE(spinUntil([&] { return handler.player().playing(); }));
        EXPECT_DOUBLE_EQ(client.get(service, kPlayer, QStringLiteral("Volume")).toDouble(), 0.0);
        // Starts at -1, a value no volume has, so a property that was not read can't pass for 0.
        double rendered = -1;
        // Reads the gain from the GStreamer element that applies it, so the check covers what is
        // heard and not only what the Volume property reports.
        g_object_get(handler.player().element("user_volume"), "volume", &rendered, nullptr);
        EXPECT_DOUBLE_EQ(rendered, 0.0);
        ASSERT_TRUE(client.set(service, QStringLiteral("Volume"), 0.6));
        // The handler must have taken the new volume before the block ends and destroys it, or the
        // next start might not find 0.6.
        ASSERT_TRUE(spinUntil([&] { return handler.volume() == 0.6; }));
    }
    // The next start, on the same store.
    KorvaneAudioHandler handler;
    const QString service = MprisSession::attach(&handler)->serviceName();
    Client client;
    // No wait is needed: the stored volume has to be in place by the time the session is attached,
    // so a desktop never sees a default first.
    EXPECT_DOUBLE_EQ(client.get(service, kPlayer, QStringLiteral("Volume")).toDouble(), 0.6);
}

// "playerctl open": a file or a web address given by the desktop plays at once as a one-song queue.
TEST_F(MprisTest, openUriPlaysAFileOrAStreamAtOnce) {
    AudioStreamServer server;
    server.route(QStringLiteral("/live"), AudioStreamServer::Mode::chunked, test_util::readFile(mp3Tone));
    KorvaneAudioHandler handler;
    const QString service = MprisSession::attach(&handler)->serviceName();
    Client client;
    // Two songs are queued without playing, so a queue of one song below shows that OpenUri
    // replaced the queue and didn't add to it.
    ASSERT_NO_THROW(test_util::run(handler.setQueue({song(1, shortTone), song(2, shortTone)}, 0)));

    client.call(service, kPlayer, QStringLiteral("OpenUri"), {QUrl::fromLocalFile(longTone).toString()});
    ASSERT_TRUE(spinUntil([&] {
        return client.get(service, kPlayer, QStringLiteral("PlaybackStatus")) == QStringLiteral("Playing");
    }));
    EXPECT_EQ(handler.songQueue().size(), 1);
    EXPECT_EQ(client.metadata(service).value(QStringLiteral("xesam:title")).toString(),
              QStringLiteral("long"));
    EXPECT_EQ(handler.player().uri().toLocalFile(), longTone);

    client.call(service, kPlayer, QStringLiteral("OpenUri"), {server.url(QStringLiteral("/live"))});
    ASSERT_TRUE(spinUntil([&] {
        // The engine keeps the user's wish to play across loads: wait for the stream to have loaded.
        const ProcessingState state = handler.player().processingState();
        // The address and the play flag can both be right before any data has come, so loading and
        // idle are ruled out too; buffering or ready will do.
        return handler.player().uri().toString() == server.url(QStringLiteral("/live")) &&
               handler.player().playing() && state != ProcessingState::loading &&
               state != ProcessingState::idle;
    }));
    EXPECT_EQ(handler.songQueue().size(), 1);
    EXPECT_TRUE(handler.player().isLive());
    // Nothing in the call says that this is a stream; the song gets the radio kind from its web
    // address, and so it can't be seeked.
    EXPECT_EQ(handler.currentSongOrNull()->sourceKind, SongSourceKind::radio);
    EXPECT_FALSE(client.get(service, kPlayer, QStringLiteral("CanSeek")).toBool());

    // What the player decodes, by the names file managers use.
    const QStringList types = client.get(service, kRoot, QStringLiteral("SupportedMimeTypes")).toStringList();
    // Only these names must be there; the list may hold more. Some formats appear under two names,
    // such as audio/wav and audio/x-wav, because programs differ in which one they use.
    for (const char* type : {"audio/mpeg", "audio/mp4", "audio/aac", "audio/wav", "audio/x-wav", "audio/flac",
                             "audio/ogg", "audio/opus", "audio/x-ms-wma", "audio/x-aiff"})
        EXPECT_TRUE(types.contains(QString::fromLatin1(type))) << type;
}

// A file from outside every library folder, given by "playerctl open": its tags are read and reach the
// desktop and the queue (which the views read), not the file name.
TEST_F(MprisTest, openUriFileShowsItsTagsOnceRead) {
    std::unique_ptr<PathProvider> savedPaths =
        std::make_unique<FixedPathProvider>(dir->filePath(QStringLiteral("tag-data")));
    // The swap puts the test's folder in place and keeps the earlier provider in savedPaths; the
    // same swap at the end puts it back.
    std::swap(Platform::instance().pathsImpl, savedPaths);
    // TagService is a single object for the whole process, so it is reset before and after, to
    // keep tags from passing between this test and others.
    TagService::instance().resetForTest();
    const QString file = dir->filePath(QStringLiteral("02-square.mp3"));
    // The tagged title, "Square Song", differs from what the file name "02-square" would give, so
    // a title taken from the name can't pass the check.
    tagged_files::make(
        file,
        {QStringLiteral("Square Song"), QStringLiteral("Eco Tester"), QStringLiteral("Shapes"), {}, {}});
    {
        KorvaneAudioHandler handler;
        const QString service = MprisSession::attach(&handler)->serviceName();
        Client client;
        client.call(service, kPlayer, QStringLiteral("OpenUri"), {QUrl::fromLocalFile(file).toString()});
        // Reading the tags takes a while after OpenUri has answered; until then the title can
        // still be the one from the file name.
        EXPECT_TRUE(spinUntil([&] {
            return client.metadata(service).value(QStringLiteral("xesam:title")).toString() ==
                   QStringLiteral("Square Song");
        })) << client.metadata(service).value(QStringLiteral("xesam:title")).toString().toStdString();
        EXPECT_EQ(client.metadata(service).value(QStringLiteral("xesam:artist")).toStringList(),
                  QStringList{QStringLiteral("Eco Tester")});
        // Guards the two checks below, which reach through the current song and need one to be
        // there.
        ASSERT_TRUE(handler.currentSongOrNull());
        EXPECT_EQ(handler.currentSongOrNull()->title, QStringLiteral("Square Song"));
        EXPECT_EQ(handler.currentSongOrNull()->artist, QStringLiteral("Eco Tester"));
    }
    TagService::instance().resetForTest();
    std::swap(Platform::instance().pathsImpl, savedPaths);
}

// Position changes all the time and is never sent in PropertiesChanged: the interface says so, as
// MPRIS asks, so that clients poll it.
TEST_F(MprisTest, positionIsIntrospectedAsNotEmittingChanges) {
    KorvaneAudioHandler handler;
    const QString service = MprisSession::attach(&handler)->serviceName();
    Client client;
    // Introspect takes no arguments and returns the object's interfaces as one XML string.
    const QDBusMessage reply = client.call(service, QStringLiteral("org.freedesktop.DBus.Introspectable"),
                                           QStringLiteral("Introspect"));
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage);
    QXmlStreamReader xml(reply.arguments().value(0).toString());
    // These remember the last interface and property opened. An annotation element sits inside the
    // property it describes, so when one is met, property names its owner.
    QString interface, property;
    QHash<QString, QString> emits; // property of the Player interface → its annotation
    QStringList properties;
    // atEnd() is also true after a parse error, so broken XML ends the loop; the checks below then
    // fail for want of entries.
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const auto attrs = xml.attributes();
        if (xml.name() == QLatin1String("interface"))
            interface = attrs.value(QLatin1String("name")).toString();
        else if (xml.name() == QLatin1String("property") && interface == kPlayer)
            properties << (property = attrs.value(QLatin1String("name")).toString());
        else if (xml.name() == QLatin1String("annotation") && interface == kPlayer &&
                 attrs.value(QLatin1String("name")) ==
                     QLatin1String("org.freedesktop.DBus.Property.EmitsChangedSignal"))
            emits.insert(property, attrs.value(QLatin1String("value")).toString());
    }
    // The D-Bus default is that a property does announce its changes, so only Position needs an
    // annotation and PlaybackStatus must have none.
    EXPECT_EQ(emits.value(QStringLiteral("Position")), QStringLiteral("false"));
    EXPECT_FALSE(emits.contains(QStringLiteral("PlaybackStatus")));
    for (const char* name :
         {"PlaybackStatus", "LoopStatus", "Rate", "Shuffle", "Metadata", "Volume", "Position", "MinimumRate",
          "MaximumRate", "CanGoNext", "CanGoPrevious", "CanPlay", "CanPause", "CanSeek", "CanControl"})
        EXPECT_TRUE(properties.contains(QString::fromLatin1(name))) << name;
    // The written-out interface still answers: a property read and a method call.
    EXPECT_EQ(client.get(service, kPlayer, QStringLiteral("PlaybackStatus")).toString(),
              QStringLiteral("Stopped"));
    // Nothing is queued, so only the kind of reply counts: Play has to be answered normally even
    // when there is nothing to play.
    EXPECT_EQ(client.call(service, kPlayer, QStringLiteral("Play")).type(), QDBusMessage::ReplyMessage);
}

TEST_F(MprisTest, takenNameFallsBackToAnInstanceName) {
    // A bus name belongs to a connection and not to a process, so a second named connection can
    // stand in for another running player.
    QDBusConnection other =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("other-player"));
    // Registering fails if the name already has an owner, so this also relies on earlier tests
    // having let go of it along with their handlers.
    ASSERT_TRUE(other.registerService(QStringLiteral("org.mpris.MediaPlayer2.tembroplayer")));
    {
        KorvaneAudioHandler handler;
        const QString service = MprisSession::attach(&handler)->serviceName();
        // The process id makes the fallback name unique among running players, and clients still
        // find it by its org.mpris.MediaPlayer2 prefix.
        EXPECT_EQ(service, QStringLiteral("org.mpris.MediaPlayer2.tembroplayer.instance%1")
                               .arg(QCoreApplication::applicationPid()));
        Client client;
        EXPECT_EQ(client.get(service, kRoot, QStringLiteral("Identity")).toString(),
                  QStringLiteral("Tembro Player"));
    }
    // Given back explicitly, because the variable keeps the connection open until the test ends.
    // Later tests need the plain name to be free.
    other.unregisterService(QStringLiteral("org.mpris.MediaPlayer2.tembroplayer"));
    QDBusConnection::disconnectFromBus(QStringLiteral("other-player"));
}

TEST_F(MprisTest, unavailableBusThrows) {
    KorvaneAudioHandler handler;
    // Connecting to a bad address doesn't throw; it gives a connection that isn't connected.
    // Attaching is the step that has to turn this into an exception.
    QDBusConnection broken =
        QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"), QStringLiteral("broken"));
    EXPECT_THROW(MprisSession::attach(&handler, broken), std::runtime_error);
    QDBusConnection::disconnectFromBus(QStringLiteral("broken"));
}

// The start-up step builds the handler and publishes it; start-up logs the success.
TEST_F(MprisTest, startupPublishesTheHandler) {
    // Empties the list first, so the success message found below comes from this start.
    DebugLog::clearRecent();
    Startup startup;
    // Replaces the step that would bring up the user interface with one that does nothing, so the
    // rest of start-up runs without windows.
    startup.steps.startUi = [](QStringList) {};
    // The handler comes back as a raw pointer that this test owns and deletes at the end.
    KorvaneAudioHandler* handler = test_util::run(startup.main({}));
    ASSERT_NE(handler, nullptr);
    EXPECT_TRUE(DebugLog::recent().contains(QStringLiteral("AudioService.init() succeeded.")));
    // Asks the bus daemon itself who is registered, and so doesn't depend on what the player
    // believes.
    EXPECT_TRUE(QDBusConnection::sessionBus().interface()->isServiceRegistered(
        QStringLiteral("org.mpris.MediaPlayer2.tembroplayer")));
    // Work that start-up leaves for after the launch may still be running; it is given time to
    // finish before the handler is deleted and startup goes out of scope.
    spinUntil([&] { return startup.postLaunchDone(); });
    delete handler;
}

#include "mpris_test.moc"
