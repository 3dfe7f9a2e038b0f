// SPDX-License-Identifier: GPL-3.0-or-later
// The animated backgrounds in a real (offscreen) window: the controller runs only while the scene is
// shown, the child sits on top, and every theme finds its scene.
#include "support/test_util.h"
#include "theme/app_theme.h"
#include "widgets/animated_background.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using test_util::spinUntil;

namespace {

/// A window showing a SceneBackground of @p scene with a red rectangle as its child.
std::unique_ptr<QQuickView> showScene(const QByteArray& scene) {
    auto view = std::make_unique<QQuickView>();
    view->setResizeMode(QQuickView::SizeRootObjectToView);
    view->resize(400, 300);
    view->engine()->addImportPath(QStringLiteral("qrc:/"));
    QQmlComponent component(view->engine());
    component.setData("import QtQuick\nimport Tembro\nItem {\n SceneBackground {\n scene: \"" + scene +
                          "\"\n objectName: \"background\"\n anchors.fill: parent\n"
                          " Rectangle { objectName: \"content\"; color: \"red\" }\n }\n}\n",
                      QUrl(QStringLiteral("qrc:/test/Scene.qml")));
    auto* root = qobject_cast<QQuickItem*>(component.create());
    EXPECT_NE(root, nullptr) << component.errorString().toStdString();
    if (!root)
        return nullptr;
    view->setContent(QUrl(), &component, root);
    view->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    return view;
}

AnimatedBackground* backgroundIn(QQuickView& view) {
    return view.rootObject()->findChild<AnimatedBackground*>(QStringLiteral("background"));
}

} // namespace

TEST(AnimatedBackgroundView, animatesWhileShownAndPausesWhenHidden) {
    auto view = showScene("GalaxyBackground");
    ASSERT_TRUE(view);
    AnimatedBackground* background = backgroundIn(*view);
    ASSERT_NE(background, nullptr);
    EXPECT_EQ(background->scene(), QStringLiteral("GalaxyBackground"));

    // Shown: the controller ticks and the picture is repainted with new progress values.
    ASSERT_TRUE(spinUntil([&] { return background->running() && background->progress() > 0; }));
    const int painted = background->paintCount();
    ASSERT_TRUE(spinUntil([&] { return background->paintCount() > painted + 2; }));

    // Another section shown over it (the item hidden): the controller pauses and nothing is painted.
    background->setVisible(false);
    EXPECT_FALSE(background->running());
    const double heldAt = background->controllerValue();
    QTest::qWait(0);
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(background->controllerValue(), heldAt);

    // Shown again: it carries on from where it stopped.
    background->setVisible(true);
    EXPECT_TRUE(background->running());
    ASSERT_TRUE(spinUntil([&] { return background->controllerValue() != heldAt; }));

    // The window hidden (minimised or closed): paused as well.
    view->hide();
    ASSERT_TRUE(spinUntil([&] { return !background->running(); }));
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    ASSERT_TRUE(spinUntil([&] { return background->running(); }));
}

// Reduced motion holds the scene on its current picture; the slow drifts tick at 20 frames a second,
// the others at 30, and only the fast ones at 60.
TEST(AnimatedBackgroundView, frozenHoldsStillAndTheFrameRateFollowsTheMotion) {
    auto view = showScene("GalaxyBackground");
    ASSERT_TRUE(view);
    AnimatedBackground* background = backgroundIn(*view);
    ASSERT_NE(background, nullptr);
    ASSERT_TRUE(spinUntil([&] { return background->running() && background->progress() > 0; }));
    EXPECT_EQ(background->frameIntervalMs(), 50);
    background->setBoosted(true); // the outer arms turn fast
    EXPECT_EQ(background->frameIntervalMs(), 16);
    background->setBoosted(false);

    background->setFrozen(true);
    EXPECT_FALSE(background->running());
    const double heldAt = background->controllerValue();
    QSignalSpy progress(background, &AnimatedBackground::progressChanged);
    EXPECT_FALSE(progress.wait(150)) << "no new picture while frozen";
    EXPECT_EQ(background->controllerValue(), heldAt);
    background->setFrozen(false);
    EXPECT_TRUE(background->running());
    ASSERT_TRUE(spinUntil([&] { return background->controllerValue() != heldAt; }));
    // Picks up where it stood: no jump across the time it was held.
    EXPECT_LT(std::abs(background->controllerValue() - heldAt), 0.05);

    // A frozen scene stays still when shown again after being hidden.
    background->setFrozen(true);
    background->setVisible(false);
    background->setVisible(true);
    EXPECT_FALSE(background->running());

    background->setScene(QStringLiteral("EmeraldMatrixBackground"));
    EXPECT_EQ(background->frameIntervalMs(), 16);
    background->setScene(QStringLiteral("SakuraBackground"));
    EXPECT_EQ(background->frameIntervalMs(), 50);
    background->setScene(QStringLiteral("OceanBackground"));
    EXPECT_EQ(background->frameIntervalMs(), 33);
}

TEST(AnimatedBackgroundView, childSitsOnTopAndFillsTheBackground) {
    auto view = showScene("DarkRedBackground");
    ASSERT_TRUE(view);
    AnimatedBackground* background = backgroundIn(*view);
    ASSERT_NE(background, nullptr);
    QQuickItem* content = background->child();
    ASSERT_NE(content, nullptr);
    EXPECT_EQ(content->objectName(), QStringLiteral("content"));
    EXPECT_EQ(content->parentItem(), background);
    EXPECT_EQ(content->size(), QSizeF(400, 300));
    view->resize(500, 320);
    ASSERT_TRUE(spinUntil([&] { return content->size() == QSizeF(500, 320); }));
    // The content covers the scene: the window shows the child's red.
    const QImage shot = view->grabWindow();
    EXPECT_EQ(shot.pixelColor(shot.width() / 2, shot.height() / 2), QColor(Qt::red));
}

TEST(AnimatedBackgroundView, everyThemeLoadsItsOwnScene) {
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    QStringList seen;
    for (int t = 0; t < 19; ++t) {
        const AppTheme* theme = appThemeFor(static_cast<AppThemeType>(t));
        const QString scene = theme->backgroundScene();
        ASSERT_FALSE(scene.isEmpty()) << theme->name().toStdString();
        QQmlComponent component(&engine);
        component.setData("import Tembro\nSceneBackground { scene: \"" + scene.toUtf8() + "\" }\n", QUrl());
        std::unique_ptr<QObject> object(component.create());
        ASSERT_NE(object, nullptr) << component.errorString().toStdString();
        auto* background = qobject_cast<AnimatedBackground*>(object.get());
        ASSERT_NE(background, nullptr) << theme->name().toStdString();
        EXPECT_FALSE(background->boosted());
        EXPECT_EQ(background->scene(), scene) << "a scene of that name exists";
        seen << background->scene();
    }
    seen.sort();
    QStringList all = sceneNames();
    all.sort();
    EXPECT_EQ(seen, all);
}
