// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/running_app.h"

#include "services/locale_service.h"
#include "support/fresh_state.h"
#include "support/popup_bounds.h"
#include "support/quick_items.h"
#include "support/screenshots.h"
#include "support/test_util.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QQmlApplicationEngine>
#include <QTest>

#include <gtest/gtest.h>

RunningApp::RunningApp(Options options) {
    if (!options.music.isEmpty())
        music = std::make_unique<MusicHome>(options.music, options.toneLength);
    PreferencesStore& prefs = test_util::freshState();
    if (!options.language.isEmpty()) {
        EXPECT_TRUE(prefs.setString(QStringLiteral("app_locale_code"), options.language));
        _restoreLanguage = true;
    }
    if (options.seed)
        options.seed(prefs);
    auto counting = std::make_unique<DesktopHaptics>();
    haptics = counting.get();
    Platform::instance().hapticsImpl = std::move(counting);
    startup = std::make_unique<Startup>();
    test_util::run(startup->main(options.arguments));
    window = qobject_cast<QQuickWindow*>(startup->engine()->rootObjects().value(0));
}

RunningApp::~RunningApp() {
    // A popup the test opened last is checked too, once it has finished opening.
    if (window) {
        test_util::spinUntil([&] { return popup_bounds::noneMoving(window); }, std::chrono::seconds(3));
        popup_bounds::expectInside(window);
    }
    // The language is the process's: the next test in this process starts from English.
    if (_restoreLanguage)
        LocaleService::instance().selectLanguage(QStringLiteral("en"));
    // Nothing is left half-made when the scene goes: every popup closed and what a closing popup or a
    // language change asks for done. QML objects still being made when the engine is torn down are
    // never freed, and the sanitizer run's leak check reports them.
    if (window) {
        for (const popup_bounds::Settled& open : popup_bounds::settled(window))
            QMetaObject::invokeMethod(open.popup, "close");
        test_util::spinUntil(
            [&] { return popup_bounds::settled(window).isEmpty() && popup_bounds::noneMoving(window); },
            std::chrono::seconds(3));
        (void)window->grabWindow();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The app goes before its music home.
    startup.reset();
}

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
    // Pages slide and dialogs grow in: aim once the target stands still inside the window, or the click
    // lands beside it on a busy machine. Something that never rests is clicked where it is after a while.
    QPointF last = centre(target);
    const QRectF bounds(0, 0, window->width(), window->height());
    waitFor(
        [&] {
            const QPointF now = centre(target);
            const bool still = now == last && bounds.contains(now);
            last = now;
            return still;
        },
        std::chrono::seconds(5));
    popup_bounds::expectInside(window);
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, centre(target).toPoint());
}

bool RunningApp::clickIn(const QString& parentName, const QString& childName) const {
    QQuickItem* parent = waitShown(parentName);
    QQuickItem* child = parent ? test_util::findItem(parent, childName, /*visibleOnly=*/true) : nullptr;
    if (!child) {
        ADD_FAILURE() << "nothing shown in " << parentName.toStdString() << " is named "
                      << childName.toStdString();
        return false;
    }
    click(child);
    return true;
}

QQuickItem* RunningApp::waitShown(const QString& name) const {
    QQuickItem* found = nullptr;
    waitFor([&] { return (found = shown(name)) != nullptr; }, std::chrono::seconds(10));
    return found;
}

// Popups are not items: they are found wherever they were made (popup_bounds::all).
bool RunningApp::popupOpened(const QString& name) const {
    return waitFor([&] {
        for (QObject* popup : popup_bounds::all(window))
            if (popup->objectName() == name && popup->property("opened").toBool())
                return true;
        return false;
    });
}

bool RunningApp::popupGone(const QString& name) const {
    return waitFor([&] {
        for (QObject* popup : popup_bounds::all(window))
            if (popup->objectName() == name && popup->property("visible").toBool())
                return false;
        return true;
    });
}

void RunningApp::drag(QPointF from, QPointF to) const {
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, from.toPoint());
    for (int step = 1; step <= 12; ++step)
        QTest::mouseMove(window, (from + (to - from) * step / 12.0).toPoint(), 16);
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, to.toPoint(), 16);
}

void RunningApp::press(Qt::Key key, Qt::KeyboardModifiers modifiers) const {
    popup_bounds::expectInside(window);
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
    popup_bounds::expectInside(window);
    const QImage image = window->grabWindow();
    ASSERT_FALSE(image.isNull());
    ASSERT_TRUE(image.save(QDir(QStringLiteral(TEMBRO_TEST_ARTIFACTS)).filePath(file)));
}

QPointF RunningApp::centre(QQuickItem* target) {
    return sceneRect(target).center();
}

QRectF RunningApp::sceneRect(QQuickItem* target) {
    return target->mapRectToScene(QRectF(0, 0, target->width(), target->height()));
}
