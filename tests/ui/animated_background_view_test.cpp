// SPDX-License-Identifier: GPL-3.0-or-later
// The animated backgrounds in a real (offscreen) window: the controller runs only while the scene is
// shown, the child sits on top, and every theme finds its scene.
#include "support/test_util.h"
#include "theme/app_theme.h"
#include "widgets/animated_background.h"

#include <QPainter>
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

// Left alone, the window's slow drifts tick at their resting rate; any input brings the full rate back
// until the window is left alone again. Boosted and faster scenes keep their own rates.
TEST(AnimatedBackgroundView, aWindowLeftAloneRestsAtALowerRate) {
    auto view = showScene("SakuraBackground");
    ASSERT_TRUE(view);
    AnimatedBackground* background = backgroundIn(*view);
    ASSERT_NE(background, nullptr);
    ASSERT_TRUE(spinUntil([&] { return background->running(); }));
    background->setRestAfterMs(20);
    ASSERT_TRUE(spinUntil([&] { return background->resting(); }));
    EXPECT_EQ(background->frameIntervalMs(), 83);

    QTest::mouseMove(view.get(), QPoint(200, 150));
    EXPECT_FALSE(background->resting());
    EXPECT_EQ(background->frameIntervalMs(), 50);
    ASSERT_TRUE(spinUntil([&] { return background->resting(); }));
    EXPECT_EQ(background->frameIntervalMs(), 83);
    QTest::keyClick(view.get(), Qt::Key_Tab);
    EXPECT_FALSE(background->resting());
    ASSERT_TRUE(spinUntil([&] { return background->resting(); }));

    // Boosted, a slow drift rests at 20 frames a second and runs at 30 while the window is used.
    background->setBoosted(true);
    EXPECT_EQ(background->frameIntervalMs(), 50);
    QTest::mouseMove(view.get(), QPoint(100, 100));
    EXPECT_EQ(background->frameIntervalMs(), 33);
    ASSERT_TRUE(spinUntil([&] { return background->resting(); }));
    EXPECT_EQ(background->frameIntervalMs(), 50);
    background->setBoosted(false);
    EXPECT_EQ(background->frameIntervalMs(), 83);
    // The galaxy's outer arms turn fast while boosted: 60 frames a second, resting or not.
    background->setScene(QStringLiteral("GalaxyBackground"));
    background->setBoosted(true);
    EXPECT_EQ(background->frameIntervalMs(), 16);
    background->setBoosted(false);
    // Faster scenes would step visibly at the resting rate: they keep theirs.
    background->setScene(QStringLiteral("OceanBackground"));
    EXPECT_TRUE(background->resting());
    EXPECT_EQ(background->frameIntervalMs(), 33);
    background->setScene(QStringLiteral("EmeraldMatrixBackground"));
    EXPECT_EQ(background->frameIntervalMs(), 16);
}

// On the software renderer the scene is painted straight into the window: the window shows exactly the
// picture the element paints, in every frame it is given, and each new frame reaches the window.
TEST(AnimatedBackgroundView, theWindowShowsTheScenesPicture) {
    auto view = showScene("StarsBackground");
    ASSERT_TRUE(view);
    AnimatedBackground* background = backgroundIn(*view);
    ASSERT_NE(background, nullptr);
    background->child()->setVisible(false);
    background->setFrozen(true);
    const auto expected = [&] {
        QImage picture(view->size(), QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::transparent);
        QPainter p(&picture);
        p.setRenderHint(QPainter::Antialiasing);
        background->paintScene(p);
        return picture;
    };
    const auto differingPixels = [](const QImage& a, const QImage& b) {
        int differing = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x) {
                const QRgb pa = a.pixel(x, y), pb = b.pixel(x, y);
                if (std::abs(qRed(pa) - qRed(pb)) > 2 || std::abs(qGreen(pa) - qGreen(pb)) > 2 ||
                    std::abs(qBlue(pa) - qBlue(pb)) > 2)
                    ++differing;
            }
        return differing;
    };
    QImage before;
    for (const double v : {0.2, 0.6}) {
        background->setControllerValue(v);
        QImage shot;
        ASSERT_TRUE(spinUntil([&] {
            shot = view->grabWindow().convertToFormat(QImage::Format_ARGB32_Premultiplied);
            return differingPixels(shot, expected()) == 0;
        })) << "at "
            << v << ": " << differingPixels(shot, expected()) << " pixels differ";
        if (!before.isNull())
            EXPECT_GT(differingPixels(shot, before), 50) << "the stars moved between the frames";
        before = shot;
    }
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
