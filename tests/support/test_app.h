// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/startup.h"
#include "platform/platform.h"
#include "services/locale_service.h"
#include "support/quick_items.h"
#include "support/test_util.h"
#include "theme/theme_controller.h"

#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <memory>

namespace test_util {

/// The whole app as the user starts it, with a fresh preferences store, waited through its splash.
class TestApp {
public:
    TestApp() {
        Platform::instance().preferencesStore = std::make_unique<MemoryPreferencesStore>();
        LocaleService::instance().resetForTest();
        ThemeController::instance().resetForTest();
        startup = std::make_unique<Startup>();
        run(startup->main({}));
        window = qobject_cast<QQuickWindow*>(startup->engine()->rootObjects().value(0));
    }

    /// The main navigation is shown and settled.
    bool waitForMain() const {
        if (!window || !QTest::qWaitForWindowExposed(window))
            return false;
        QQuickItem* routes = item(QStringLiteral("routes"));
        return spinUntil([&] {
            return window->property("mainShown").toBool() && !routes->property("busy").toBool() &&
                   item(QStringLiteral("splashScreen")) == nullptr;
        });
    }

    QQuickItem* item(const QString& name, bool visibleOnly = false) const {
        return findItem(window->contentItem(), name, visibleOnly);
    }
    QString text(const QString& name) const {
        QQuickItem* it = item(name, true);
        return it ? it->property("text").toString() : QString();
    }
    bool shows(const QString& name) const { return item(name, true) != nullptr; }
    /// A mouse click in the middle of the visible item @p name; false when there is none.
    bool click(const QString& name) const {
        QQuickItem* target = item(name, true);
        if (!target)
            return false;
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
        return true;
    }
    void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) const {
        QTest::keyClick(window, Qt::Key(key), modifiers);
    }
    /// The object behind the property @p property of item @p name, as @p T.
    template <typename T> T* state(const QString& name, const char* property) const {
        QQuickItem* it = item(name);
        return it ? qobject_cast<T*>(it->property(property).value<QObject*>()) : nullptr;
    }

    std::unique_ptr<Startup> startup;
    QQuickWindow* window = nullptr;
};

} // namespace test_util
