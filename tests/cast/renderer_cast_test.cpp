// SPDX-License-Identifier: GPL-3.0-or-later
// Casting to a real UPnP renderer: Debian's gmediarender, started by each test in the test program's
// private network (cast_network.h). What the renderer plays is read back from the renderer itself with
// SOAP requests of the test's own, not through the code under test.
#include "cast/cast_network.h"
#include "platform/debug_log.h"
#include "platform/http_client.h"
#include "platform/platform.h"
#include "platform/upnp_media_renderers.h"
#include "services/audio_handler.h"
#include "services/cast_service.h"
#include "services/localization.h"
#include "services/player_service.h"
#include "services/renderer_cast_service.h"
#include "support/audio_files.h"
#include "support/audio_stream_server.h"
#include "support/fresh_state.h"
#include "support/test_util.h"

#include <QAbstractEventDispatcher>
#include <QElapsedTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUuid>

#include <pugixml.hpp>

#include <gtest/gtest.h>

#include <iostream>

using namespace std::chrono_literals;
using test_util::run;
using test_util::spinUntil;
using Mode = AudioStreamServer::Mode;

namespace {

// Runs the player's casting code against live renderer processes and compares what the player
// reports with what the device itself reports. Renderer owns one process and also acts as a small
// SOAP client for it; the fixture provides the streams, the discovery limited to the test
// interface, and the songs. A cast goes through a fixed order: open the sheet, wait until the
// device is listed, choose it by its UDN, then call castSong(), which takes no device of its own.
// From there the device plays the stream, its transport state is polled through soap(), and its
// changes reach RendererCastService, which the tests read through state(), volume() and
// statusText().
const QString kAvt = QStringLiteral("urn:schemas-upnp-org:service:AVTransport:1");
// Both service types serve twice: as the key under which controlUrl() finds the address, and as
// the XML namespace and SOAPACTION prefix in soap(). They must therefore match the serviceType
// text of the device description exactly.
const QString kRc = QStringLiteral("urn:schemas-upnp-org:service:RenderingControl:1");

/// One gmediarender process on the test network.
class Renderer {
public:
    // Starts the process and returns at once; a test has to check started() before relying on it.
    // The port is fixed by the caller, and the renderers in these tests use different ones, so two
    // can run side by side.
    Renderer(QString name, int port) : _name(std::move(name)), _port(port) {
        // A new UUID for each process tells this renderer apart from an earlier one with the same
        // name, since some names are used by more than one test. It is stored bare for the command
        // line; udn() adds the prefix.
        _uuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
        // Error output is merged into standard output so that the single readAll() in the
        // destructor returns both in the order they were written.
        _process.setProcessChannelMode(QProcess::MergedChannels);
        // GStreamer's fakesink needs no sound device. With sync=true it still follows the clock,
        // so a 30 second episode takes 30 seconds; without it the stream would be consumed as fast
        // as it arrives and could reach its end before the checks look.
        _process.start(QStringLiteral("gmediarender"),
                       {QStringLiteral("-I"), QString::fromLatin1(cast_network::kInterface),
                        QStringLiteral("-f"), _name, QStringLiteral("-u"), _uuid, QStringLiteral("-p"),
                        QString::number(_port), QStringLiteral("--gstout-audiopipe=fakesink sync=true"),
                        QStringLiteral("--logfile=stdout")});
    }
    // Kills first, so that the process has ended and its output is complete before it is read. The
    // log is cut to its last 200000 bytes, where the events nearest to the failure are.
    ~Renderer() {
        kill();
        // Its own log explains a failure better than the player's side can.
        if (::testing::Test::HasFailure())
            std::cout << "--- " << _name.toStdString() << " log ---\n"
                      << _process.readAll().right(200000).toStdString() << std::endl;
    }

    // True means the program runs, not that its HTTP server answers or that it has been announced
    // on the network. That later point is what the wait in findAndChoose() covers.
    bool started() { return _process.waitForStarted(5000); }
    // QProcess::kill() sends SIGKILL, so the device vanishes in the middle of whatever it was
    // doing. Tests call this to switch a device off, and the destructor calls it again; the state
    // check makes the second call do nothing.
    void kill() {
        if (_process.state() != QProcess::NotRunning) {
            _process.kill();
            _process.waitForFinished(5000);
        }
    }
    // The form in which the service lists a device and in which choose() is given it: the prefix
    // "uuid:" followed by the UUID from the command line.
    QString udn() const { return QStringLiteral("uuid:") + _uuid; }
    // Root of the renderer's own web server, without a trailing slash. controlUrl() relies on that
    // when it joins paths, and the icon check uses it to recognise an address served by the
    // device.
    QString base() const {
        return QStringLiteral("http://%1:%2").arg(QString::fromLatin1(cast_network::kAddress)).arg(_port);
    }

    /// The control address of @p service, from the renderer's own description.
    QString controlUrl(const QString& service) {
        // One download fills the map for every service in the description, so later calls for
        // either service need no request. If the description could not be read nothing is stored,
        // the answer is empty, and the next call tries again.
        if (_control.contains(service))
            return _control.value(service);
        // The port was given on the command line, so the description can be fetched directly,
        // without depending on the discovery that is being tested.
        const HttpResponse description =
            run(Platform::instance().http().get(QUrl(base() + QStringLiteral("/description.xml"))));
        pugi::xml_document doc;
        doc.load_buffer(description.body.constData(), size_t(description.body.size()));
        // local-name() finds the service elements at any depth and whatever namespace prefix they
        // carry.
        for (pugi::xpath_node n : doc.select_nodes("//*[local-name()='service']")) {
            const QString type = QString::fromUtf8(n.node().child_value("serviceType"));
            QString url = QString::fromUtf8(n.node().child_value("controlURL"));
            // A control address may be absolute or a path. "upnp/control" and "/upnp/control" both
            // become base() + "/upnp/control"; an address that already begins with http is kept as
            // it is.
            if (!url.startsWith(QLatin1String("http")))
                url = base() + (url.startsWith(QLatin1Char('/')) ? url : QLatin1Char('/') + url);
            _control.insert(type, url);
        }
        return _control.value(service);
    }

    /// Calls @p action and answers the text of output @p output.
    QString soap(const QString& service, const QString& action, const QList<QPair<QString, QString>>& args,
                 const QString& output = {}) {
        // Both services used here expect InstanceID in their actions, so it is written into the
        // envelope and callers pass just the arguments that follow it.
        QString body =
            QStringLiteral(
                R"(<?xml version="1.0"?><s:Envelope xmlns:s="http://schemas.xmlsoap.org/soap/envelope/" s:encodingStyle="http://schemas.xmlsoap.org/soap/encoding/"><s:Body><u:%1 xmlns:u="%2"><InstanceID>0</InstanceID>)")
                .arg(action, service);
        // Arguments go out in the order of the list, which is why it holds pairs and not a map.
        // The value is escaped, and the two-argument arg() replaces both markers in one pass, so a
        // percent sign followed by a digit inside a value is not taken for a marker.
        for (const auto& [name, value] : args)
            body += QStringLiteral("<%1>%2</%1>").arg(name, value.toHtmlEscaped());
        body += QStringLiteral("</u:%1></s:Body></s:Envelope>").arg(action);
        // The SOAPACTION header holds the service type, a hash sign and the action, with the
        // double quotes as part of the value, as in
        // "urn:schemas-upnp-org:service:AVTransport:1#Pause".
        const HttpResponse answer = run(Platform::instance().http().post(
            QUrl(controlUrl(service)), body.toUtf8(),
            {{"Content-Type", "text/xml; charset=\"utf-8\""},
             {"SOAPACTION", ("\"" + service + "#" + action + "\"").toUtf8()}},
            5000));
        // Without an output name the HTTP status is returned as text, so a successful Pause gives
        // "200".
        if (output.isEmpty())
            return QString::number(answer.status);
        pugi::xml_document doc;
        doc.load_buffer(answer.body.constData(), size_t(answer.body.size()));
        // A fault or an empty body has no such element; pugixml then yields a null node whose text
        // is empty. The caller sees a value that differs from the expected one, and a surrounding
        // spinUntil() simply asks again.
        const std::string path = "//*[local-name()='" + output.toStdString() + "']";
        // Reading the text removes one level of XML escaping. Metadata, which travels as escaped
        // XML inside the SOAP answer, therefore comes out as markup with its own inner escaping
        // still in place.
        return QString::fromUtf8(doc.select_node(path.c_str()).node().child_value());
    }
    // Asks the device anew on each call, so it can be used as the condition of a wait. The tests
    // look for PLAYING, PAUSED_PLAYBACK and STOPPED, or an empty string if the request failed.
    QString transportState() {
        return soap(kAvt, QStringLiteral("GetTransportInfo"), {}, QStringLiteral("CurrentTransportState"));
    }

private:
    // Given to the renderer as its friendly name, which is what the sheet lists and the status
    // texts contain; it also labels the log on failure.
    QString _name;
    int _port;
    QString _uuid;
    QProcess _process;
    // Control addresses by service type, filled by controlUrl(). They stay valid because the port
    // does not change during the life of the object.
    QHash<QString, QString> _control;
};

// Fixture whose streams and songs are new for each test, while the services it drives are
// singletons that carry over. SetUp() therefore replaces their state, and TearDown() ends any cast
// and closes the sheet.
class RendererCastTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The requirements are checked before any singleton is touched. A skip leaves SetUp() and
        // the test body is not run, but GoogleTest still calls TearDown(), which must cope with a
        // fixture that was never prepared.
        const QString reason = cast_network::unavailableReason();
        if (!reason.isEmpty())
            GTEST_SKIP() << "cast tests skipped: " << reason.toStdString();
        if (QStandardPaths::findExecutable(QStringLiteral("gmediarender")).isEmpty())
            GTEST_SKIP() << "cast tests skipped: gmediarender is not installed (scripts/install-deps.sh)";
        // GUPnP runs on the GLib main context: the Qt event loop must be GLib's (QT_NO_GLIB unset).
        ASSERT_TRUE(QString::fromLatin1(QAbstractEventDispatcher::instance()->metaObject()->className())
                        .contains(QLatin1String("Glib")));
        Localization::instance().init();
        test_util::freshState();
        // A new instance for each test replaces the previous one together with the devices it had
        // found. Naming the interface keeps the search on the test network.
        Platform::instance().renderersImpl =
            std::make_unique<UpnpMediaRenderers>(QStringList{QString::fromLatin1(cast_network::kInterface)});
        RendererCastService::registerOn(Platform::instance().channels());
        // A real MP3 is needed because the renderer decodes what it fetches, and the metadata
        // check expects the type audio/mpeg.
        const QByteArray mp3 =
            test_util::readFile(test_audio::Tones::instance().get(QStringLiteral("mp3"), 2000));
        streams.route(QStringLiteral("/live"), Mode::endless, mp3);
        // The 2000 is the length the tone was made with a few lines above; the two have to be
        // changed together.
        streams.setBodyDuration(QStringLiteral("/live"), 2000);
        // Long enough to be still playing when the checks look (the renderer plays in real time).
        streams.route(QStringLiteral("/episode.mp3"), Mode::sized,
                      test_util::readFile(test_audio::Tones::instance().get(QStringLiteral("mp3"), 30000)));
    }

    // The renderers are locals of the test body, so their processes have already been killed when
    // this runs. Stopping a cast that is still active has to finish even though the device no
    // longer answers.
    void TearDown() override {
        if (RendererCastService::instance().active())
            run(RendererCastService::instance().stopCastingAsync());
        RendererCastService::instance().sheetClosed();
    }

    // The artwork address is only looked for as text in the metadata, so no picture has to be
    // served there.
    Song station() {
        Song s = test_audio::radioSong(QStringLiteral("Loopback FM"), streams.url(QStringLiteral("/live")));
        s.artworkUrl = QStringLiteral("http://127.0.0.1:9/logo.png");
        return s;
    }
    // The title contains characters that XML reserves, to show that the metadata is escaped. No
    // artwork is set, which lets a test check that no album art element is sent, and both address
    // fields hold the same stream.
    Song episode() {
        const QString url = streams.url(QStringLiteral("/episode.mp3"));
        return Song{.id = Song::remoteIdFor(QStringLiteral("pod:loopback-1")),
                    .title = QStringLiteral("Episode <1> & friends"),
                    .artist = QStringLiteral("The Host"),
                    .album = QStringLiteral("Loopback Show"),
                    .duration = 30000,
                    .data = url,
                    .uri = url,
                    .sourceKind = SongSourceKind::podcast};
    }

    /// Opens the sheet as the user does and waits for @p renderer to be listed; then chooses it.
    void findAndChoose(Renderer& renderer) {
        RendererCastService& cast = RendererCastService::instance();
        cast.sheetOpened();
        // Right after opening, the sheet either searches or already has devices to show; a sheet
        // that does neither would leave the user with nothing.
        EXPECT_TRUE(cast.searching() || !cast.renderers().isEmpty());
        ASSERT_TRUE(spinUntil(
            [&] {
                // Compared by UDN and not by name, because a device from an earlier test may have
                // carried the same name.
                for (const QVariant& r : cast.renderers())
                    if (r.toMap().value(QStringLiteral("udn")) == renderer.udn())
                        return true;
                return false;
            },
            30s))
            << "the renderer was not discovered";
        // Once a device is listed the sheet must neither show a search in progress nor say that
        // nothing was found.
        EXPECT_FALSE(cast.searching());
        EXPECT_FALSE(cast.nothingFound());
        // This choice decides where the later castSong() calls go, so a test has to come through
        // here before it casts.
        cast.choose(renderer.udn());
    }

    // Returns the DIDL-Lite description the device holds for its current item, already one level
    // unescaped by soap(), so tests can search it for elements such as dc:title.
    QString metadata(Renderer& r) {
        return r.soap(kAvt, QStringLiteral("GetMediaInfo"), {}, QStringLiteral("CurrentURIMetaData"));
    }

    // GoogleTest builds a new fixture for each test, so the server starts without routes or hit
    // counts from the test before.
    AudioStreamServer streams;
};

} // namespace

TEST_F(RendererCastTest, aStationAndThenAnEpisodePlayOnTheRendererWithTheirUrlAndMetadata) {
    Renderer tv(QStringLiteral("Living Room TV"), 49600);
    ASSERT_TRUE(tv.started());
    findAndChoose(tv);
    RendererCastService& cast = RendererCastService::instance();
    // value(0) gives an empty variant when the list is empty, so the checks below would fail with
    // a message instead of reading past the end.
    const QVariantMap listed = cast.renderers().value(0).toMap();
    EXPECT_EQ(listed.value(QStringLiteral("name")).toString(), QStringLiteral("Living Room TV"));
    EXPECT_FALSE(listed.value(QStringLiteral("model")).toString().isEmpty());
    // gmediarender's icon is served by the device itself, so it is kept.
    EXPECT_TRUE(listed.value(QStringLiteral("icon")).toString().startsWith(tv.base()))
        << listed.value(QStringLiteral("icon")).toString().toStdString();

    // Press to PLAYING, as the renderer itself reports it (measured, not asserted).
    QElapsedTimer pressToPlaying;
    pressToPlaying.start();
    const QString answer = run(CastService::instance().castSong(station()));
    std::cout << "[ measure ] press to answer (station): " << pressToPlaying.elapsed() << " ms" << std::endl;
    EXPECT_EQ(answer, QStringLiteral("Playing on Living Room TV"));
    // Fatal, because the address and metadata read below mean something only once the device has
    // accepted the item.
    ASSERT_TRUE(spinUntil([&] { return tv.transportState() == QLatin1String("PLAYING"); }, 15s));
    std::cout << "[ measure ] press to renderer PLAYING: " << pressToPlaying.elapsed() << " ms" << std::endl;
    // The device must hold exactly the address of the stream, since it fetches the sound itself.
    EXPECT_EQ(tv.soap(kAvt, QStringLiteral("GetMediaInfo"), {}, QStringLiteral("CurrentURI")),
              streams.url(QStringLiteral("/live")));
    // Read once and searched several times, so that the checks below look at the same answer.
    const QString live = metadata(tv);
    EXPECT_TRUE(live.contains(QLatin1String("object.item.audioItem.audioBroadcast"))) << live.toStdString();
    EXPECT_TRUE(live.contains(QLatin1String("<dc:title>Loopback FM</dc:title>"))) << live.toStdString();
    EXPECT_TRUE(live.contains(QLatin1String("http://127.0.0.1:9/logo.png")));
    EXPECT_TRUE(live.contains(QLatin1String("http-get:*:audio/mpeg:"))) << live.toStdString();
    // The renderer's own events bring its state to the views.
    ASSERT_TRUE(spinUntil([&] { return cast.state() == RendererCastService::State::playing; }, 15s));
    EXPECT_EQ(cast.statusText(), QStringLiteral("Playing on Living Room TV"));

    pressToPlaying.restart();
    EXPECT_EQ(run(CastService::instance().castSong(episode())), QStringLiteral("Playing on Living Room TV"));
    // Both conditions are needed. While the station is being replaced the device may still report
    // PLAYING for the old item, and the new address alone does not show that it has begun to play.
    ASSERT_TRUE(spinUntil(
        [&] {
            return tv.soap(kAvt, QStringLiteral("GetMediaInfo"), {}, QStringLiteral("CurrentURI")) ==
                       streams.url(QStringLiteral("/episode.mp3")) &&
                   tv.transportState() == QLatin1String("PLAYING");
        },
        15s));
    std::cout << "[ measure ] press to renderer PLAYING (episode, replacing the station): "
              << pressToPlaying.elapsed() << " ms" << std::endl;
    const QString track = metadata(tv);
    EXPECT_TRUE(track.contains(QLatin1String("object.item.audioItem.musicTrack"))) << track.toStdString();
    // After soap() has removed the outer level, the title must still show its own escaping. A
    // title escaped once too few would appear here as "Episode <1> & friends" and make the
    // metadata invalid XML.
    EXPECT_TRUE(track.contains(QLatin1String("Episode &lt;1&gt; &amp; friends"))) << track.toStdString();
    EXPECT_TRUE(track.contains(QLatin1String("<upnp:artist>The Host</upnp:artist>")));
    EXPECT_FALSE(track.contains(QLatin1String("albumArtURI")));
    // The renderer itself fetches the episode (the player sends no request for an address ending in .mp3).
    EXPECT_TRUE(spinUntil([&] { return streams.hits(QStringLiteral("/episode.mp3")) > 0; }, 15s));
}

TEST_F(RendererCastTest, pauseVolumeAndStopReachTheRendererAndItsOwnChangesComeBack) {
    Renderer speaker(QStringLiteral("Kitchen Speaker"), 49610);
    ASSERT_TRUE(speaker.started());
    findAndChoose(speaker);
    RendererCastService& cast = RendererCastService::instance();
    ASSERT_EQ(run(CastService::instance().castSong(station())), QStringLiteral("Playing on Kitchen Speaker"));
    ASSERT_TRUE(spinUntil([&] { return cast.state() == RendererCastService::State::playing; }, 15s));
    // Waits for a level of zero or more before the test sets its own, so the checks below start
    // from a volume that is known.
    ASSERT_TRUE(spinUntil([&] { return cast.volume() >= 0; }, 10s));

    // The device is asked right after the call without a wait, so togglePlayPauseAsync() may not
    // finish before the pause has taken effect. Resuming is polled instead, because a renderer can
    // pass through TRANSITIONING before PLAYING.
    run(cast.togglePlayPauseAsync());
    EXPECT_EQ(speaker.transportState(), QStringLiteral("PAUSED_PLAYBACK"));
    EXPECT_EQ(cast.statusText(), QStringLiteral("Paused on Kitchen Speaker"));
    run(cast.togglePlayPauseAsync());
    EXPECT_TRUE(spinUntil([&] { return speaker.transportState() == QLatin1String("PLAYING"); }, 10s));

    // 37 and later 64 are different on purpose: the 64 expected below cannot be the value set
    // here.
    run(cast.setVolumeAsync(37));
    EXPECT_EQ(speaker.soap(kRc, QStringLiteral("GetVolume"),
                           {{QStringLiteral("Channel"), QStringLiteral("Master")}},
                           QStringLiteral("CurrentVolume")),
              QStringLiteral("37"));
    // A change made on the device (its remote) arrives through its LastChange events.
    speaker.soap(kRc, QStringLiteral("SetVolume"),
                 {{QStringLiteral("Channel"), QStringLiteral("Master")},
                  {QStringLiteral("DesiredVolume"), QStringLiteral("64")}});
    EXPECT_TRUE(spinUntil([&] { return cast.volume() == 64; }, 15s)) << cast.volume();
    // Sent with the test's own SOAP request, past the service, so the paused state can reach it
    // only from the device.
    speaker.soap(kAvt, QStringLiteral("Pause"), {});
    EXPECT_TRUE(spinUntil([&] { return cast.state() == RendererCastService::State::paused; }, 15s));

    run(cast.stopCastingAsync());
    // Both checks follow without a wait: when the stop has finished, the service holds no cast and
    // the device has already stopped.
    EXPECT_FALSE(cast.active());
    EXPECT_EQ(speaker.transportState(), QStringLiteral("STOPPED"));
}

TEST_F(RendererCastTest, aRendererKilledMidCastIsReportedAndPlaybackComesBackHereOnRequest) {
    // With a handler attached the player can really play on this computer, which the test needs
    // both before the cast and after it is lost.
    auto* handler = new KorvaneAudioHandler();
    run(PlayerService::instance().attachHandler(handler));
    Renderer tv(QStringLiteral("Bedroom TV"), 49620);
    ASSERT_TRUE(tv.started());
    findAndChoose(tv);
    RendererCastService& cast = RendererCastService::instance();

    // Playing here first: casting moves the sound, so this computer pauses.
    run(PlayerService::instance().playSong(station()));
    ASSERT_TRUE(spinUntil([&] { return PlayerService::instance().playing(); }, 15s));
    ASSERT_EQ(run(CastService::instance().castSong(station())), QStringLiteral("Playing on Bedroom TV"));
    // Checked without waiting: by the time castSong() has answered, the sound here must already be
    // paused, or both places would be heard together.
    EXPECT_FALSE(PlayerService::instance().playing());
    ASSERT_TRUE(spinUntil([&] { return cast.state() == RendererCastService::State::playing; }, 15s));

    // Another item chosen here goes to the device too, and this computer stays quiet.
    run(PlayerService::instance().playSong(episode()));
    EXPECT_TRUE(spinUntil(
        [&] {
            return tv.soap(kAvt, QStringLiteral("GetMediaInfo"), {}, QStringLiteral("CurrentURI")) ==
                   streams.url(QStringLiteral("/episode.mp3"));
        },
        15s));
    // The new item has to be playing before the device is killed, so that the loss hits a running
    // cast and not a change of item.
    EXPECT_TRUE(spinUntil([&] { return cast.state() == RendererCastService::State::playing; }, 15s));
    EXPECT_FALSE(PlayerService::instance().playing());

    // The spy is created just before the kill, so it counts the failure caused here and none from
    // earlier steps.
    QSignalSpy failures(&cast, &RendererCastService::castFailed);
    DebugLog::clearRecent();
    tv.kill();
    ASSERT_TRUE(spinUntil([&] { return cast.state() == RendererCastService::State::lost; }, 30s));
    // Fatal because the next line reads the first entry. Exactly one signal is expected, however
    // many requests to the dead device fail.
    ASSERT_EQ(failures.size(), 1);
    EXPECT_EQ(failures.at(0).at(0).toString(), QStringLiteral("Bedroom TV stopped answering"));
    EXPECT_EQ(cast.statusText(), QStringLiteral("Bedroom TV stopped answering"));
    // A control of a lost cast answers nothing and breaks nothing.
    run(cast.togglePlayPauseAsync());
    EXPECT_EQ(cast.state(), RendererCastService::State::lost);

    // The cast ends within the call, while playback here needs time to start and is waited for.
    cast.playHere();
    EXPECT_FALSE(cast.active());
    EXPECT_TRUE(spinUntil([&] { return PlayerService::instance().playing(); }, 15s));
}

// While the sound is on the device, every control of the player is the device's: the media keys and
// MPRIS (which reach the handler) pause and play it, and a skip sends the next item there without a
// sound here. A local song cannot follow: the cast ends and it plays on this computer.
TEST_F(RendererCastTest, whileCastingTheTransportAndTheSkipsGoToTheRenderer) {
    // The pointer is kept because the test calls the handler directly, as the media keys and MPRIS
    // would.
    auto* handler = new KorvaneAudioHandler();
    run(PlayerService::instance().attachHandler(handler));
    Renderer tv(QStringLiteral("Den TV"), 49630);
    ASSERT_TRUE(tv.started());
    findAndChoose(tv);
    RendererCastService& cast = RendererCastService::instance();
    const QString uri = QStringLiteral("CurrentURI");
    const Song local = test_audio::localSong(41, QStringLiteral("Blue Hour"),
                                             test_audio::tone(20000, QStringLiteral("wav")));
    // The order of the queue drives the test: station at 0, episode at 1, local file at 2. The
    // first skip thus leads to an item the device can fetch, and the second to one it cannot.
    run(PlayerService::instance().playQueue({station(), episode(), local}, 0));
    ASSERT_TRUE(spinUntil([&] { return PlayerService::instance().playing(); }, 15s));
    ASSERT_EQ(run(CastService::instance().castSong(station())), QStringLiteral("Playing on Den TV"));
    ASSERT_TRUE(spinUntil([&] { return cast.state() == RendererCastService::State::playing; }, 15s));
    ASSERT_FALSE(PlayerService::instance().playing());
    // Counts each time the engine on this computer goes into playing. It is connected after the
    // local playback has stopped, so the start before the cast is not included.
    int heardHere = 0;
    QObject::connect(&handler->player(), &AudioEngine::playerStateChanged, &cast,
                     [&](bool playing, ProcessingState) { heardHere += playing ? 1 : 0; });

    // Pause and play as MPRIS and the media keys send them; the published state is the device's.
    run(handler->pause());
    EXPECT_TRUE(spinUntil([&] { return tv.transportState() == QLatin1String("PAUSED_PLAYBACK"); }, 10s));
    EXPECT_TRUE(spinUntil([&] { return !handler->playbackState().playing; }, 10s));
    // Resumes through PlayerService where the pause went through the handler; both ways have to
    // reach the device.
    run(PlayerService::instance().togglePlayPause());
    EXPECT_TRUE(spinUntil([&] { return tv.transportState() == QLatin1String("PLAYING"); }, 10s));
    EXPECT_TRUE(spinUntil([&] { return handler->playbackState().playing; }, 10s));

    // Next: the episode goes to the device.
    run(handler->skipToNext());
    // The queue position still moves on this computer, although the sound is elsewhere.
    EXPECT_EQ(PlayerService::instance().currentSong()->uri, episode().uri);
    EXPECT_TRUE(spinUntil(
        [&] { return tv.soap(kAvt, QStringLiteral("GetMediaInfo"), {}, uri) == episode().uri; }, 15s));
    EXPECT_TRUE(spinUntil([&] { return cast.state() == RendererCastService::State::playing; }, 15s));
    // Checked before the second skip, because the local song is meant to play here and would raise
    // the count.
    EXPECT_EQ(heardHere, 0) << "the skip played the next item on this computer too";

    // Next again: a local song plays here and the device stops.
    run(handler->skipToNext());
    EXPECT_FALSE(cast.active());
    EXPECT_TRUE(spinUntil([&] { return PlayerService::instance().playing(); }, 15s));
    EXPECT_EQ(PlayerService::instance().currentSong()->uri, local.uri);
    EXPECT_TRUE(spinUntil([&] { return tv.transportState() == QLatin1String("STOPPED"); }, 10s));
}

TEST_F(RendererCastTest, twoRenderersAreListedAndOneSwitchedOffIsLeftOutOfTheNextSheet) {
    Renderer tv(QStringLiteral("Living Room TV"), 49640);
    Renderer speaker(QStringLiteral("Kitchen Speaker"), 49650);
    ASSERT_TRUE(tv.started());
    ASSERT_TRUE(speaker.started());
    RendererCastService& cast = RendererCastService::instance();
    // The names are sorted because devices are discovered in no fixed order. A device listed twice
    // would appear twice and make the size check fail.
    auto listed = [&] {
        QStringList names;
        for (const QVariant& r : cast.renderers())
            names << r.toMap().value(QStringLiteral("name")).toString();
        names.sort();
        return names;
    };
    cast.sheetOpened();
    // Waits for both devices, so that the later list of one shows a removal and not a discovery
    // that was still under way.
    ASSERT_TRUE(spinUntil([&] { return listed().size() == 2; }, 30s)) << listed().join(u',').toStdString();
    EXPECT_EQ(listed(), (QStringList{QStringLiteral("Kitchen Speaker"), QStringLiteral("Living Room TV")}));
    // Switched off without a goodbye (gmediarender sends none): the network still announces it, but
    // the next opening of the sheet finds it silent and leaves it out.
    speaker.kill();
    cast.sheetClosed();
    cast.sheetOpened();
    // Polled, because the reopened sheet needs time to find out that the killed device is silent.
    EXPECT_TRUE(spinUntil([&] { return listed() == QStringList{QStringLiteral("Living Room TV")}; }, 30s))
        << listed().join(u',').toStdString();
    EXPECT_FALSE(cast.searching());
}
