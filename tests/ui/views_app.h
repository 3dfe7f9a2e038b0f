// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The app started as a user starts it, over a small music folder in a private home: the driver of the
// view tests for right-to-left layout, keyboard focus, accessibility and the smallest window.
#include "app/startup.h"
#include "platform/platform.h"
#include "screens/library_screen_state.h"
#include "services/locale_service.h"
#include "services/localization.h"
#include "services/player_service.h"
#include "support/audio_files.h"
#include "support/quick_items.h"
#include "support/test_util.h"
#include "theme/theme_controller.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QQmlApplicationEngine>
#include <QQmlExpression>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/qqmlcontext.h>

#include <gtest/gtest.h>

namespace views_test {

/// A folder whose name cannot fit a narrow card, and a song whose title cannot fit a narrow row.
inline const QString kLongFolder = QStringLiteral("Collected Recordings From The Summer Festival Tour");
inline const QString kLongTitle = QStringLiteral("An Extraordinarily Long Song Title That Never Ends");

// Works on process-wide state: the HOME variable and the singletons behind Platform, LocaleService
// and ThemeController. Two of these at once would overwrite each other's setup. Tests construct
// it, check ready(), then drive the window through the helpers below.
class ViewsApp {
public:
    /// @p language is selected before the window is shown ("en", "ur" …).
    explicit ViewsApp(const QString& language = QStringLiteral("en")) {
        home = dir.path() + QStringLiteral("/home");
        const QString tone = dir.path() + QStringLiteral("/tone.wav");
        // One tone file stands behind all four songs, because the loop below only links to it.
        test_audio::makeTone(tone, QStringLiteral("wavenc"), 60000);
        const QStringList files = {QStringLiteral("Studio/Morning Light.wav"),
                                   QStringLiteral("Studio/Blue Hour.wav"),
                                   QStringLiteral("Studio/") + kLongTitle + QStringLiteral(".wav"),
                                   kLongFolder + QStringLiteral("/Opening.wav")};
        for (const QString& relative : files) {
            const QString path = home + QStringLiteral("/Music/") + relative;
            // QFile::link does not create missing folders, so the song's folder has to exist
            // first.
            QDir().mkpath(QFileInfo(path).path());
            QFile::link(tone, path);
        }
        // Read before the next line overwrites it, since the destructor puts this value back.
        savedHome = qgetenv("HOME");
        qputenv("HOME", home.toUtf8());
        qunsetenv("USERPROFILE");

        // The order counts: the store is replaced first so the language code lands in the new one,
        // and both come before startup so the app is built with that language.
        Platform::instance().preferencesImpl = std::make_unique<MemoryPreferencesStore>();
        Platform::instance().preferences().setString(QStringLiteral("app_locale_code"), language);
        LocaleService::instance().resetForTest();
        ThemeController::instance().resetForTest();
        startup = std::make_unique<Startup>();
        test_util::run(startup->main({}));
        // value(0) gives null for an empty list, so a failed load leaves window null and ready()
        // answers false instead of crashing.
        window = qobject_cast<QQuickWindow*>(startup->engine()->rootObjects().value(0));
    }
    // The body runs before any member is destroyed, so the app still exists while the language and
    // HOME are put back.
    ~ViewsApp() {
        LocaleService::instance().selectLanguage(QStringLiteral("en"));
        qputenv("HOME", savedHome);
    }

    /// Shown, active (keyboard focus needs that), past the splash, with the library loaded.
    bool ready() const {
        if (!window || !QTest::qWaitForWindowExposed(window))
            return false;
        window->requestActivate();
        if (!QTest::qWaitForWindowActive(window))
            return false;
        // mainShown is asked before settled(), because settled() dereferences the routes item,
        // which has to be visible by then.
        return test_util::spinUntil([&] {
            LibraryScreenState* state = library();
            return window->property("mainShown").toBool() && settled() &&
                   item(QStringLiteral("splashScreen")) == nullptr && state && !state->loading();
        });
    }

    /// The first visible item of that name.
    QQuickItem* item(const QString& name) const {
        return test_util::findItem(window->contentItem(), name, true);
    }
    QQuickItem* routes() const { return item(QStringLiteral("routes")); }
    // Needs a visible "routes" item; like settled(), it uses the pointer without a check.
    int depth() const { return routes()->property("depth").toInt(); }
    bool settled() const { return !routes()->property("busy").toBool(); }
    // Looked up afresh on each call. The result is null while the screen is not visible or when
    // the property holds another type.
    LibraryScreenState* library() const {
        QQuickItem* screen = item(QStringLiteral("libraryScreen"));
        return screen ? qobject_cast<LibraryScreenState*>(screen->property("libraryState").value<QObject*>())
                      : nullptr;
    }

    // Scene coordinates let items with different parents be compared directly.
    QRectF sceneRect(QQuickItem* target) const {
        return target->mapRectToScene(QRectF(0, 0, target->width(), target->height()));
    }
    QPointF centre(QQuickItem* target) const { return sceneRect(target).center(); }
    void click(QQuickItem* target) const {
        QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, centre(target).toPoint());
    }
    // The predicate stores what it finds in target, so the item is at hand once the wait succeeds.
    // True means the click was sent, not that it had an effect.
    bool click(const QString& name) const {
        QQuickItem* target = nullptr;
        if (!test_util::spinUntil([&] { return (target = item(name)) != nullptr; }, std::chrono::seconds(5)))
            return false;
        click(target);
        return true;
    }

    /// Plays the library's first song and waits for the mini player to show it.
    bool playSomething() const {
        LibraryScreenState* state = library();
        if (!state)
            return false;
        state->openFolder(QStringLiteral("Studio"));
        state->playShownAt(0);
        return test_util::spinUntil(
            [&] {
                // The height is checked because a visible item can still be collapsed to nothing.
                QQuickItem* mini = item(QStringLiteral("floatingMiniPlayer"));
                return mini && mini->height() > 0 && PlayerService::instance().player()->playing();
            },
            std::chrono::seconds(60));
    }
    bool waitForPlayer() const {
        // Depth 2 is the player on top of the main page; settled() rules out a page that is still
        // moving.
        return test_util::spinUntil(
            [&] { return item(QStringLiteral("playerScreen")) != nullptr && depth() == 2 && settled(); });
    }
    bool waitForMainOnTop() const {
        return test_util::spinUntil([&] { return depth() == 1 && settled(); });
    }
    static QString tr(const char* key) { return Localization::instance().tr(QString::fromLatin1(key)); }

    // Declared before startup and so destroyed after it: the files outlive the app that uses them.
    QTemporaryDir dir;
    QString home;
    QByteArray savedHome;
    std::unique_ptr<Startup> startup;
    // Not owned; it is one of the engine's root objects and goes when startup does.
    QQuickWindow* window = nullptr;
};

} // namespace views_test
