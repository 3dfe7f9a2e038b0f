// SPDX-License-Identifier: GPL-3.0-or-later
#include "services/player_fx_service.h"
#include "services/player_service.h"
#include "support/audio_files.h"
#include "support/running_app.h"
#include "support/screenshots.h"
#include "support/test_util.h"
#include "theme/app_theme_manager.h"
#include "widgets/animated_background.h"

#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using test_util::run;

// Photographs four screens in each of these themes on two renderers, and checks that the home
// scene pauses while the player covers it. The parent screenshot test sets TEMBRO_RENDERER and
// launches the capture test as a child once per renderer; the child confirms which renderer its
// window got, then walks the app once per theme. Parent and child share this theme list and the
// picture names, so a change to either must suit both sides.
constexpr const char* themes[] = {"sakura", "midnightNeon", "ocean"};

// The same screens on both renderers, for a side-by-side look: every effect (gradient title, frosted
// panels, glows, shadows, rounded pictures) is painted on the CPU and must look alike on both.
TEST(EffectsLookScreenshots, bothRenderers) {
    if (!screenshots::haveDisplay())
        GTEST_SKIP() << "no DISPLAY: screenshots need an X server (scripts/test.sh runs one)";
    for (const char* renderer : {"software", "accelerated"}) {
        // Set before the child starts, because the child takes its renderer from the environment
        // it inherits.
        qputenv("TEMBRO_RENDERER", renderer);
        screenshots::captureInChild(QStringLiteral("EffectsLookScreenshotChild.*"), {}, 180000);
    }
    // Cleared so that nothing run later in this process picks up the last renderer.
    qunsetenv("TEMBRO_RENDERER");
    // Two renderers, three themes and four screens make 24 pictures, such as
    // look_home_sakura_software.png.
    for (const char* renderer : {"software", "accelerated"})
        for (const char* theme : themes)
            for (const char* screen : {"home", "player", "about", "sheet"})
                EXPECT_TRUE(QFile::exists(
                    QStringLiteral(TEMBRO_TEST_ARTIFACTS "/look_%1_%2_%3.png")
                        .arg(QLatin1String(screen), QLatin1String(theme), QLatin1String(renderer))))
                    << screen << " " << theme << " " << renderer;
}

// The player screen is opaque: the home scene under it stops, and starts again when the player closes.
TEST(EffectsLookUi, nothingAnimatesUnderThePlayerScreen) {
    RunningApp app;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(app.window));
    ASSERT_TRUE(app.waitForMain());
    run(PlayerService::instance().playSong(
        test_audio::localSong(22, QStringLiteral("Under Glass"), test_audio::tone(60000))));
    QQuickItem* slot = app.item(QStringLiteral("miniPlayerSlot"));
    // A height above zero means the mini player has appeared, so the click on its title has
    // something to land on.
    ASSERT_TRUE(app.waitFor([&] { return slot->height() > 0; }));
    auto* scene = qobject_cast<AnimatedBackground*>(app.item(QStringLiteral("themeScene")));
    ASSERT_NE(scene, nullptr);
    // The scene has to be seen running first, or the later check that it stopped would prove
    // nothing.
    ASSERT_TRUE(app.waitFor([&] { return scene->running(); }));

    ASSERT_TRUE(app.click(QStringLiteral("miniPlayerTitle")));
    // Depth 2 is the player over the main screen; the routes must also settle, as the scene may
    // still show during the transition.
    ASSERT_TRUE(app.waitFor([&] { return app.routeDepth() == 2 && app.routesSettled(); }));
    EXPECT_TRUE(app.waitFor([&] { return !scene->running(); })) << "the scene runs under the player screen";
    EXPECT_FALSE(scene->isVisible());

    ASSERT_TRUE(app.click(QStringLiteral("closePlayer")));
    ASSERT_TRUE(app.waitFor([&] { return app.routeDepth() == 1 && app.routesSettled(); }));
    EXPECT_TRUE(app.waitFor([&] { return scene->running(); }));
}

TEST(EffectsLookScreenshotChild, capture) {
    // The variable is required as well as the child process: it names the pictures and sets which
    // renderer is expected.
    if (!screenshots::isChild() || !qEnvironmentVariableIsSet("TEMBRO_RENDERER"))
        GTEST_SKIP() << "run by EffectsLookScreenshots.bothRenderers";
    const QString renderer = qEnvironmentVariable("TEMBRO_RENDERER");
    RunningApp app;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(app.window));
    // One fixed size for both renderers, so their pictures can be compared side by side.
    app.window->resize(1280, 800);
    ASSERT_TRUE(app.waitForMain());
    const bool software = app.window->rendererInterface()->graphicsApi() == QSGRendererInterface::Software;
    // Comparing two booleans covers both runs: "software" demands the software API, "accelerated"
    // demands any other one.
    ASSERT_EQ(software, renderer == QLatin1String("software"));

    // Switched on ahead of the loop because glowLit waits for the glows; switched off again after
    // the last theme.
    run(PlayerFXService::instance().setBeatSyncLighting(true));
    run(PlayerService::instance().playSong(
        test_audio::localSong(21, QStringLiteral("Midnight Boulevard"), test_audio::tone(60000))));
    QQuickItem* slot = app.item(QStringLiteral("miniPlayerSlot"));
    ASSERT_TRUE(app.waitFor([&] { return slot->height() > 0; }));

    // Polls the glow's state object for up to 10 seconds until its value passes 0.45, so the
    // picture catches the glow bright. A missing item or state gives false instead of a null
    // dereference.
    auto glowLit = [&](const char* name) {
        QQuickItem* glow = app.item(QString::fromLatin1(name));
        QObject* state = glow ? glow->property("glowState").value<QObject*>() : nullptr;
        return state && app.waitFor([&] { return state->property("value").toDouble() > 0.45; }, 10s);
    };
    auto file = [&](const char* screen, const char* theme) {
        return QStringLiteral("look_%1_%2_%3.png").arg(QLatin1String(screen), QLatin1String(theme), renderer);
    };
    for (const char* theme : themes) {
        AppThemeManager::instance().changeThemeByName(QString::fromLatin1(theme));
        // The window must have taken the new theme's background before the first picture.
        ASSERT_TRUE(app.waitFor([&] {
            return app.window->color().rgba() ==
                   AppThemeManager::instance().current()->backgroundColor().rgba();
        }));
        // Home with the mini player's glow lit.
        ASSERT_TRUE(glowLit("miniPlayerGlow"));
        app.grab(file("home", theme));

        // The player screen with the artwork's beat-sync glow, then the effects sheet over it.
        ASSERT_TRUE(app.click(QStringLiteral("miniPlayerTitle")));
        ASSERT_TRUE(app.waitFor([&] { return app.routeDepth() == 2 && app.routesSettled(); }));
        ASSERT_TRUE(glowLit("albumPulseGlow"));
        app.grab(file("player", theme));
        ASSERT_TRUE(app.click(QStringLiteral("effectsButton")));
        ASSERT_TRUE(app.popupOpened(QStringLiteral("audioFxSheet")));
        // The condition is never true, so this waits out the full 600 ms before the picture; its
        // false result is expected and ignored.
        app.waitFor([] { return false; }, 600ms);
        app.grab(file("sheet", theme));
        app.press(Qt::Key_Escape);
        ASSERT_TRUE(app.popupGone(QStringLiteral("audioFxSheet")));
        ASSERT_TRUE(app.click(QStringLiteral("closePlayer")));
        ASSERT_TRUE(app.waitFor([&] { return app.routeDepth() == 1 && app.routesSettled(); }));

        // The about dialog over the settings page.
        ASSERT_TRUE(app.openSection(QStringLiteral("settings")));
        // Looked up again on each poll, since the settings page may not exist yet; the pointer is
        // then kept for the checks below.
        QObject* about = nullptr;
        ASSERT_TRUE(app.waitFor([&] {
            QQuickItem* page = app.item(QStringLiteral("settingsScreen"));
            about = page ? page->findChild<QObject*>(QStringLiteral("aboutDialog")) : nullptr;
            return about != nullptr;
        }));
        QMetaObject::invokeMethod(about, "show");
        ASSERT_TRUE(app.waitFor([&] { return about->property("opened").toBool(); }));
        app.waitFor([] { return false; }, 600ms);
        app.grab(file("about", theme));
        app.press(Qt::Key_Escape);
        ASSERT_TRUE(app.waitFor([&] { return !about->property("visible").toBool(); }));
        // Back to home, where the next theme's round takes its first picture.
        ASSERT_TRUE(app.openSection(QStringLiteral("home")));
    }
    run(PlayerFXService::instance().setBeatSyncLighting(false));
}

} // namespace
