// SPDX-License-Identifier: GPL-3.0-or-later
// The audio FX sheet, the custom equalizer and the Studio page in the running app, down to the real
// handler, the MPRIS volume and the desktop effects engine.
#include "audio/audio_engine.h"
#include "audio/desktop_effects_engine.h"
#include "audio/mpris_player_adaptor.h"
#include "audio/mpris_session.h"
#include "platform/preference_keys.h"
#include "services/locale_service.h"
#include "services/localization.h"
#include "services/player_fx_service.h"
#include "services/player_service.h"
#include "services/visualizer_service.h"
#include "support/audio_files.h"
#include "support/quick_items.h"
#include "support/running_app.h"
#include "support/screenshots.h"
#include "support/test_util.h"
#include "theme/app_theme_manager.h"
#include "widgets/animated_background.h"
#include "widgets/audio_fx_sheet_state.h"

#include <QAccessible>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include <gst/gst.h>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using test_util::run;

namespace { /// The running app with the desktop effects engine answering the effects channel, as the
            /// program's
/// entry point sets it up.
class StudioApp : public RunningApp {
public:
    StudioApp() : RunningApp(withEffects()) {}
    static Options withEffects() {
        Platform::instance().channelsImpl = std::make_unique<ChannelRegistry>();
        DesktopEffectsEngine::registerOn(Platform::instance().channels());
        return {};
    }
    static KorvaneAudioHandler* handler() { return PlayerService::instance().audioHandler(); }
    static AudioEngine* engine() { return PlayerService::instance().player(); }

    /// What MPRIS answers for "Volume": the published adaptor's property where a session bus exists,
    /// else the handler's volume, which the adaptor reports.
    static double mprisVolume() {
        if (auto* session = handler()->findChild<MprisSession*>())
            return session->player()->property("Volume").toDouble();
        return handler()->volume();
    }
    static float enginePan() {
        gfloat pan = 0;
        g_object_get(engine()->element("panorama"), "panorama", &pan, nullptr);
        return pan;
    }

    bool playing() const {
        run(PlayerService::instance().playSong(
            test_audio::localSong(31, QStringLiteral("Midnight Boulevard"), test_audio::tone(60000))));
        return waitFor([&] {
            QQuickItem* mini = item(QStringLiteral("floatingMiniPlayer"));
            return mini && mini->height() > 0 && engine()->playing();
        });
    }
    bool openPlayer() const {
        click(QStringLiteral("miniPlayerTitle"));
        return waitFor(
            [&] { return item(QStringLiteral("playerScreen")) && routeDepth() == 2 && routesSettled(); });
    }
    /// The sheet from the player's equalizer-and-volume button, once it has risen.
    QQuickItem* openSheet() const {
        click(QStringLiteral("effectsButton"));
        QQuickItem* content = nullptr;
        waitFor([&] {
            content = shown(QStringLiteral("boostSlider"));
            return content && content->isVisible() && sheetState() != nullptr;
        });
        return content;
    }
    /// The open sheet, found from its slider (popups live outside the items' tree).
    QObject* sheet() const {
        for (QObject* o = item(QStringLiteral("boostSlider")); o; o = o->parent())
            if (o->objectName() == QLatin1String("audioFxSheet"))
                return o;
        for (QObject* o : window->contentItem()->findChildren<QObject*>(QStringLiteral("audioFxSheet")))
            return o;
        return nullptr;
    }
    AudioFxSheetState* sheetState() const {
        for (QQuickItem* i = item(QStringLiteral("boostSlider")); i; i = i->parentItem())
            if (auto* state = i->findChild<AudioFxSheetState*>(QString(), Qt::FindDirectChildrenOnly))
                return state;
        return nullptr;
    }
};

TEST(StudioUi, theSheetBoostsToOneFiftyByKeyboardAndMprisFollows) {
    StudioApp app;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(app.window));
    app.window->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(app.window));
    ASSERT_TRUE(app.waitForMain());
    ASSERT_TRUE(app.playing());
    ASSERT_TRUE(app.openPlayer());

    QQuickItem* slider = app.openSheet();
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(app.text(QStringLiteral("boostBadge")), QStringLiteral("100%"));
    EXPECT_EQ(app.text(QStringLiteral("audioFxTitle")),
              Localization::instance().tr(QStringLiteral("audio_fx_title")));
    slider->forceActiveFocus(Qt::TabFocusReason);
    for (int i = 0; i < 5; ++i)
        app.press(Qt::Key_Right);
    EXPECT_EQ(app.text(QStringLiteral("boostBadge")), QStringLiteral("150%"));
    EXPECT_DOUBLE_EQ(app.handler()->volumeBoost(), 1.5);
    EXPECT_TRUE(app.waitFor([&] { return std::abs(StudioApp::mprisVolume() - 1.5) < 1e-9; }));
    // The boost above 100 % is the effects engine's gain: +6 dB.
    EXPECT_TRUE(app.waitFor([&] {
        gdouble v = 0;
        g_object_get(app.engine()->element("boost"), "volume", &v, nullptr);
        return std::abs(v - std::pow(10.0, 0.3)) < 1e-6;
    }));
    app.press(Qt::Key_PageDown);
    EXPECT_EQ(app.text(QStringLiteral("boostBadge")), QStringLiteral("100%"));

    // From the desktop's side: the slider follows while the sheet is open.
    app.handler()->setVolume(0.8);
    EXPECT_TRUE(app.waitFor([&] { return app.text(QStringLiteral("boostBadge")) == QStringLiteral("80%"); }));
    EXPECT_NEAR(slider->property("value").toDouble(), 0.8, 1e-9);

    // A chip sends its preset to the handler; the custom equalizer opens over the sheet.
    ASSERT_NE(app.sheetState(), nullptr) << "sheet " << (app.sheet() != nullptr);
    app.click(QStringLiteral("eqChip_BassBoost"));
    EXPECT_TRUE(app.waitFor([&] { return app.handler()->eqGains() == QList<double>{8, 5, 0, -2, -4}; }));
    ASSERT_NE(app.sheetState(), nullptr)
        << "before the custom button: sheet " << (app.sheet() != nullptr) << " slider "
        << (app.shown(QStringLiteral("boostSlider")) != nullptr) << " window " << app.window->width() << "x"
        << app.window->height();
    app.click(QStringLiteral("customEqButton"));
    QQuickItem* band = nullptr;
    ASSERT_TRUE(app.waitFor([&] { return (band = app.shown(QStringLiteral("bandSlider_2"))) != nullptr; }));
    ASSERT_NE(app.sheetState(), nullptr) << "the sheet stays open under the dialog";
    // Once opened the dialog puts the focus on its first band; take it only after that.
    ASSERT_TRUE(app.popupOpened(QStringLiteral("customEqualizerDialog")));
    band->forceActiveFocus(Qt::TabFocusReason);
    for (int i = 0; i < 8; ++i)
        app.press(Qt::Key_Up);
    EXPECT_EQ(app.text(QStringLiteral("bandGain_2")), QStringLiteral("4.0 dB"));
    ASSERT_NE(app.sheetState(), nullptr);
    EXPECT_EQ(app.sheetState()->selectedPreset(), QStringLiteral("Custom"));
    EXPECT_EQ(app.handler()->eqGains(), (QList<double>{0, 0, 4, 0, 0}));
    EXPECT_EQ(PlayerFXService::instance().customEqualizerGains(), (QList<double>{0, 0, 4, 0, 0}));
    // A double-click on the handle brings the band back to 0 dB.
    QQuickItem* handle = app.item(QStringLiteral("bandHandle_2"));
    ASSERT_NE(handle, nullptr);
    // The dialog grows in when it opens: aim only once it stands at its full size, or the second click of
    // the pair lands beside the handle on a busy machine. On a starved machine Qt's enter transition can
    // end a millisecond short of its last frame and leave the dialog at a scale of 0.9999999999998 for
    // good, so full size is within a ten-thousandth (under a twentieth of a pixel across the dialog).
    auto atRest = [](const QQuickItem* i) {
        return std::abs(i->scale() - 1.0) < 1e-4 && std::abs(i->opacity() - 1.0) < 1e-4;
    };
    EXPECT_TRUE(app.waitFor([&] {
        for (QQuickItem* i = handle->parentItem(); i; i = i->parentItem())
            if (!atRest(i))
                return false;
        return true;
    }));
    QTest::mouseDClick(app.window, Qt::LeftButton, Qt::NoModifier, RunningApp::centre(handle).toPoint());
    EXPECT_TRUE(
        app.waitFor([&] { return app.text(QStringLiteral("bandGain_2")) == QStringLiteral("0.0 dB"); }));
    // The knob itself can be dragged: up raises the band, and the handler hears it.
    const QPointF knob = RunningApp::centre(handle);
    app.drag(knob, knob - QPointF(0, 50));
    EXPECT_TRUE(app.waitFor([&] { return app.handler()->eqGains().value(2) >= 4; }))
        << "gain " << app.text(QStringLiteral("bandGain_2")).toStdString();
    EXPECT_GT(PlayerFXService::instance().customEqualizerGains().value(2), 4);
    app.click(QStringLiteral("customEqDone"));
    EXPECT_TRUE(app.waitFor([&] { return !app.shows(QStringLiteral("customEqualizerTitle")); }));
    EXPECT_TRUE(app.shows(QStringLiteral("boostSlider"))) << "the sheet stays open";

    app.press(Qt::Key_Escape);
    EXPECT_TRUE(app.waitFor([&] { return app.item(QStringLiteral("boostSlider")) == nullptr; }));
}

TEST(StudioUi, theOrbitSwitchMovesThePanOnTheEngine) {
    StudioApp app;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(app.window));
    ASSERT_TRUE(app.waitForMain());
    ASSERT_TRUE(app.playing());
    ASSERT_TRUE(app.openSection(QStringLiteral("studio")));
    ASSERT_TRUE(app.waitFor([&] { return app.shown(QStringLiteral("orbitSwitch")) != nullptr; }));
    EXPECT_EQ(app.text(QStringLiteral("orbitSubtitle")),
              Localization::instance().tr(QStringLiteral("orbit_8d_inactive")));
    EXPECT_EQ(StudioApp::enginePan(), 0.0f);

    app.click(QStringLiteral("orbitSwitch"));
    ASSERT_TRUE(app.waitFor([&] { return PlayerFXService::instance().orbit8d(); }));
    EXPECT_EQ(app.text(QStringLiteral("orbitSubtitle")),
              Localization::instance().tr(QStringLiteral("orbit_8d_active")));
    // The pan travels to one side and on.
    float first = 0;
    ASSERT_TRUE(app.waitFor([&] { return std::abs(first = StudioApp::enginePan()) > 0.2f; }))
        << "running " << PlayerFXService::instance().orbitRunning() << " phase "
        << PlayerFXService::instance().orbitPhase() << " session "
        << VisualizerService::instance().sessionId().value_or(-1) << " engine session "
        << app.engine()->audioSessionId() << " playing " << app.engine()->playing() << " handler "
        << (PlayerFXService::instance().audioHandler() == app.handler());
    EXPECT_TRUE(app.waitFor([&] { return std::abs(StudioApp::enginePan() - first) > 0.1f; }));

    // A tap on the card turns it off again; the sound returns to the centre.
    app.click(QStringLiteral("orbitCard"));
    ASSERT_TRUE(app.waitFor([&] { return !PlayerFXService::instance().orbit8d(); }));
    EXPECT_TRUE(app.waitFor([&] { return StudioApp::enginePan() == 0.0f; }));

    // The preset chip marks itself at once; beat-sync lighting and following the music are stored.
    app.click(QStringLiteral("presetChip_2"));
    EXPECT_EQ(PlayerFXService::instance().preset(), AudioPreset::nightcore);
    EXPECT_TRUE(app.waitFor([&] { return app.engine()->speed() == 1.25; }));
    app.click(QStringLiteral("beatSyncSwitch"));
    EXPECT_TRUE(app.waitFor([&] { return PlayerFXService::instance().beatSyncLighting(); }));
    app.click(QStringLiteral("followMusicCard"));
    EXPECT_TRUE(app.waitFor([&] { return PlayerFXService::instance().followMusic(); }));
    EXPECT_EQ(Platform::instance().preferences().getBool(pref_keys::beatSyncFollowMusic.text()), true);
}

// "Reduce motion" holds the theme's scene still, from a tap on the card, the switch or a screen reader's
// press, and is kept for the next start.
TEST(StudioUi, reduceMotionHoldsTheBackgroundStill) {
    StudioApp app;
    ASSERT_TRUE(app.waitForMain());
    auto* scene = qobject_cast<AnimatedBackground*>(app.item(QStringLiteral("themeScene")));
    ASSERT_NE(scene, nullptr);
    ASSERT_TRUE(app.openSection(QStringLiteral("studio")));
    ASSERT_TRUE(app.waitFor([&] { return app.shown(QStringLiteral("reduceMotionCard")) != nullptr; }));
    EXPECT_FALSE(scene->frozen());

    app.click(QStringLiteral("reduceMotionCard"));
    ASSERT_TRUE(app.waitFor([&] { return scene->frozen(); }));
    EXPECT_FALSE(scene->running());
    EXPECT_EQ(Platform::instance().preferences().getBool(pref_keys::reduceMotion.text()), true);
    QQuickItem* toggle = app.shown(QStringLiteral("reduceMotionSwitch"));
    ASSERT_NE(toggle, nullptr);
    EXPECT_TRUE(toggle->property("checked").toBool());
    EXPECT_EQ(QAccessible::queryAccessibleInterface(toggle)->text(QAccessible::Name),
              Localization::instance().tr(QStringLiteral("reduce_motion_title")));

    // The screen reader's press turns it off again: the scene moves on.
    QAccessible::queryAccessibleInterface(toggle)->actionInterface()->doAction(
        QAccessibleActionInterface::pressAction());
    ASSERT_TRUE(app.waitFor([&] { return !PlayerFXService::instance().reduceMotion(); }));
    EXPECT_TRUE(app.waitFor([&] { return scene->running(); }));
}

// Pictures need real OpenGL, so a child run of this program takes them on the X server.
TEST(StudioScreenshots, underX11) {
    if (!screenshots::haveDisplay())
        GTEST_SKIP() << "no DISPLAY: screenshots need an X server (scripts/test.sh runs one)";
    screenshots::captureInChild(QStringLiteral("StudioScreenshotChild.*"),
                                {"fx_sheet_sakura.png", "custom_eq_sakura.png", "studio_sakura.png",
                                 "fx_sheet_midnightNeon.png", "custom_eq_midnightNeon.png",
                                 "studio_midnightNeon.png", "fx_sheet_ur.png", "custom_eq_ur.png",
                                 "studio_ur.png"},
                                120000);
}

TEST(StudioScreenshotChild, capture) {
    if (!screenshots::isChild())
        GTEST_SKIP() << "run by StudioScreenshots.underX11";
    StudioApp app;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(app.window));
    ASSERT_TRUE(app.waitForMain());
    ASSERT_TRUE(app.playing());
    run(PlayerFXService::instance().saveCustomEqualizerGains({6, 3, -2, 4, 1.5}));
    auto pictures = [&](const QString& suffix) {
        ASSERT_TRUE(app.openSection(QStringLiteral("studio")));
        ASSERT_TRUE(app.waitFor([&] { return app.shown(QStringLiteral("orbitSwitch")) != nullptr; }));
        app.screenshot(QStringLiteral("studio_%1.png").arg(suffix).toUtf8().constData());
        ASSERT_TRUE(app.openSection(QStringLiteral("home")));
        ASSERT_TRUE(app.openPlayer());
        ASSERT_NE(app.openSheet(), nullptr);
        app.handler()->setVolume(1.5);
        app.screenshot(QStringLiteral("fx_sheet_%1.png").arg(suffix).toUtf8().constData());
        app.click(QStringLiteral("customEqButton"));
        // Once the dialog has faded in completely.
        ASSERT_TRUE(app.waitFor([&] {
            double opacity = 1;
            for (QQuickItem* i = app.shown(QStringLiteral("bandSlider_4")); i; i = i->parentItem())
                opacity *= i->opacity();
            return app.shown(QStringLiteral("bandSlider_4")) && opacity > 0.999;
        }));
        app.screenshot(QStringLiteral("custom_eq_%1.png").arg(suffix).toUtf8().constData());
        app.press(Qt::Key_Escape);
        ASSERT_TRUE(app.waitFor([&] { return !app.shows(QStringLiteral("customEqualizerTitle")); }));
        app.press(Qt::Key_Escape);
        ASSERT_TRUE(app.waitFor([&] { return app.item(QStringLiteral("boostSlider")) == nullptr; }));
        app.click(QStringLiteral("closePlayer"));
        ASSERT_TRUE(app.waitFor([&] { return app.routeDepth() == 1 && app.routesSettled(); }));
    };
    run(PlayerFXService::instance().setBeatSyncLighting(true));
    PlayerFXService::instance().toggle8dOrbit();
    for (const char* theme : {"sakura", "midnightNeon"}) {
        AppThemeManager::instance().changeThemeByName(QString::fromLatin1(theme));
        ASSERT_TRUE(app.waitFor([&] {
            return app.window->color().rgba() ==
                   AppThemeManager::instance().current()->backgroundColor().rgba();
        }));
        pictures(QString::fromLatin1(theme));
    }
    LocaleService::instance().selectLanguage(QStringLiteral("ur"));
    pictures(QStringLiteral("ur"));
    LocaleService::instance().selectLanguage(QStringLiteral("en"));
    PlayerFXService::instance().toggle8dOrbit();
}

} // namespace
