// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/running_app.h"

#include "support/fresh_state.h"
#include "support/quick_items.h"
#include "support/screenshots.h"
#include "support/test_util.h"

#include <QDir>
#include <QImage>
#include <QQmlApplicationEngine>
#include <QTest>

#include <gtest/gtest.h>

RunningApp::RunningApp(Options options) {
    PreferencesStore& prefs = test_util::freshState();
    if (options.seed)
        options.seed(prefs);
    auto counting = std::make_unique<DesktopHaptics>();
    haptics = counting.get();
    Platform::instance().hapticsImpl = std::move(counting);
    startup = std::make_unique<Startup>();
    test_util::run(startup->main(options.arguments));
    window = qobject_cast<QQuickWindow*>(startup->engine()->rootObjects().value(0));
}

RunningApp::~RunningApp() = default;

bool RunningApp::waitForMain() const {
    return waitFor([&] {
        return window->property("mainShown").toBool() && routesSettled() &&
               item(QStringLiteral("splashScreen")) == nullptr;
    });
}

QQuickItem* RunningApp::item(const QString& name) const {
    return test_util::findItem(window->contentItem(), name);
}

QQuickItem* RunningApp::shown(const QString& name) const {
    return test_util::findItem(window->contentItem(), name, /*visibleOnly=*/true);
}

QString RunningApp::text(const QString& name) const {
    QQuickItem* it = item(name);
    return it ? it->property("text").toString() : QString();
}

bool RunningApp::shows(const QString& name) const {
    QQuickItem* it = item(name);
    return it && it->isVisible();
}

bool RunningApp::click(const QString& name) const {
    QQuickItem* target = nullptr;
    if (!waitFor([&] { return (target = shown(name)) != nullptr; }, std::chrono::seconds(5))) {
        ADD_FAILURE() << "nothing shown is named " << name.toStdString();
        return false;
    }
    click(target);
    return true;
}

bool RunningApp::openTab(const QString& name) const {
    if (!click(QStringLiteral("tab_") + name))
        return false;
    // The pages sit side by side; a click on a row before the slide ends would land on another page.
    QQuickItem* pages = item(QStringLiteral("homePages"));
    auto* list = pages ? pages->property("contentItem").value<QQuickItem*>() : nullptr;
    // Measured on the page itself: right to left, the pages run the other way.
    return list && waitFor([&] {
               auto* page = list->property("currentItem").value<QQuickItem*>();
               return page && !list->property("moving").toBool() &&
                      qAbs(page->mapToItem(list, QPointF()).x()) < 1.0;
           });
}

void RunningApp::click(QQuickItem* target) const {
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, centre(target).toPoint());
}

void RunningApp::drag(QPointF from, QPointF to) const {
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, from.toPoint());
    for (int step = 1; step <= 12; ++step)
        QTest::mouseMove(window, (from + (to - from) * step / 12.0).toPoint(), 16);
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, to.toPoint(), 16);
}

void RunningApp::press(Qt::Key key, Qt::KeyboardModifiers modifiers) const {
    QTest::keyClick(window, key, modifiers);
}

bool RunningApp::waitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit) const {
    return test_util::spinUntil(condition, limit);
}

int RunningApp::section() const {
    return item(QStringLiteral("mainNavigation"))->property("selectedSection").toInt();
}

int RunningApp::routeDepth() const {
    return item(QStringLiteral("routes"))->property("depth").toInt();
}

bool RunningApp::routesSettled() const {
    return !item(QStringLiteral("routes"))->property("busy").toBool();
}

bool RunningApp::routesIdle() const {
    return waitFor([&] { return routesSettled(); });
}

void RunningApp::screenshot(const char* file) const {
    screenshots::saveSettled(window, file);
}

void RunningApp::grab(const QString& file) const {
    QDir().mkpath(QStringLiteral(TEMBRO_TEST_ARTIFACTS));
    // grabWindow renders the scene as it is now, so nothing runs between the caller's check and the picture.
    const QImage image = window->grabWindow();
    ASSERT_FALSE(image.isNull());
    ASSERT_TRUE(image.save(QDir(QStringLiteral(TEMBRO_TEST_ARTIFACTS)).filePath(file)));
}

QPointF RunningApp::centre(QQuickItem* target) {
    return target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
}
