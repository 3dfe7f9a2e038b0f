// SPDX-License-Identifier: GPL-3.0-or-later
// The cast sheet and the casting row in the running app, with renderers scripted by the test (the
// real renderer is in tests/cast/): what the sheet lists, what a row sends, and what the player
// screen and the mini player then show and control.
#include "platform/platform.h"
#include "services/cast_service.h"
#include "services/locale_service.h"
#include "services/localization.h"
#include "services/player_service.h"
#include "services/renderer_cast_service.h"
#include "support/audio_files.h"
#include "support/audio_stream_server.h"
#include "support/popup_bounds.h"
#include "support/quick_items.h"
#include "support/running_app.h"
#include "support/screenshots.h"
#include "support/test_util.h"
#include "theme/app_theme_manager.h"
#include "widgets/snack_bar_service.h"

#include <QQmlExpression>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtQml/qqmlcontext.h>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using test_util::run;

namespace {

// Puts a scripted object in the place of the network's renderers and follows the sound from this
// computer to a device and back. A test fills the scripted list and clicks through the sheet; the
// cast service then calls invoke, which notes the action and answers at once, and the test
// compares those notes with what the screen shows. CastApp holds this together: it installs the
// scripted object before registering the cast service, keeps a pointer to it and serves a station
// from a local server. The screenshot child uses the same setup, once per language.
class ScriptedRenderers : public MediaRenderers {
public:
    // Changing the list notifies nobody: once the sheet is open, a test has to emit
    // renderersChanged itself.
    QList<MediaRendererInfo> list;
    QStringList actions;
    // Lets a test show that no search runs until the sheet asks for one.
    int searches = 0;
    QList<MediaRendererInfo> renderers() const override { return list; }
    void search() override { ++searches; }
    QCoro::Task<QStringList> invoke(QString, QString, QString action, Arguments,
                                    QStringList outputs) override {
        // Names are kept in call order and never cleared here, so a test can check a sequence at
        // the start and has to count repeats later on.
        actions << action;
        QStringList out;
        // One answer per requested output, in the order asked, so the reply lines up with the
        // request. Asking for CurrentVolume gives "30"; an output of another name gives "PLAYING".
        for (const QString& o : outputs)
            out << (o == QLatin1String("CurrentVolume") ? QStringLiteral("30") : QStringLiteral("PLAYING"));
        co_return out;
    }
    // Watching is accepted and ignored, so no state events come from the device. The app learns of
    // it through the replies of invoke and through renderersChanged.
    void watch(const QString&, const QString&) override {}
    void unwatch(const QString&, const QString&) override {}
};

// The order fixes the row names: the television becomes castDevice_0 and the speaker castDevice_1.
// Only the television has a model text.
const QList<MediaRendererInfo> kDevices = {
    {QStringLiteral("uuid:tv"),
     QStringLiteral("Living Room TV"),
     QStringLiteral("Bravia 55"),
     {},
     QStringLiteral("192.168.1.20")},
    {QStringLiteral("uuid:speaker"),
     QStringLiteral("Kitchen Speaker"),
     {},
     {},
     QStringLiteral("192.168.1.21")},
};

class CastApp : public RunningApp {
public:
    // The base class has started the app by the time this body runs, so the scripted renderers
    // replace whatever Platform held until then.
    explicit CastApp(Options options = {}) : RunningApp(std::move(options)) {
        auto fake = std::make_unique<ScriptedRenderers>();
        // Taken before the move, which leaves fake null. Platform owns the object from then on, so
        // this pointer is good only as long as Platform keeps it.
        renderers = fake.get();
        Platform::instance().renderersImpl = std::move(fake);
        // Comes after the swap, so whatever the registration looks up already finds the scripted
        // renderers.
        RendererCastService::registerOn(Platform::instance().channels());
        streams.route(QStringLiteral("/live"), AudioStreamServer::Mode::endless,
                      test_util::readFile(test_audio::Tones::instance().get(QStringLiteral("mp3"), 2000)));
        // The same 2000 is asked of the tone and given as the length of the body; the two belong
        // together and have to change together.
        streams.setBodyDuration(QStringLiteral("/live"), 2000);
    }
    // The body of a destructor runs before the members and the base class go, so casting ends
    // while the stream server and the app are both still there.
    ~CastApp() { run(RendererCastService::instance().stopCastingAsync()); }

    /// A station playing, and the player screen in front.
    bool openPlayerOnStation() {
        run(PlayerService::instance().playSong(
            test_audio::radioSong(QStringLiteral("Loop FM"), streams.url(QStringLiteral("/live")))));
        // The end of playSong is not taken as proof of sound; the player has to report that it
        // plays. On a timeout the answer is false, which the callers assert on.
        if (!waitFor([&] { return PlayerService::instance().playing(); }))
            return false;
        // The route is pushed by evaluating a line of QML in the window's own context, where the
        // name AppRoutes is known.
        QQmlExpression push(qmlContext(window), window,
                            QStringLiteral("AppRoutes.push(\"qrc:/Tembro/PlayerScreen.qml\")"));
        push.evaluate();
        // Depth 2 is the main screen with the player on top. Waiting for settled routes means that
        // later clicks meet buttons at rest.
        return waitFor([&] {
            return item(QStringLiteral("playerScreen")) != nullptr && routeDepth() == 2 && routesSettled();
        });
    }
    static QString tr(const char* key, const QString& device = {}) {
        // Expected texts come from the same translations the app uses, so they follow the current
        // language. The device name is passed even when empty, as for cast_searching.
        return Localization::instance().tr(QString::fromLatin1(key), {{QStringLiteral("device"), device}});
    }

    ScriptedRenderers* renderers = nullptr;
    AudioStreamServer streams;
};

/// The sheet's two device rows stand one under the other (new rows are laid out a moment later).
bool rowsLaidOut(const RunningApp& app) {
    QQuickItem* first = app.item(QStringLiteral("castDevice_0"));
    QQuickItem* second = app.item(QStringLiteral("castDevice_1"));
    // Before the layout runs, both rows can lie in the same place and a click on one could land on
    // the other. With the first row from 100 to 160, a second row at 100 is refused and one at 160
    // accepted.
    return first && second && second->isVisible() &&
           RunningApp::sceneRect(second).top() >= RunningApp::sceneRect(first).bottom();
}

} // namespace

// One session throughout: the list of actions keeps growing, so the later checks look for a name
// or count it instead of relying on its position.
TEST(CastUi, theSheetListsRenderersAndARowCastsThereWhileTheCastingRowControlsIt) {
    CastApp app;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(app.window));
    ASSERT_TRUE(app.waitForMain());
    ASSERT_TRUE(app.openPlayerOnStation());
    EXPECT_FALSE(app.shows(QStringLiteral("castingRow")));
    EXPECT_EQ(app.renderers->searches, 0) << "nobody looked yet: no search";

    ASSERT_TRUE(app.click(QStringLiteral("castButton")));
    ASSERT_TRUE(app.popupOpened(QStringLiteral("castSheet")));
    // Opening the sheet is what starts the search, and exactly 1 also rules out a second start.
    EXPECT_EQ(app.renderers->searches, 1);
    // With an empty list the sheet tells two cases apart: still searching, and searched without
    // result. Only the first may show here.
    EXPECT_TRUE(app.shows(QStringLiteral("castSearching")));
    EXPECT_EQ(app.text(QStringLiteral("castSearchingText")), CastApp::tr("cast_searching"));
    EXPECT_FALSE(app.shows(QStringLiteral("castNothingFound")));

    // Devices answer while the sheet is open.
    app.renderers->list = kDevices;
    Q_EMIT app.renderers->renderersChanged();
    ASSERT_TRUE(app.waitFor([&] { return app.shows(QStringLiteral("castDevice_1")); }));
    // The new rows are laid out one under the other, and clicked where they rest.
    ASSERT_TRUE(app.waitFor([&] { return rowsLaidOut(app); }));
    ASSERT_TRUE(app.waitFor([&] { return popup_bounds::noneMoving(app.window); }));
    EXPECT_FALSE(app.shows(QStringLiteral("castSearching")));
    QQuickItem* tv = app.item(QStringLiteral("castDevice_0"));
    // Searching inside this row makes sure the text is the television's, as the other row can hold
    // a child of the same name.
    EXPECT_EQ(test_util::findItem(tv, QStringLiteral("castDeviceName"))->property("text").toString(),
              QStringLiteral("Living Room TV"));
    EXPECT_EQ(test_util::findItem(tv, QStringLiteral("castDeviceModel"))->property("text").toString(),
              QStringLiteral("Bravia 55"));

    // Emptied first, so that an older message cannot satisfy the wait for the one this cast
    // brings.
    SnackBarService::instance().clear();
    app.click(tv);
    ASSERT_TRUE(app.popupGone(QStringLiteral("castSheet")));
    ASSERT_TRUE(app.waitFor([&] { return SnackBarService::instance().active(); }));
    EXPECT_EQ(SnackBarService::instance().text(), QStringLiteral("Playing on Living Room TV"));
    // Only the first two actions are compared, since others may follow. Their order matters: the
    // device needs the address before it is told to play.
    EXPECT_EQ(app.renderers->actions.mid(0, 2),
              (QStringList{QStringLiteral("SetAVTransportURI"), QStringLiteral("Play")}));
    // The sound moved: this computer is paused, and the screen says where it plays.
    EXPECT_TRUE(app.waitFor([&] { return !PlayerService::instance().playing(); }));
    ASSERT_TRUE(app.waitFor([&] {
        return app.shows(QStringLiteral("castingRow")) &&
               app.text(QStringLiteral("castingStatus")) ==
                   CastApp::tr("cast_playing_on", QStringLiteral("Living Room TV"));
    }));
    ASSERT_TRUE(app.waitFor([&] { return app.shows(QStringLiteral("castVolume")); }));
    // 30 is the scripted answer to CurrentVolume, so the slider shows what the device reported.
    EXPECT_EQ(app.item(QStringLiteral("castVolume"))->property("value").toInt(), 30);

    // The transport is the device's now: it shows the device playing, and its button pauses the
    // device, not this computer.
    auto* player = app.item(QStringLiteral("playerScreen"))->property("playerState").value<QObject*>();
    // From here two values differ: the screen's playing follows the device, while PlayerService
    // stays paused.
    ASSERT_TRUE(app.waitFor([&] { return player->property("playing").toBool(); }));
    ASSERT_TRUE(app.click(QStringLiteral("playPauseButton")));
    ASSERT_TRUE(app.waitFor([&] { return app.renderers->actions.contains(QStringLiteral("Pause")); }));
    EXPECT_TRUE(app.waitFor([&] { return !player->property("playing").toBool(); }));
    EXPECT_TRUE(app.waitFor([&] {
        return app.text(QStringLiteral("castingStatus")) ==
               CastApp::tr("cast_paused_on", QStringLiteral("Living Room TV"));
    }));
    ASSERT_TRUE(app.click(QStringLiteral("castPlayPause")));
    // The first Play was sent when the row was clicked, so only a count of 2 shows that this
    // button resumed the device.
    ASSERT_TRUE(app.waitFor([&] { return app.renderers->actions.count(QStringLiteral("Play")) == 2; }));
    EXPECT_TRUE(app.waitFor([&] { return player->property("playing").toBool(); }));
    // Resuming the device must not start this computer too, or both would sound.
    EXPECT_FALSE(PlayerService::instance().playing());
    // The keyboard reaches the volume: one step up is sent to the device.
    app.item(QStringLiteral("castVolume"))->forceActiveFocus();
    app.press(Qt::Key_Right);
    EXPECT_TRUE(app.waitFor([&] { return app.renderers->actions.contains(QStringLiteral("SetVolume")); }));
    // The device's 30 plus one key step of 1 gives 31.
    EXPECT_EQ(RendererCastService::instance().volume(), 31);

    ASSERT_TRUE(app.click(QStringLiteral("castStop")));
    EXPECT_TRUE(app.waitFor([&] { return !app.shows(QStringLiteral("castingRow")); }));
    EXPECT_TRUE(app.renderers->actions.contains(QStringLiteral("Stop")));

    // Cast again; then the device leaves the network: the snack bar says so, the row offers to play
    // here, and that brings the sound back to this computer.
    ASSERT_TRUE(app.click(QStringLiteral("castButton")));
    ASSERT_TRUE(app.popupOpened(QStringLiteral("castSheet")));
    // The list still holds both devices, so the rows appear without another renderersChanged.
    ASSERT_TRUE(app.waitFor([&] { return rowsLaidOut(app); }));
    ASSERT_TRUE(app.waitFor([&] { return popup_bounds::noneMoving(app.window); }));
    app.click(app.item(QStringLiteral("castDevice_0")));
    ASSERT_TRUE(app.popupGone(QStringLiteral("castSheet")));
    // The cast has to be running before the device is removed, otherwise there would be nothing to
    // lose.
    ASSERT_TRUE(app.waitFor([&] { return app.shows(QStringLiteral("castPlayPause")); }));
    // The message about this second cast may still be up, and the check below would read it as the
    // one about the loss.
    SnackBarService::instance().clear();
    // A lost device is simply one that is no longer in the list when renderersChanged arrives.
    app.renderers->list.clear();
    Q_EMIT app.renderers->renderersChanged();
    ASSERT_TRUE(app.waitFor([&] { return app.shows(QStringLiteral("castPlayHere")); }));
    EXPECT_FALSE(app.shows(QStringLiteral("castPlayPause")));
    EXPECT_EQ(app.text(QStringLiteral("castingStatus")),
              CastApp::tr("cast_lost", QStringLiteral("Living Room TV")));
    ASSERT_TRUE(app.waitFor([&] { return SnackBarService::instance().active(); }));
    EXPECT_EQ(SnackBarService::instance().text(), CastApp::tr("cast_lost", QStringLiteral("Living Room TV")));
    ASSERT_TRUE(app.click(QStringLiteral("castPlayHere")));
    // Coming back shows in three places: the row goes, the local player sounds, and the player
    // screen follows it again.
    EXPECT_TRUE(app.waitFor([&] { return !app.shows(QStringLiteral("castingRow")); }));
    EXPECT_TRUE(app.waitFor([&] { return PlayerService::instance().playing(); }));
    EXPECT_TRUE(app.waitFor([&] { return player->property("playing").toBool(); }));
    SnackBarService::instance().clear();
}

// The local song comes first, while the count of searches is still 0; the station afterwards does
// start a search.
TEST(CastUi, aLocalSongAnswersAtOnceWithoutASheetAndAnEmptyNetworkSaysSo) {
    CastApp app;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(app.window));
    ASSERT_TRUE(app.waitForMain());
    run(PlayerService::instance().playSong(
        test_audio::localSong(3, QStringLiteral("Night Drive"), test_audio::tone(20000))));
    // The push is written out because openPlayerOnStation would start the station, and this part
    // needs the local song playing.
    QQmlExpression push(qmlContext(app.window), app.window,
                        QStringLiteral("AppRoutes.push(\"qrc:/Tembro/PlayerScreen.qml\")"));
    push.evaluate();
    ASSERT_TRUE(app.waitFor([&] { return app.item(QStringLiteral("playerScreen")) && app.routesSettled(); }));
    SnackBarService::instance().clear();
    ASSERT_TRUE(app.click(QStringLiteral("castButton")));
    ASSERT_TRUE(app.waitFor([&] { return SnackBarService::instance().active(); }));
    EXPECT_EQ(SnackBarService::instance().text(), CastService::kLocalSongMessage);
    // The refusal comes before anything is looked for: no search, no sheet, and no action sent to
    // a device.
    EXPECT_EQ(app.renderers->searches, 0);
    EXPECT_EQ(app.item(QStringLiteral("castSheet")), nullptr);
    EXPECT_TRUE(app.renderers->actions.isEmpty());

    run(PlayerService::instance().playSong(
        test_audio::radioSong(QStringLiteral("Loop FM"), app.streams.url(QStringLiteral("/live")))));
    // The player screen stays open while the song changes beneath it, and the same button now
    // opens the sheet.
    ASSERT_TRUE(app.click(QStringLiteral("castButton")));
    ASSERT_TRUE(app.popupOpened(QStringLiteral("castSheet")));
    // The list was never filled, so the search ends empty. That message comes only once the search
    // is over, hence the longer limit of 15 s.
    ASSERT_TRUE(app.waitFor([&] { return app.shows(QStringLiteral("castNothingFound")); }, 15s));
    EXPECT_EQ(app.text(QStringLiteral("castNothingFound")), CastApp::tr("cast_nothing_found"));
    app.press(Qt::Key_Escape);
    EXPECT_TRUE(app.popupGone(QStringLiteral("castSheet")));
}

// Pictures need real OpenGL, so a child run of this program takes them on the X server.
TEST(CastScreenshots, underX11) {
    if (!screenshots::haveDisplay())
        GTEST_SKIP() << "no DISPLAY: screenshots need an X server (scripts/test.sh runs one)";
    // Sheet, playing and mini in two themes make six pictures; Urdu adds two, as its mini player
    // is not taken.
    screenshots::captureInChild(QStringLiteral("CastScreenshotChild.*"),
                                {"cast_sheet_sakura.png", "cast_playing_sakura.png", "cast_mini_sakura.png",
                                 "cast_sheet_midnightNeon.png", "cast_playing_midnightNeon.png",
                                 "cast_mini_midnightNeon.png", "cast_sheet_ur.png", "cast_playing_ur.png"},
                                120000);
}

TEST(CastScreenshotChild, capture) {
    if (!screenshots::isChild())
        GTEST_SKIP() << "run by CastScreenshots.underX11";
    for (const char* language : {"en", "ur"}) {
        RunningApp::Options options;
        options.language = QString::fromLatin1(language);
        // Built anew for each language and destroyed at the end of the round, which also stops the
        // cast that the Urdu round leaves running.
        CastApp app(options);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(app.window));
        ASSERT_TRUE(app.waitForMain());
        // Set before the sheet is first opened, so the rows are there without a signal.
        app.renderers->list = kDevices;
        ASSERT_TRUE(app.openPlayerOnStation());
        const QStringList themes = QString::fromLatin1(language) == QLatin1String("en")
                                       ? QStringList{QStringLiteral("sakura"), QStringLiteral("midnightNeon")}
                                       : QStringList{QStringLiteral("midnightNeon")};
        for (const QString& theme : themes) {
            // English pictures are named after the theme and Urdu ones after the language. Urdu
            // also uses midnightNeon, so naming it by theme would overwrite the English picture.
            const QString suffix =
                QString::fromLatin1(language) == QLatin1String("en") ? theme : QStringLiteral("ur");
            AppThemeManager::instance().changeThemeByName(theme);
            ASSERT_TRUE(app.click(QStringLiteral("castButton")));
            ASSERT_TRUE(app.popupOpened(QStringLiteral("castSheet")));
            ASSERT_TRUE(app.waitFor([&] { return rowsLaidOut(app); }));
            ASSERT_TRUE(app.waitFor([&] { return popup_bounds::noneMoving(app.window); }));
            app.screenshot(qPrintable(QStringLiteral("cast_sheet_%1.png").arg(suffix)));
            app.click(app.item(QStringLiteral("castDevice_0")));
            ASSERT_TRUE(app.popupGone(QStringLiteral("castSheet")));
            ASSERT_TRUE(app.waitFor([&] { return app.shows(QStringLiteral("castVolume")); }));
            // The message about the new cast would otherwise be in the picture.
            SnackBarService::instance().clear();
            app.screenshot(qPrintable(QStringLiteral("cast_playing_%1.png").arg(suffix)));
            if (suffix != QLatin1String("ur")) {
                app.click(QStringLiteral("closePlayer"));
                // Closing the player leaves the main screen alone at depth 1. The cast goes on,
                // and the mini player now carries its row.
                ASSERT_TRUE(app.waitFor([&] { return app.routeDepth() == 1 && app.routesSettled(); }));
                ASSERT_TRUE(app.waitFor([&] { return app.shows(QStringLiteral("miniCastingRow")); }));
                app.screenshot(qPrintable(QStringLiteral("cast_mini_%1.png").arg(suffix)));
                // The next theme starts with a new cast, so this one is ended and the player,
                // which holds the cast button, is opened again.
                run(RendererCastService::instance().stopCastingAsync());
                QQmlExpression push(qmlContext(app.window), app.window,
                                    QStringLiteral("AppRoutes.push(\"qrc:/Tembro/PlayerScreen.qml\")"));
                push.evaluate();
                ASSERT_TRUE(app.waitFor([&] { return app.routeDepth() == 2 && app.routesSettled(); }));
            }
        }
    }
}
