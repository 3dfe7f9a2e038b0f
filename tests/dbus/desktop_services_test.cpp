// SPDX-License-Identifier: GPL-3.0-or-later
// The player among the desktop's services: MPRIS window commands and library metadata, the song-change
// notification and the sleep inhibition, each against a fake service on the private bus that records
// what it was asked.
#include "app/desktop_integration.h"
#include "audio/mpris_session.h"
#include "platform/native_path.h"
#include "platform/path_provider.h"
#include "platform/platform.h"
#include "platform/preference_keys.h"
#include "platform/sleep_inhibitor.h"
#include "services/audio_handler.h"
#include "services/desktop_settings.h"
#include "services/localization.h"
#include "services/player_service.h"
#include "services/tag_service.h"
#include "support/audio_files.h"
#include "support/fake_bus_service.h"
#include "support/fake_launchers.h"
#include "support/fresh_state.h"
#include "support/tagged_files.h"
#include "support/test_util.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusUnixFileDescriptor>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QImage>
#include <QQuickWindow>
#include <QSystemTrayIcon>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

using namespace std::chrono_literals;
using test_util::run;
using test_util::spinUntil;

namespace {

// Plays short queues through PlayerService and checks what the desktop gets to see: MPRIS
// properties, notifications, sleep inhibitions, the tray and the window's title and place. The
// fakes register on the private session bus under the well-known names and record calls, and the
// tests compare those records. PlayerService, its handler and DesktopIntegration outlive each
// test, so SetUp() points them at the current fixture and TearDown() brings playback to a stop.
// Most steps take effect through the event loop, which is why an action is followed by a wait
// before its result is checked.
const QString kMprisPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString kProps = QStringLiteral("org.freedesktop.DBus.Properties");

// Reads one property through the standard Properties interface. An error, a timeout or an empty
// reply gives an invalid variant, which turns into false or an empty map in the callers and makes
// their checks fail.
QVariant mprisGet(const QString& service, const QString& interface, const QString& name) {
    QDBusMessage m = QDBusMessage::createMethodCall(service, kMprisPath, kProps, QStringLiteral("Get"));
    m << interface << name;
    // The session being asked lives in this same process, so the call must not block: the event
    // loop has to turn for it to be answered. The call gives up after 5 seconds, before the 10
    // second wait does.
    QDBusPendingCall pending = QDBusConnection::sessionBus().asyncCall(m, 5000);
    spinUntil([&] { return pending.isFinished(); }, 10s);
    const QDBusMessage reply = pending.reply();
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    // Get returns its value wrapped in a D-Bus variant. For Metadata, what is inside is still a
    // QDBusArgument, which demarshalled() turns into a map.
    return reply.arguments().first().value<QDBusVariant>().variant();
}

// Calls a method without arguments on the root interface, where Raise and Quit belong. The reply
// is not examined; callers check the effect instead.
void mprisCall(const QString& service, const QString& method) {
    QDBusMessage m =
        QDBusMessage::createMethodCall(service, kMprisPath, QStringLiteral("org.mpris.MediaPlayer2"), method);
    QDBusPendingCall pending = QDBusConnection::sessionBus().asyncCall(m, 5000);
    spinUntil([&] { return pending.isFinished(); }, 10s);
}

// Qt leaves a nested string-to-variant dictionary undecoded as a QDBusArgument. Any other kind of
// value gives an empty map.
QVariantMap demarshalled(const QVariant& v) {
    QVariantMap map;
    if (v.canConvert<QDBusArgument>())
        v.value<QDBusArgument>() >> map;
    return map;
}

// Fixture around one shared handler and one shared tone file. The per-test parts are the
// preferences store, the focus flag and the links from the singletons to this object.
class DesktopServicesTest : public ::testing::Test {
protected:
    // The display name and desktop file name set here are the ones expected later as application
    // name and icon of a notification and at the end of the window title. The 30 second tone
    // outlasts the short steps of a test, so songs do not end by themselves in between.
    static void SetUpTestSuite() {
        QGuiApplication::setApplicationDisplayName(QStringLiteral("Tembro Player"));
        QGuiApplication::setDesktopFileName(QStringLiteral("tembro-player"));
        dir = std::make_unique<QTemporaryDir>();
        tone = dir->filePath(QStringLiteral("tone.wav"));
        test_audio::makeTone(tone, QStringLiteral("wavenc"), 30000);
    }
    // Removes the folder when the suite ends instead of leaving it to the destruction of static
    // objects at program exit.
    static void TearDownTestSuite() { dir.reset(); }

    void SetUp() override {
        // Points into the fresh store, so tests can read what the services saved without going
        // through them.
        prefs = &test_util::freshState();
        Localization::instance().init();
        // Texts such as "Playing music" are compared literally, so the language is fixed.
        Localization::instance().setLocale(QStringLiteral("en"));
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "run inside dbus-run-session";
        PlayerService& player = PlayerService::instance();
        // The handler is attached once and reused by the following tests, because PlayerService
        // keeps it from one test to the next.
        if (!player.isAttached())
            run(player.attachHandler(new KorvaneAudioHandler()));
        handler = player.audioHandler();
        ASSERT_NE(handler, nullptr) << "another test left the playback facade without its handler";
        DesktopIntegration& d = DesktopIntegration::instance();
        // Both buses are set to the private session bus. logind normally lives on the system bus;
        // this way the fake one is found, and the real one is not asked.
        d.setBuses(QDBusConnection::sessionBus(), QDBusConnection::sessionBus());
        // The lambda captures this fixture, while DesktopIntegration lives longer, so it has to be
        // set again for each test.
        d.windowFocused = [this] { return focused; };
        d.followPlayer();
    }
    // Stopping makes the player let go of a sleep inhibition. The wait lets that call finish, so
    // that a late reply does not fall into the next test. The handler can be null here if SetUp()
    // failed early.
    void TearDown() override {
        if (handler)
            run(handler->stop());
        spinUntil([] { return !DesktopIntegration::instance().inhibitor().busy(); }, 5s);
    }

    // The index alone is not enough: it can already name the new song while that is still loading.
    // Ready and playing together show that it has really started.
    bool playingAt(int index) const {
        return handler->currentIndex() == index &&
               handler->player().processingState() == ProcessingState::ready && handler->player().playing();
    }

    // Builds a song that plays the shared tone. An empty artist becomes "Artist 2" for id 2,
    // whereas an empty album stays empty, so a test can leave it out by passing QString().
    static Song song(int64_t id, const QString& artist = {}, const QString& album = QStringLiteral("Album")) {
        return Song{.id = id,
                    .title = QStringLiteral("Song %1").arg(id),
                    .artist = artist.isEmpty() ? QStringLiteral("Artist %1").arg(id) : artist,
                    .album = album,
                    .duration = 30000,
                    .data = tone};
    }

    static inline std::unique_ptr<QTemporaryDir> dir;
    static inline QString tone;
    MemoryPreferencesStore* prefs = nullptr;
    KorvaneAudioHandler* handler = nullptr;
    // Read by the windowFocused callback; a test sets it to act as if the player's window were in
    // front.
    bool focused = false;
};

} // namespace

// Raise and Quit reach the application (Quit pauses first, so the position is kept), and Metadata
// carries what only the library knows: the file's address, its track number and album artist.
TEST_F(DesktopServicesTest, mprisRaisesQuitsAndTellsTheLibrarysMetadata) {
    // The variable changes its meaning: it first holds the test's own provider, and after the swap
    // the original one, which the swap at the end of the test puts back.
    std::unique_ptr<PathProvider> savedPaths =
        std::make_unique<FixedPathProvider>(dir->filePath(QStringLiteral("tag-data")));
    std::swap(Platform::instance().pathsImpl, savedPaths);
    // Done after the swap, so that the tag service starts again with the test's folder and knows
    // no tags from before.
    TagService::instance().resetForTest();
    // The space and the non-ASCII letter force percent-encoding in the file's address; a plain
    // name would not show whether it is encoded correctly.
    const QString file = dir->filePath(QStringLiteral("07 track ü.mp3"));
    const tagged_files::Tags tags{.title = QStringLiteral("Seventh"),
                                  .artist = QStringLiteral("Solo Singer"),
                                  .album = QStringLiteral("Shared"),
                                  .albumArtist = QStringLiteral("Various Artists"),
                                  .track = 7};
    tagged_files::make(file, tags);
    auto closer = std::make_unique<FakeWindowCloser>();
    // Kept for looking at the count after ownership has moved to the platform; it is valid until
    // the reset near the end of the test.
    FakeWindowCloser* closes = closer.get();
    Platform::instance().windowCloserImpl = std::move(closer);

    MprisSession* session = MprisSession::attach(handler);
    const QString service = session->serviceName();
    int raised = 0;
    // The callback stands in for bringing the window to the front and just counts.
    DesktopIntegration::instance().attachMediaSession(session, handler, [&] { ++raised; });
    const QString root = QStringLiteral("org.mpris.MediaPlayer2");
    EXPECT_TRUE(mprisGet(service, root, QStringLiteral("CanRaise")).toBool());
    EXPECT_TRUE(mprisGet(service, root, QStringLiteral("CanQuit")).toBool());

    Song local{
        .id = 70, .title = QStringLiteral("Seventh"), .artist = QStringLiteral("Solo Singer"), .data = file};
    TagService::instance().requestTags({local});
    // Tags are read in the background. Waiting for the track number before playing makes sure the
    // metadata can carry it from the first read.
    ASSERT_TRUE(spinUntil([&] { return TagService::instance().discAndTrack(local).second == 7; }));
    ASSERT_NO_THROW(run(PlayerService::instance().playQueue({local, song(2)}, 0)));
    ASSERT_TRUE(spinUntil([&] { return playingAt(0); }));
    const QString player = QStringLiteral("org.mpris.MediaPlayer2.Player");
    QVariantMap meta = demarshalled(mprisGet(service, player, QStringLiteral("Metadata")));
    EXPECT_EQ(meta.value(QStringLiteral("xesam:url")).toString(),
              QString::fromLatin1(native_path::fileUri(file)));
    // Decoding the address must lead back to the same path, in addition to the exact comparison
    // above.
    EXPECT_EQ(QUrl(meta.value(QStringLiteral("xesam:url")).toString()).toLocalFile(), file);
    EXPECT_EQ(meta.value(QStringLiteral("xesam:trackNumber")).toInt(), 7);
    // MPRIS defines the album artist as a list of strings, even when there is just one.
    EXPECT_EQ(meta.value(QStringLiteral("xesam:albumArtist")).toStringList(),
              QStringList{QStringLiteral("Various Artists")});

    // A song the tags say nothing about gets neither number nor album artist.
    ASSERT_NO_THROW(run(PlayerService::instance().next()));
    ASSERT_TRUE(spinUntil([&] { return playingAt(1); }));
    meta = demarshalled(mprisGet(service, player, QStringLiteral("Metadata")));
    EXPECT_EQ(meta.value(QStringLiteral("xesam:url")).toString(),
              QString::fromLatin1(native_path::fileUri(tone)));
    EXPECT_FALSE(meta.contains(QStringLiteral("xesam:trackNumber")));
    EXPECT_FALSE(meta.contains(QStringLiteral("xesam:albumArtist")));

    mprisCall(service, QStringLiteral("Raise"));
    EXPECT_TRUE(spinUntil([&] { return raised == 1; }));

    // The saved position is expected to be at least 300 ms. Quitting earlier could leave a value
    // that cannot be told from one that was never saved.
    ASSERT_TRUE(spinUntil([&] { return handler->player().position() > 300ms; }));
    mprisCall(service, QStringLiteral("Quit"));
    // Quit must end in a single request to the window closer. The fake records it instead of
    // closing, so the test can go on and read the saved state.
    ASSERT_TRUE(spinUntil([&] { return closes->requests == 1; }));
    EXPECT_FALSE(handler->player().playing());
    EXPECT_EQ(prefs->getInt(pref_keys::lastSongId), 2);
    EXPECT_GE(prefs->getInt(pref_keys::lastPosition).value_or(0), 300) << "quit keeps the position";

    // The handler stays in use for the next tests, so the session attached to it is removed first.
    // The tag service is then reset before the paths are swapped back, which ends its use of the
    // test folder's data.
    delete session;
    Platform::instance().windowCloserImpl.reset();
    TagService::instance().resetForTest();
    std::swap(Platform::instance().pathsImpl, savedPaths);
}

// One notification per song that starts playing, each in place of the one before; none while the
// window is in front or the switch is off; tags reach a markup-reading server as plain text.
TEST_F(DesktopServicesTest, songChangesAreNotifiedInPlaceOfThePreviousOne) {
    // The fake hands out 100, 101 and so on. Each later notification must name the number returned
    // for the one before it.
    uint nextId = 100;
    FakeBusService server(
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
        {{QStringLiteral("GetCapabilities"),
          [](const RecordedCall&) {
              // Announcing body-markup tells the player that the body is read as markup, which is
              // why "&" and "<" must arrive escaped below.
              return QVariantList{QStringList{QStringLiteral("body"), QStringLiteral("body-markup")}};
          }},
         {QStringLiteral("Notify"),
          [&nextId](const RecordedCall&) { return QVariantList{QVariant::fromValue(nextId++)}; }}});
    ASSERT_TRUE(server.registered());
    const QString cover = dir->filePath(QStringLiteral("cover.png"));
    // Twice as wide as high and larger than the picture sent, so that both the scaling and the
    // kept proportions show: 600 becomes 256, and 300 becomes 300 * 256 / 600 = 128.
    QImage picture(600, 300, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(cover));
    Song first = song(1, QStringLiteral("Ann & Bo"), QStringLiteral("Live <1>"));
    first.artworkUrl = QUrl::fromLocalFile(cover).toString();
    // Has neither album nor artwork, to check that the body then has no separator and the hints no
    // picture.
    Song unknownAlbum = song(2, {}, QString());

    ASSERT_NO_THROW(run(PlayerService::instance().playQueue({first, unknownAlbum, song(3)}, 0)));
    ASSERT_TRUE(spinUntil([&] { return server.calls(QStringLiteral("Notify")).size() == 1; }));
    RecordedCall call = server.calls(QStringLiteral("Notify")).at(0);
    // Notify takes eight arguments: application name, number to replace, icon, summary, body,
    // actions, hints and timeout. The indexes below follow that order, and the size is checked
    // first because they are read directly.
    ASSERT_EQ(call.arguments.size(), 8);
    EXPECT_EQ(call.arguments[0].toString(), QStringLiteral("Tembro Player"));
    // Zero means that nothing is replaced, as befits the first notification.
    EXPECT_EQ(call.arguments[1].toUInt(), 0u);
    EXPECT_EQ(call.arguments[2].toString(), QStringLiteral("tembro-player")); // the icon of the desktop entry
    EXPECT_EQ(call.arguments[3].toString(), QStringLiteral("Song 1"));
    EXPECT_EQ(call.arguments[4].toString(), QStringLiteral("Ann &amp; Bo · Live &lt;1&gt;"));
    const QVariantMap hints = demarshalled(call.arguments[6]);
    ASSERT_TRUE(hints.contains(QStringLiteral("image-data")));
    {
        // It has to be const: on a non-const QDBusArgument, beginStructure() is the overload that
        // writes. The fields must then be read in exactly the order in which they were sent.
        const QDBusArgument image = hints.value(QStringLiteral("image-data")).value<QDBusArgument>();
        int width = 0, height = 0, stride = 0, bits = 0, channels = 0;
        bool alpha = false;
        QByteArray bytes;
        image.beginStructure();
        image >> width >> height >> stride >> alpha >> bits >> channels >> bytes;
        image.endStructure();
        EXPECT_EQ(width, 256);
        EXPECT_EQ(height, 128);
        EXPECT_EQ(channels, 4);
        EXPECT_EQ(bits, 8);
        // The stride is the length of a row in bytes. Without padding it would be 256 * 4 = 1024,
        // and the whole picture 1024 * 128 = 131072 bytes.
        EXPECT_EQ(bytes.size(), stride * height);
        ASSERT_GE(bytes.size(), 4);
        // The hint wants the bytes as red, green, blue, alpha. Qt's 32-bit formats hold blue first
        // in memory on little-endian machines, so an unconverted picture would begin with 0 here.
        EXPECT_EQ(uchar(bytes[0]), 255); // red, as drawn
        EXPECT_EQ(uchar(bytes[1]), 0);
    }

    ASSERT_NO_THROW(run(PlayerService::instance().next()));
    ASSERT_TRUE(spinUntil([&] { return server.calls(QStringLiteral("Notify")).size() == 2; }));
    call = server.calls(QStringLiteral("Notify")).at(1);
    // The second call replaces 100, the number returned for the first, so the desktop shows one
    // notification that changes and not a growing pile.
    EXPECT_EQ(call.arguments[1].toUInt(), 100u) << "replaces the previous notification";
    EXPECT_EQ(call.arguments[3].toString(), QStringLiteral("Song 2"));
    EXPECT_EQ(call.arguments[4].toString(), QStringLiteral("Artist 2"));
    EXPECT_FALSE(demarshalled(call.arguments[6]).contains(QStringLiteral("image-data")));

    // A pause and a resume are no new song.
    ASSERT_NO_THROW(run(PlayerService::instance().togglePlayPause()));
    ASSERT_TRUE(spinUntil([&] { return !handler->player().playing(); }));
    ASSERT_NO_THROW(run(PlayerService::instance().togglePlayPause()));
    ASSERT_TRUE(spinUntil([&] { return playingAt(1); }));

    // In front: song 3 is not told; the next song told (2 again) shows that none went out meanwhile.
    focused = true;
    ASSERT_NO_THROW(run(PlayerService::instance().next()));
    // Waits until song 3 really plays, so that the moment for its notification falls while the
    // window counts as focused.
    ASSERT_TRUE(spinUntil([&] { return playingAt(2); }));
    focused = false;
    ASSERT_NO_THROW(run(PlayerService::instance().previous()));
    ASSERT_TRUE(spinUntil([&] { return server.calls(QStringLiteral("Notify")).size() == 3; }));
    call = server.calls(QStringLiteral("Notify")).at(2);
    EXPECT_EQ(call.arguments[3].toString(), QStringLiteral("Song 2"));
    // The second call was answered with 101. Finding that number here shows again that no
    // notification was sent for song 3.
    EXPECT_EQ(call.arguments[1].toUInt(), 101u);

    // Switched off: song 3 is not told either.
    DesktopSettings::instance().setSongNotifications(false);
    ASSERT_NO_THROW(run(PlayerService::instance().next()));
    ASSERT_TRUE(spinUntil([&] { return playingAt(2); }));
    DesktopSettings::instance().setSongNotifications(true);
    // The switch must also be written to the preferences, not just held in memory.
    EXPECT_EQ(prefs->getBool(pref_keys::songNotifications), true);
    ASSERT_NO_THROW(run(PlayerService::instance().previous()));
    // A count of exactly four shows that song 3 stayed silent: had it been told, song 2 would have
    // been the fifth call.
    ASSERT_TRUE(spinUntil([&] { return server.calls(QStringLiteral("Notify")).size() == 4; }));
    EXPECT_EQ(server.calls(QStringLiteral("Notify")).at(3).arguments[3].toString(), QStringLiteral("Song 2"));
}

// The inhibition is taken from the first service that answers (portal, screen saver, logind), held
// while playing and let go on pause and on stop; with the switch off it is never taken.
TEST_F(DesktopServicesTest, keepsTheComputerAwakeOnlyWhilePlaying) {
    // One round for each service. In a round just the chosen fake answers Inhibit, so the player
    // has to pass over the services before it in the order and settle on that one.
    enum class Kind { portal, screenSaver, logind };
    for (Kind kind : {Kind::portal, Kind::screenSaver, Kind::logind}) {
        SCOPED_TRACE(int(kind));
        const QString handle = QStringLiteral("/org/freedesktop/portal/desktop/request/1_1/tembro");
        QHash<QString, FakeBusService::Answer> portalAnswers, saverAnswers, logindAnswers;
        // The value -1 marks ends that were never opened; the checks before read() and close()
        // depend on it.
        int pipeEnds[2] = {-1, -1};
        // Incremented before it is returned, so the first inhibition gets 42, the number that must
        // come back in UnInhibit.
        uint cookie = 41;
        if (kind == Kind::portal)
            portalAnswers.insert(QStringLiteral("Inhibit"), [handle](const RecordedCall&) {
                // The portal answers with an object path for the request. Letting go means calling
                // Close on that very path, which is checked later.
                return QVariantList{QVariant::fromValue(QDBusObjectPath(handle))};
            });
        portalAnswers.insert(QStringLiteral("Close"), [](const RecordedCall&) { return QVariantList{}; });
        if (kind == Kind::screenSaver) {
            saverAnswers.insert(QStringLiteral("Inhibit"), [&cookie](const RecordedCall&) {
                return QVariantList{QVariant::fromValue(++cookie)};
            });
            saverAnswers.insert(QStringLiteral("UnInhibit"),
                                [](const RecordedCall&) { return QVariantList{}; });
        }
        if (kind == Kind::logind) {
            logindAnswers.insert(QStringLiteral("Inhibit"), [&pipeEnds](const RecordedCall&) {
                // The player holds the only copy of the write end: it is closed when the player lets go.
                if (pipeEnds[0] >= 0)
                    close(pipeEnds[0]);
                // Non-blocking, so that reading while the player still holds the other end returns
                // at once instead of hanging the test. Close-on-exec keeps child processes from
                // inheriting an end and holding the pipe open.
                if (pipe2(pipeEnds, O_NONBLOCK | O_CLOEXEC) != 0)
                    return QVariantList{};
                // QDBusUnixFileDescriptor makes its own duplicate, so the original can be closed
                // right away. If it stayed open, the pipe would never report its end.
                QDBusUnixFileDescriptor fd(pipeEnds[1]);
                close(pipeEnds[1]);
                return QVariantList{QVariant::fromValue(fd)};
            });
        }
        // Every fake is on the bus, so no real portal or screen saver is started by the bus.
        FakeBusService portal(QStringLiteral("org.freedesktop.portal.Desktop"),
                              QStringLiteral("/org/freedesktop/portal/desktop"), portalAnswers);
        FakeBusService saver(QStringLiteral("org.freedesktop.ScreenSaver"),
                             QStringLiteral("/org/freedesktop/ScreenSaver"), saverAnswers);
        FakeBusService logind(QStringLiteral("org.freedesktop.login1"),
                              QStringLiteral("/org/freedesktop/login1"), logindAnswers);
        // Tells how often the inhibition was let go. For the two services with a release method
        // this is a count of calls; for logind it is just 1 or 0, depending on whether the current
        // pipe has been closed.
        const auto released = [&] {
            switch (kind) {
            case Kind::portal:
                return portal.calls(QStringLiteral("Close")).size();
            case Kind::screenSaver:
                return saver.calls(QStringLiteral("UnInhibit")).size();
            case Kind::logind: {
                char byte;
                // A read of 0 bytes means that no write end is open any more. While the player
                // holds it, the read fails with -1 and the result is 0.
                return qsizetype(pipeEnds[0] >= 0 && read(pipeEnds[0], &byte, 1) == 0 ? 1 : 0);
            }
            }
            return qsizetype(0);
        };
        FakeBusService& holder = kind == Kind::portal ? portal : kind == Kind::screenSaver ? saver : logind;
        SleepInhibitor::Method method = kind == Kind::portal        ? SleepInhibitor::Method::portal
                                        : kind == Kind::screenSaver ? SleepInhibitor::Method::screenSaver
                                                                    : SleepInhibitor::Method::logind;
        SleepInhibitor& inhibitor = DesktopIntegration::instance().inhibitor();

        ASSERT_NO_THROW(run(PlayerService::instance().playQueue({song(1), song(2)}, 0)));
        // Waiting for the method and for busy() to end together makes sure the request has been
        // answered before the calls are counted.
        ASSERT_TRUE(spinUntil([&] { return inhibitor.method() == method && !inhibitor.busy(); }));
        ASSERT_EQ(holder.calls(QStringLiteral("Inhibit")).size(), 1);
        const RecordedCall inhibit = holder.calls(QStringLiteral("Inhibit")).at(0);
        if (kind == Kind::portal) {
            // In the portal's flags 4 stands for suspend and 8 for idle, together 12. The argument
            // before it is the parent window, and the one after it the options with the reason.
            EXPECT_EQ(inhibit.arguments.value(1).toUInt(), 12u) << "suspend and idle";
            EXPECT_EQ(demarshalled(inhibit.arguments.value(2)).value(QStringLiteral("reason")).toString(),
                      QStringLiteral("Playing music"));
        } else if (kind == Kind::screenSaver) {
            EXPECT_EQ(inhibit.arguments.value(1).toString(), QStringLiteral("Playing music"));
        } else {
            // logind takes what, who, why and mode in that order, so index 0 names what is held
            // off and index 3 the kind of lock.
            EXPECT_EQ(inhibit.arguments.value(0).toString(), QStringLiteral("idle:sleep"));
            EXPECT_EQ(inhibit.arguments.value(3).toString(), QStringLiteral("block"));
        }
        // A skip keeps playing: nothing is let go or taken again.
        ASSERT_NO_THROW(run(PlayerService::instance().next()));
        // The counts checked after the pause and the resume would be too high if this skip had
        // released the inhibition and taken it again.
        ASSERT_TRUE(spinUntil([&] { return playingAt(1) && !inhibitor.busy(); }));

        ASSERT_NO_THROW(run(PlayerService::instance().togglePlayPause()));
        ASSERT_TRUE(spinUntil([&] { return released() == 1; }));
        EXPECT_EQ(inhibitor.method(), SleepInhibitor::Method::none);
        if (kind == Kind::portal) {
            EXPECT_EQ(portal.calls(QStringLiteral("Close")).at(0).path, handle);
        } else if (kind == Kind::screenSaver) {
            // The cookie is 42 because the counter was raised from 41 before the first answer.
            EXPECT_EQ(saver.calls(QStringLiteral("UnInhibit")).at(0).arguments.value(0).toUInt(), 42u);
        }

        ASSERT_NO_THROW(run(PlayerService::instance().togglePlayPause()));
        ASSERT_TRUE(spinUntil([&] { return inhibitor.method() == method && !inhibitor.busy(); }));
        EXPECT_EQ(holder.calls(QStringLiteral("Inhibit")).size(), 2);
        ASSERT_NO_THROW(run(PlayerService::instance().stop()));
        ASSERT_TRUE(spinUntil(
            [&] { return inhibitor.method() == SleepInhibitor::Method::none && !inhibitor.busy(); }));
        // After the second release the call counts are at 2. For logind a new pipe replaced the
        // old one on the second Inhibit, so its result starts from 0 again and reaches 1.
        if (kind != Kind::logind)
            EXPECT_TRUE(spinUntil([&] { return released() == 2; }));
        else
            EXPECT_TRUE(spinUntil([&] { return released() == 1; }));

        // Switched off: playing takes nothing; switched on while playing, it is taken at once.
        DesktopSettings::instance().setKeepAwake(false);
        ASSERT_NO_THROW(run(PlayerService::instance().playQueue({song(3)}, 0)));
        ASSERT_TRUE(spinUntil([&] { return playingAt(0) && !inhibitor.busy(); }));
        // Still the two from before: with the switch off, playing must not even ask the service.
        EXPECT_EQ(holder.calls(QStringLiteral("Inhibit")).size(), 2);
        EXPECT_EQ(inhibitor.method(), SleepInhibitor::Method::none);
        DesktopSettings::instance().setKeepAwake(true);
        ASSERT_TRUE(spinUntil([&] { return inhibitor.method() == method && !inhibitor.busy(); }));
        EXPECT_EQ(holder.calls(QStringLiteral("Inhibit")).size(), 3);
        // Stops before the round ends, because the fakes are locals of the loop and have to be
        // there to receive the release.
        ASSERT_NO_THROW(run(handler->stop()));
        ASSERT_TRUE(spinUntil(
            [&] { return inhibitor.method() == SleepInhibitor::Method::none && !inhibitor.busy(); }));
        // The read end of the last pipe is still open in the logind round; the write end was
        // closed when the answer was built.
        if (pipeEnds[0] >= 0)
            close(pipeEnds[0]);
    }
}

// Closing the window quits unless the user asked to close to the tray; then it hides, and the tray
// brings it back.
TEST_F(DesktopServicesTest, closeGoesToTheTrayOnlyWhenAsked) {
    // The window is shown before it is attached, so that closing and hiding act on a visible
    // window.
    QQuickWindow window;
    window.resize(400, 300);
    window.show();
    DesktopIntegration& d = DesktopIntegration::instance();
    d.attachWindow(&window);
    ASSERT_NE(d.trayIcon(), nullptr);
    EXPECT_TRUE(d.trayIcon()->isVisible());
    EXPECT_FALSE(DesktopSettings::instance().closeToTray()) << "off unless asked";

    DesktopSettings::instance().setCloseToTray(true);
    // QWindow::close() returns false when the close event is refused, which is how the test sees
    // that the window was hidden and not closed.
    EXPECT_FALSE(window.close()) << "the close is taken by the tray";
    EXPECT_FALSE(window.isVisible());
    d.toggleWindow();
    EXPECT_TRUE(window.isVisible());

    // Without the tray there is nothing to bring the window back: closing closes.
    DesktopSettings::instance().setTrayIcon(false);
    EXPECT_FALSE(d.trayIcon()->isVisible());
    // closeToTray is still on here; the missing icon alone must be enough for the close to go
    // through.
    EXPECT_TRUE(window.close());
    EXPECT_FALSE(window.isVisible());

    // Now the other way round: the icon is visible but closing to the tray is off, and the close
    // must again go through.
    DesktopSettings::instance().setTrayIcon(true);
    DesktopSettings::instance().setCloseToTray(false);
    window.show();
    EXPECT_TRUE(window.close());
}

// The window's title names the song; its size, place and maximised state come back at the next start.
TEST_F(DesktopServicesTest, theWindowNamesTheSongAndComesBackWhereItWas) {
    {
        // The inner scope destroys the window before the next one is made, as a restart would.
        // What the next window knows can then come only from the saved preference.
        QQuickWindow window;
        window.setGeometry(120, 90, 900, 640);
        window.show();
        DesktopIntegration& d = DesktopIntegration::instance();
        d.attachWindow(&window);
        // With no song playing, the title is just the application's display name.
        EXPECT_EQ(window.title(), QStringLiteral("Tembro Player"));
        ASSERT_NO_THROW(
            run(PlayerService::instance().playQueue({song(1), song(2, QStringLiteral("<unknown>"))}, 0)));
        ASSERT_TRUE(spinUntil([&] {
            // The parts are title, artist and application name. For song 2 the artist is
            // "<unknown>", and the title must leave it out together with its dash.
            return window.title() == QStringLiteral("Song 1 — Artist 1 · Tembro Player");
        })) << window.title().toStdString();
        ASSERT_NO_THROW(run(PlayerService::instance().next()));
        ASSERT_TRUE(spinUntil([&] { return window.title() == QStringLiteral("Song 2 · Tembro Player"); }))
            << window.title().toStdString();
        window.setGeometry(150, 110, 1000, 700);
        // The window system applies a new geometry in its own time, so saving waits until the new
        // width has arrived.
        ASSERT_TRUE(spinUntil([&] { return window.width() == 1000; }));
        d.saveWindowState();
    }
    // The record holds x, y, width, height and a maximised flag, separated by commas.
    EXPECT_EQ(prefs->getString(pref_keys::windowState), QStringLiteral("150,110,1000,700,0"));
    {
        QQuickWindow window;
        // Attaching restores the saved geometry, and here it is done before the window is shown.
        DesktopIntegration::instance().attachWindow(&window);
        EXPECT_EQ(window.size(), QSize(1000, 700));
        EXPECT_EQ(window.position(), QPoint(150, 110));
        window.show();
        window.showMaximized();
        // A window manager may maximise late, so the state itself is awaited; the flag saved next
        // depends on it.
        ASSERT_TRUE(spinUntil([&] { return window.windowStates() & Qt::WindowMaximized; }));
        DesktopIntegration::instance().saveWindowState();
    }
    // Maximised, over the size it had before.
    EXPECT_EQ(prefs->getString(pref_keys::windowState), QStringLiteral("150,110,1000,700,1"));
    // A place no screen shows any more is left to the window manager; a broken record changes nothing.
    ASSERT_TRUE(prefs->setString(pref_keys::windowState, QStringLiteral("90000,90000,800,600,0")));
    {
        QQuickWindow window;
        window.setPosition(10, 20);
        DesktopIntegration::instance().attachWindow(&window);
        // The size is still taken from the record although its position is ignored, so the two
        // parts are judged separately.
        EXPECT_EQ(window.size(), QSize(800, 600));
        EXPECT_EQ(window.position(), QPoint(10, 20));
    }
    // A single field that is not a number makes the record invalid as a whole: the height of 4 is
    // readable, yet the window keeps its 640 by 480.
    ASSERT_TRUE(prefs->setString(pref_keys::windowState, QStringLiteral("1,2,x,4,0")));
    {
        QQuickWindow window;
        window.resize(640, 480);
        DesktopIntegration::instance().attachWindow(&window);
        EXPECT_EQ(window.size(), QSize(640, 480));
    }
}
