// SPDX-License-Identifier: GPL-3.0-or-later
// The effects painted on the CPU (glows, frosted glass) that both renderers show alike.
#include "support/test_util.h"
#include "widgets/animated_background.h"
#include "widgets/frosted_backdrop.h"
#include "widgets/rounded_glow.h"

#include <QPainter>

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(PaintedEffects, glowIsFullInsideAndFadesToNothingAtTheEdge) {
    const QImage glow = RoundedGlow::render(QSize(240, 120), QColor(255, 0, 0, 128), 20, 0.2, 30, 1.0);
    ASSERT_EQ(glow.size(), QSize(240, 120));
    const QRgb centre = glow.pixel(120, 60);
    EXPECT_EQ(qAlpha(centre), 128);
    EXPECT_EQ(qRed(centre), 128) << "premultiplied";
    EXPECT_EQ(qGreen(centre), 0);
    EXPECT_EQ(qAlpha(glow.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(glow.pixel(239, 60)), 0);
    // From the edge inwards the glow only grows, along a row and down the corner's diagonal.
    for (int x = 1; x <= 120; ++x)
        EXPECT_GE(qAlpha(glow.pixel(x, 60)), qAlpha(glow.pixel(x - 1, 60))) << x;
    for (int d = 1; d < 60; ++d)
        EXPECT_GE(qAlpha(glow.pixel(d, d)), qAlpha(glow.pixel(d - 1, d - 1))) << d;
    // The rounded corner is fainter than the middle of the edge at the same depth.
    EXPECT_LT(qAlpha(glow.pixel(40, 40)), qAlpha(glow.pixel(120, 40)));
}

TEST(PaintedEffects, blurSpreadsASquareAlikeBothWays) {
    QImage image(41, 41, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.fillRect(QRect(16, 16, 9, 9), Qt::white);
    }
    FrostedBackdrop::blur(image, 8);
    EXPECT_GT(qAlpha(image.pixel(20, 20)), 128);
    EXPECT_LT(qAlpha(image.pixel(20, 20)), 255) << "the edge reaches the middle";
    EXPECT_GT(qAlpha(image.pixel(12, 20)), 0) << "the square spreads";
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0) << "but not across the whole picture";
    EXPECT_NEAR(qAlpha(image.pixel(20, 13)), qAlpha(image.pixel(13, 20)), 1) << "alike in both directions";
}

TEST(PaintedEffects, onlyAVisibleChangeCounts) {
    QImage a(8, 8, QImage::Format_ARGB32_Premultiplied);
    a.fill(qRgba(40, 80, 120, 255));
    QImage b = a;
    EXPECT_FALSE(FrostedBackdrop::visiblyDifferent(a, b, 3));
    b.setPixel(3, 3, qRgba(42, 80, 120, 255));
    EXPECT_FALSE(FrostedBackdrop::visiblyDifferent(a, b, 3));
    b.setPixel(5, 5, qRgba(40, 90, 120, 255));
    EXPECT_TRUE(FrostedBackdrop::visiblyDifferent(a, b, 3));
    EXPECT_TRUE(FrostedBackdrop::visiblyDifferent(a, a.scaled(4, 4), 3));
}

// A frosted panel over a scene held still by the test: a new picture is shown only when the scene has
// visibly moved.
TEST(PaintedEffects, frostedPanelShowsANewPictureOnlyWhenTheSceneVisiblyMoved) {
    QQuickView view;
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.resize(640, 400);
    view.engine()->addImportPath(QStringLiteral("qrc:/"));
    QQmlComponent component(view.engine());
    component.setData("import QtQuick\nimport Tembro\nItem {\n"
                      " AnimatedBackground { id: bg; objectName: \"scene\"; scene: \"AuroraBackground\";"
                      " frozen: true; anchors.fill: parent }\n"
                      " FrostedBackdrop { objectName: \"glass\"; source: bg; x: 0; y: 0; width: 640;"
                      " height: 400; intervalMs: 10; tint: \"#80000000\" }\n}\n",
                      QUrl(QStringLiteral("qrc:/test/Frosted.qml")));
    auto* root = qobject_cast<QQuickItem*>(component.create());
    ASSERT_NE(root, nullptr) << component.errorString().toStdString();
    view.setContent(QUrl(), &component, root);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    auto* scene = root->findChild<AnimatedBackground*>(QStringLiteral("scene"));
    auto* glass = root->findChild<FrostedBackdrop*>(QStringLiteral("glass"));
    ASSERT_TRUE(scene && glass);

    // Whatever the start queued has run before the steps below.
    ASSERT_TRUE(test_util::spinUntil([&] { return glass->shownCount() > 0; }, std::chrono::seconds(5)));
    QCoreApplication::processEvents();
    scene->setControllerValue(0.2);
    glass->refresh();
    const int shown = glass->shownCount();
    EXPECT_GE(shown, 1);

    // A step too small to see: a picture is made and compared, the shown one stays.
    QSignalSpy pictures(glass, &FrostedBackdrop::pictureChanged);
    const int made = glass->renderCount();
    scene->setControllerValue(0.2 + 1e-7);
    ASSERT_TRUE(pictures.wait(2000));
    EXPECT_EQ(glass->renderCount(), made + 1);
    EXPECT_EQ(glass->shownCount(), shown);

    // A step that shows: the new picture replaces the old one.
    scene->setControllerValue(0.45);
    ASSERT_TRUE(pictures.wait(2000));
    EXPECT_EQ(glass->shownCount(), shown + 1);

    // Hidden, the panel makes no pictures at all.
    glass->setVisible(false);
    const int hiddenMade = glass->renderCount();
    scene->setControllerValue(0.7);
    EXPECT_FALSE(pictures.wait(200));
    EXPECT_EQ(glass->renderCount(), hiddenMade);
}

} // namespace
