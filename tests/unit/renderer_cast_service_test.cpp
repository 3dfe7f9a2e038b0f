// SPDX-License-Identifier: GPL-3.0-or-later
// The cast channel's desktop handler against a scripted set of renderers: what it sends, what it
// answers, and how it reads the renderers' events. The real renderer is in tests/cast/.
#include "services/renderer_cast_service.h"

#include "platform/platform.h"
#include "platform/upnp_media_renderers.h"
#include "services/cast_service.h"
#include "services/localization.h"
#include "support/test_util.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QCoroSignal>

#include <algorithm>
#include <functional>

using test_util::run;

namespace {

// Plays the devices' side of the cast: invoke() records what the service sends and answers it
// through a function that a test can replace. Nothing here raises an event or a signal by itself,
// so a test changes the state and emits the signals.
class ScriptedRenderers : public MediaRenderers {
public:
    // One action as the service sent it. The arguments keep their order, and the tests read them
    // by position.
    struct Call {
        QString udn, service, action;
        Arguments arguments;
    };
    // What renderers() reports. A change here goes unnoticed until something asks again, so a test
    // that adds a device emits renderersChanged() afterwards.
    QList<MediaRendererInfo> list;
    QList<Call> calls;
    QStringList searches;
    /// Throws for an action, or answers its outputs.
    std::function<QStringList(const Call&)> answer = [](const Call&) { return QStringList(); };

    /// While set, calls of this action wait until the test emits the device's readyRead, then are
    /// answered (a plain signal of Qt's: the awaiter binds the private tag of others to a null reference).
    QIODevice* hold = nullptr;
    // Compared when a call arrives, and only while hold is set. A call that already waits is not
    // let go by changing either field; it needs the signal.
    QString heldAction;

    QList<MediaRendererInfo> renderers() const override { return list; }
    void search() override { searches << QStringLiteral("search"); }
    // The parameters are taken by value because the coroutine can outlive the caller's expression
    // while it waits, and references could dangle by then. The unnamed last list is ignored, so an
    // answer depends only on the recorded call.
    QCoro::Task<QStringList> invoke(QString udn, QString service, QString action, Arguments arguments,
                                    QStringList) override {
        const Call call{udn, service, action, arguments};
        // Recorded before any wait, so a held call already counts as sent.
        calls << call;
        if (hold && action == heldAction)
            co_await qCoro(hold, &QIODevice::readyRead);
        // Runs only after the wait, so what the answer function changes, such as a device's
        // volume, changes on release and not on sending. An exception thrown here is kept in the
        // task and reaches whoever awaits it.
        co_return answer(call);
    }
    void watch(const QString&, const QString&) override {}
    void unwatch(const QString&, const QString&) override {}
};

// Puts scripted devices under the process-wide cast service for one test. The service outlives the
// fixture, so TearDown has to bring it back to no cast and no chosen device.
class RendererCastServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        Localization::instance().init();
        auto fake = std::make_unique<ScriptedRenderers>();
        // Taken before the move below, which hands the object to Platform and leaves the local
        // pointer null.
        renderers = fake.get();
        renderers->list = {{QStringLiteral("uuid:tv"),
                            QStringLiteral("Living Room TV"),
                            QStringLiteral("Bravia"),
                            {},
                            QStringLiteral("192.168.1.20")}};
        Platform::instance().renderersImpl = std::move(fake);
        RendererCastService::registerOn(Platform::instance().channels());
    }
    void TearDown() override {
        // Stopping is awaited while the scripted devices still exist, since it may send them
        // actions. They are destroyed last.
        run(RendererCastService::instance().stopCastingAsync());
        // An empty identifier clears the choice, which would otherwise carry over into the next
        // test.
        RendererCastService::instance().choose({});
        Platform::instance().channels().setMethodHandler(CastService::kChannel, nullptr);
        Platform::instance().renderersImpl.reset();
    }
    // A live station: the identifier is negative, as for the songs made from the radio directory,
    // and data and uri hold the same address.
    static Song station() {
        const QString url = QStringLiteral("http://radio.example/jazz.mp3");
        return Song{.id = -5,
                    .title = QStringLiteral("Jazz FM"),
                    .artist = QStringLiteral("Radio"),
                    .data = url,
                    .uri = url,
                    .sourceKind = SongSourceKind::radio};
    }
    // Not owned: Platform holds the object, so this is valid only from SetUp until the reset at
    // the end of TearDown.
    ScriptedRenderers* renderers = nullptr;
};

} // namespace

TEST_F(RendererCastServiceTest, aCastSetsTheAddressWithItsDescriptionThenPlaysAndNamesTheDevice) {
    RendererCastService::instance().choose(QStringLiteral("uuid:tv"));
    EXPECT_EQ(run(CastService::instance().castSong(station())), QStringLiteral("Playing on Living Room TV"));
    // An assertion, because the entries 0 and 1 are read below. It is a lower bound since the
    // service may send more after Play, such as volume reads.
    ASSERT_GE(renderers->calls.size(), 2);
    const auto& set = renderers->calls[0];
    EXPECT_EQ(set.action, QStringLiteral("SetAVTransportURI"));
    EXPECT_EQ(set.service, MediaRenderers::kAVTransport);
    ASSERT_EQ(set.arguments.size(), 3);
    EXPECT_EQ(set.arguments[1],
              qMakePair(QStringLiteral("CurrentURI"), QStringLiteral("http://radio.example/jazz.mp3")));
    EXPECT_TRUE(set.arguments[2].second.contains(QLatin1String("audioBroadcast")));
    EXPECT_EQ(renderers->calls[1].action, QStringLiteral("Play"));
    EXPECT_TRUE(RendererCastService::instance().active());
    EXPECT_EQ(RendererCastService::instance().deviceName(), QStringLiteral("Living Room TV"));
}

TEST_F(RendererCastServiceTest, rendererFailuresComeBackAsReadableMessagesAndEndTheCast) {
    struct Case {
        const char* name;
        std::function<QStringList(const ScriptedRenderers::Call&)> answer;
        QString choose;
        QString shown;
    };
    using Kind = MediaRendererError::Kind;
    // Builds an answer that throws for the address call alone and returns nothing for other
    // actions. The inner function captures by copy because the parameters are gone once the outer
    // one returns.
    const auto failing = [](Kind kind, QString text, int code = 0) {
        return [=](const ScriptedRenderers::Call& c) -> QStringList {
            if (c.action == QLatin1String("SetAVTransportURI"))
                throw MediaRendererError(kind, text, code);
            return {};
        };
    };
    // Only a fault shows the device's own text: "Illegal MIME-type" ends up in the message, while
    // "Connection refused" and "late" do not, nor does the code 714. An empty choice and an
    // identifier missing from the list give the same message.
    const Case cases[] = {
        {"fault", failing(Kind::fault, QStringLiteral("Illegal MIME-type"), 714), QStringLiteral("uuid:tv"),
         QStringLiteral("Living Room TV could not play this stream: Illegal MIME-type")},
        {"unreachable", failing(Kind::unreachable, QStringLiteral("Connection refused")),
         QStringLiteral("uuid:tv"), QStringLiteral("Living Room TV is not answering")},
        {"timeout", failing(Kind::timeout, QStringLiteral("late")), QStringLiteral("uuid:tv"),
         QStringLiteral("Living Room TV did not answer in time")},
        {"no device chosen", failing(Kind::fault, {}), QString(),
         QStringLiteral("Choose a TV or speaker first")},
        {"device gone", failing(Kind::fault, {}), QStringLiteral("uuid:gone"),
         QStringLiteral("Choose a TV or speaker first")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        renderers->answer = c.answer;
        // The service is shared by the rows, so each one sets its own answer and choice. The last
        // check in the loop also proves that no cast is left over for the next row.
        RendererCastService::instance().choose(c.choose);
        EXPECT_EQ(run(CastService::instance().castSong(station())), c.shown);
        EXPECT_FALSE(RendererCastService::instance().active());
    }
}

TEST_F(RendererCastServiceTest, aCastStoppedBeforeItPlaysSaysSoAndSendsNoPlay) {
    RendererCastService::instance().choose(QStringLiteral("uuid:tv"));
    // The stop happens inside the answer, so the address call still succeeds, but its reply
    // arrives after the cast was ended. The service has to notice that when it resumes, or it
    // would go on to Play.
    renderers->answer = [](const ScriptedRenderers::Call& c) -> QStringList {
        // The user stops casting while the device takes the address in.
        if (c.action == QLatin1String("SetAVTransportURI"))
            RendererCastService::instance().stopCasting();
        return {};
    };
    EXPECT_EQ(run(CastService::instance().castSong(station())), QStringLiteral("Stopped on Living Room TV"));
    EXPECT_FALSE(RendererCastService::instance().active());
    // Looks for Play by name instead of counting calls, so actions sent by the stop itself do not
    // matter.
    QStringList actions;
    for (const auto& call : renderers->calls)
        actions << call.action;
    EXPECT_FALSE(actions.contains(QStringLiteral("Play"))) << actions.join(QLatin1Char(' ')).toStdString();
}

// Events from a device can be lost on the way; the regular check of the device brings its volume too,
// but never an answer older than a change sent from here.
TEST_F(RendererCastServiceTest, theVolumeFollowsTheDeviceWithoutItsEventsButNotBackToAnOldValue) {
    int deviceVolume = 20;
    renderers->answer = [&](const ScriptedRenderers::Call& c) -> QStringList {
        if (c.action == QLatin1String("GetVolume"))
            return {QString::number(deviceVolume)};
        // The third argument carries the new volume: setVolume(30) arrives as the text "30" and is
        // stored as 30. From then on GetVolume answers it.
        if (c.action == QLatin1String("SetVolume"))
            deviceVolume = c.arguments.value(2).second.toInt();
        if (c.action == QLatin1String("GetTransportInfo"))
            return {QStringLiteral("PLAYING")};
        return {};
    };
    // Counts the reads sent so far, answered or not, because calls are recorded on arrival.
    auto volumeReads = [&] {
        return std::count_if(renderers->calls.cbegin(), renderers->calls.cend(),
                             [](const auto& c) { return c.action == QLatin1String("GetVolume"); });
    };
    RendererCastService& cast = RendererCastService::instance();
    cast.choose(QStringLiteral("uuid:tv"));
    ASSERT_EQ(run(CastService::instance().castSong(station())), QStringLiteral("Playing on Living Room TV"));
    // The first volume read may finish after castSong() has returned, so it is waited for.
    ASSERT_TRUE(test_util::spinUntil([&] { return cast.volume() == 20; }));

    // Changed on the device's remote, and no event came.
    deviceVolume = 64;
    // The scripted devices send no event, so only the regular check can bring 64. Three periods
    // leave room for a check that was just missed.
    EXPECT_TRUE(test_util::spinUntil([&] { return cast.volume() == 64; },
                                     std::chrono::milliseconds(3 * RendererCastService::kPollMs)))
        << cast.volume();

    // A change from here still on its way: a read the device answers meanwhile tells the old volume.
    QBuffer gate;
    // The buffer is never opened or read; it only provides a readyRead signal to wait on. The hold
    // must be in place before setVolume(), because invoke() tests it when the call arrives.
    renderers->hold = &gate;
    renderers->heldAction = QStringLiteral("SetVolume");
    cast.setVolume(30);
    // The service shows 30 at once, while deviceVolume stays 64 because the held call has not run
    // its answer.
    EXPECT_EQ(cast.volume(), 30);
    // Counted after the change was sent, so the next read surely falls within the wait and is
    // answered with the old 64.
    const auto readsBefore = volumeReads();
    ASSERT_TRUE(test_util::spinUntil([&] { return volumeReads() > readsBefore; },
                                     std::chrono::milliseconds(3 * RendererCastService::kPollMs)));
    // Lets the answer to that read reach the service. Without this the check below could pass
    // merely because the 64 had not been handled yet.
    QCoreApplication::processEvents();
    EXPECT_EQ(cast.volume(), 30) << "an answer from before the change put the old volume back";
    // Cleared first so that later SetVolume calls pass straight through. The waiting call is
    // already tied to the buffer and resumes on the signal, which sets deviceVolume to 30.
    renderers->hold = nullptr;
    Q_EMIT gate.readyRead();
    EXPECT_TRUE(test_util::spinUntil([&] { return deviceVolume == 30; }));
    EXPECT_EQ(cast.volume(), 30);
}

TEST_F(RendererCastServiceTest, openingTheSheetSearchesAndSaysWhenNothingAnswers) {
    renderers->list.clear();
    RendererCastService& cast = RendererCastService::instance();
    cast.sheetOpened();
    EXPECT_EQ(renderers->searches.size(), 1);
    EXPECT_TRUE(cast.searching());
    EXPECT_FALSE(cast.nothingFound());
    // Ten seconds is only the upper limit; the wait ends as soon as the service gives up its
    // search.
    ASSERT_TRUE(test_util::spinUntil([&] { return cast.nothingFound(); }, std::chrono::seconds(10)));
    EXPECT_FALSE(cast.searching());
    // A device that arrives later is listed at once.
    renderers->list = {
        {QStringLiteral("uuid:late"), QStringLiteral("Late Speaker"), {}, {}, QStringLiteral("10.0.0.7")}};
    // No event loop runs between this signal and the checks, so the service has to update its list
    // directly while the signal is emitted.
    Q_EMIT renderers->renderersChanged();
    EXPECT_FALSE(cast.nothingFound());
    ASSERT_EQ(cast.renderers().size(), 1);
    EXPECT_EQ(cast.renderers()[0].toMap().value(QStringLiteral("name")).toString(),
              QStringLiteral("Late Speaker"));
    cast.sheetClosed();
    EXPECT_FALSE(cast.searching());
}

// Checks the description sent with an address. The flag after the artwork chooses between
// audioBroadcast for a live stream and musicTrack for an episode, and "&" in a title or address
// must become "&amp;" to keep the XML well formed.
TEST(RendererCastDidl, describesLiveStreamsAndEpisodesWithTheirTypeAndEscapedText) {
    const QString live = RendererCastService::_didlFor(
        QStringLiteral("http://r.example/s?a=1&b=2"), QStringLiteral("Rock <&> Roll"),
        QStringLiteral("Radio"), QStringLiteral("http://r.example/logo.png"), true,
        QStringLiteral("audio/aac"));
    EXPECT_TRUE(
        live.contains(QLatin1String("<upnp:class>object.item.audioItem.audioBroadcast</upnp:class>")));
    EXPECT_TRUE(live.contains(QLatin1String("<dc:title>Rock &lt;&amp;&gt; Roll</dc:title>")));
    EXPECT_TRUE(live.contains(QLatin1String(">http://r.example/s?a=1&amp;b=2</res>")));
    EXPECT_TRUE(live.contains(QLatin1String("protocolInfo=\"http-get:*:audio/aac:DLNA.ORG_OP=00")));
    EXPECT_TRUE(
        live.contains(QLatin1String("<upnp:albumArtURI>http://r.example/logo.png</upnp:albumArtURI>")));

    // An empty artist or artwork leaves its element out altogether, and an empty type becomes "*"
    // in protocolInfo.
    const QString episode = RendererCastService::_didlFor(QStringLiteral("http://p.example/e.mp3"),
                                                          QStringLiteral("E1"), {}, {}, false, {});
    EXPECT_TRUE(episode.contains(QLatin1String("object.item.audioItem.musicTrack")));
    EXPECT_TRUE(episode.contains(QLatin1String("protocolInfo=\"http-get:*:*:*\"")));
    EXPECT_FALSE(episode.contains(QLatin1String("albumArtURI")));
    EXPECT_FALSE(episode.contains(QLatin1String("upnp:artist")));

    // The ending is found before the query and in either case, so "E.MP3?x=1" gives audio/mpeg. A
    // name without an ending gives an empty string, the same value that the episode above passes
    // as its type.
    EXPECT_EQ(RendererCastService::_mimeTypeFromName(QStringLiteral("http://p.example/E.MP3?x=1")),
              QStringLiteral("audio/mpeg"));
    EXPECT_EQ(RendererCastService::_mimeTypeFromName(QStringLiteral("http://s.example/stream")), QString());
}

TEST(RendererCastLastChange, readsInstanceZeroAndRefusesWhatIsNotPlainAndSmall) {
    // Some rows use this namespace and others have none, so elements must be found by their plain
    // names either way.
    const QString ns = QStringLiteral(R"(<Event xmlns="urn:schemas-upnp-org:metadata-1-0/AVT/">)");
    struct Case {
        const char* name;
        QString xml;
        QString key;
        std::optional<QString> value;
    };
    // Each refused row fails for one reason. The large one is well formed and holds PLAYING near
    // its start, so only its 70000 spaces rule it out. For the volume, the Master channel's 41 is
    // taken although LF with 3 comes first. The entity comes back as the literal text "&x;".
    const Case cases[] = {
        {"state", ns + R"(<InstanceID val="0"><TransportState val="PLAYING"/></InstanceID></Event>)",
         QStringLiteral("TransportState"), QStringLiteral("PLAYING")},
        {"other instance", ns + R"(<InstanceID val="1"><TransportState val="PLAYING"/></InstanceID></Event>)",
         QStringLiteral("TransportState"), std::nullopt},
        {"master volume",
         QStringLiteral(
             R"(<Event><InstanceID val="0"><Volume channel="LF" val="3"/><Volume channel="Master" val="41"/></InstanceID></Event>)"),
         QStringLiteral("Volume"), QStringLiteral("41")},
        {"broken", QStringLiteral("<Event><InstanceID val=\"0\"><TransportState"),
         QStringLiteral("TransportState"), std::nullopt},
        {"too large",
         ns + R"(<InstanceID val="0"><TransportState val="PLAYING"/>)" + QString(70000, QLatin1Char(' ')) +
             "</InstanceID></Event>",
         QStringLiteral("TransportState"), std::nullopt},
        // An entity of the document's own is never expanded (nor one that names a file).
        {"entity",
         QStringLiteral(
             R"(<!DOCTYPE e [<!ENTITY x SYSTEM "file:///etc/hostname">]><Event><InstanceID val="0"><TransportState val="&x;"/></InstanceID></Event>)"),
         QStringLiteral("TransportState"), QStringLiteral("&x;")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RendererCastService::_lastChangeValue(c.xml, c.key), c.value);
    }
}

TEST(UpnpMediaRenderersAddress, keepsOnlyTheInterfacesOwnPrivateSubnet) {
    const QHostAddress home(QStringLiteral("192.168.1.5"));
    struct Case {
        const char* address;
        QHostAddress subnet;
        int prefix;
        bool kept;
    };
    const Case cases[] = {
        {"192.168.1.20", home, 24, true},
        {"192.168.2.20", home, 24, false},                               // private, but another subnet
        {"8.8.8.8", QHostAddress(QStringLiteral("8.8.8.0")), 24, false}, // public, even on the subnet
        {"10.1.2.3", QHostAddress(QStringLiteral("10.0.0.0")), 8, true},
        {"172.20.0.9", QHostAddress(QStringLiteral("172.20.0.1")), 16, true},
        {"172.32.0.9", QHostAddress(QStringLiteral("172.32.0.1")), 16, false},
        {"169.254.7.7", QHostAddress(QStringLiteral("169.254.0.1")), 16, true},
        {"127.0.0.1", QHostAddress(QStringLiteral("127.0.0.1")), 8, true},
        {"127.0.0.1", home, 24, false}, // a loopback answer heard on a real interface
        {"", home, 24, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(UpnpMediaRenderers::isLocalNetworkAddress(QHostAddress(QString::fromLatin1(c.address)),
                                                            c.subnet, c.prefix),
                  c.kept);
    }
}
