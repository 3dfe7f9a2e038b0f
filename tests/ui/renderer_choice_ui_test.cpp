// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/renderer_choice.h"
#include "platform/debug_log.h"
#include "support/running_app.h"
#include "support/screenshots.h"

#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The renderer is chosen once per process before the first window, and the offscreen platform has no
// OpenGL: each case runs the app in a child of this program on an X server of its own, whose OpenGL
// is Mesa's software rasteriser (LIBGL_ALWAYS_SOFTWARE).
TEST(RendererChoiceUi, softwareDriverGivesTheSoftwareRenderer) {
    if (!screenshots::haveDisplay())
        GTEST_SKIP() << "no DISPLAY: the child needs an X server (scripts/test.sh runs one)";
    screenshots::captureInChild(QStringLiteral("RendererChoiceChild.softwareDriver"), {}, 90000);
}

TEST(RendererChoiceUi, settingOverridesTheMachine) {
    if (!screenshots::haveDisplay())
        GTEST_SKIP() << "no DISPLAY: the child needs an X server (scripts/test.sh runs one)";
    qputenv("TEMBRO_RENDERER", "accelerated");
    screenshots::captureInChild(QStringLiteral("RendererChoiceChild.acceleratedSetting"), {}, 90000);
    qunsetenv("TEMBRO_RENDERER");
}

QSGRendererInterface::GraphicsApi apiOf(const RunningApp& app) {
    QSGRendererInterface::GraphicsApi api = QSGRendererInterface::Unknown;
    app.waitFor([&] {
        if (QSGRendererInterface* r = app.window->rendererInterface())
            api = r->graphicsApi();
        return api != QSGRendererInterface::Unknown;
    });
    return api;
}

TEST(RendererChoiceChild, softwareDriver) {
    if (!screenshots::isChild() || qEnvironmentVariableIsSet("TEMBRO_RENDERER"))
        GTEST_SKIP() << "run by RendererChoiceUi.softwareDriverGivesTheSoftwareRenderer";
    // The driver the machine really has, as the start-up probe sees it.
    const QString gl = renderer_choice::probeGlRenderer();
    ASSERT_FALSE(gl.isEmpty()) << "no OpenGL context on the X server";
    EXPECT_TRUE(renderer_choice::isSoftwareRasteriser(gl)) << gl.toStdString();
    EXPECT_EQ(renderer_choice::decide({QStringLiteral("auto"), {}, gl, true}).kind,
              renderer_choice::Decision::Kind::software);

    DebugLog::clearRecent();
    RunningApp app;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(app.window));
    EXPECT_EQ(apiOf(app), QSGRendererInterface::Software);
    const QStringList lines = DebugLog::recent().filter(QStringLiteral("Renderer: "));
    ASSERT_EQ(lines.size(), 1) << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(lines.first().startsWith(QStringLiteral("Renderer: software (auto: ")))
        << lines.first().toStdString();
}

TEST(RendererChoiceChild, acceleratedSetting) {
    if (!screenshots::isChild() || qEnvironmentVariable("TEMBRO_RENDERER") != QLatin1String("accelerated"))
        GTEST_SKIP() << "run by RendererChoiceUi.settingOverridesTheMachine";
    DebugLog::clearRecent();
    RunningApp app;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(app.window));
    EXPECT_EQ(apiOf(app), QSGRendererInterface::OpenGL);
    EXPECT_EQ(DebugLog::recent()
                  .filter(QStringLiteral("Renderer: accelerated (setting renderer=accelerated)"))
                  .size(),
              1);
}

} // namespace
