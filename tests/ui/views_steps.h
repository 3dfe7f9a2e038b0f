// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The steps the view tests share (right-to-left layout, keyboard focus, accessibility, the smallest
// window): the app over a small music folder in a private home, driven through RunningApp.
#include "screens/library_screen_state.h"
#include "services/localization.h"
#include "services/player_service.h"
#include "support/quick_items.h"
#include "support/running_app.h"
#include "support/test_util.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

namespace views_test {

/// A folder whose name cannot fit a narrow card, and a song whose title cannot fit a narrow row.
inline const QString kLongFolder = QStringLiteral("Collected Recordings From The Summer Festival Tour");
inline const QString kLongTitle = QStringLiteral("An Extraordinarily Long Song Title That Never Ends");

/// Three songs in "Studio" (one with a long title) and one in a folder with a long name, a minute each;
/// @p language is chosen before the window is shown.
inline RunningApp::Options options(const QString& language = QStringLiteral("en")) {
    return {.music = {QStringLiteral("Studio/Morning Light.wav"), QStringLiteral("Studio/Blue Hour.wav"),
                      QStringLiteral("Studio/") + kLongTitle + QStringLiteral(".wav"),
                      kLongFolder + QStringLiteral("/Opening.wav")},
            .toneLength = std::chrono::minutes(1),
            .language = language};
}

inline LibraryScreenState* library(const RunningApp& app) {
    return app.state<LibraryScreenState>(QStringLiteral("libraryScreen"), "libraryState");
}

/// Shown, active (keyboard focus needs that), past the splash, with the library loaded.
inline bool ready(const RunningApp& app) {
    if (!app.window || !QTest::qWaitForWindowExposed(app.window))
        return false;
    app.window->requestActivate();
    if (!QTest::qWaitForWindowActive(app.window))
        return false;
    return app.waitForMain() && app.waitFor([&] {
        LibraryScreenState* state = library(app);
        return state && !state->loading();
    });
}

/// Plays the library's first song and waits for the mini player to show it.
inline bool playSomething(const RunningApp& app) {
    LibraryScreenState* state = library(app);
    if (!state)
        return false;
    state->openFolder(QStringLiteral("Studio"));
    state->playShownAt(0);
    return app.waitFor(
        [&] {
            QQuickItem* mini = app.shown(QStringLiteral("floatingMiniPlayer"));
            return mini && mini->height() > 0 && PlayerService::instance().player()->playing();
        },
        std::chrono::seconds(60));
}

/// The player screen has been pushed over the main page and has arrived.
inline bool waitForPlayer(const RunningApp& app) {
    return app.waitFor([&] {
        return app.shown(QStringLiteral("playerScreen")) != nullptr && app.routeDepth() == 2 &&
               app.routesSettled();
    });
}

inline bool waitForMainOnTop(const RunningApp& app) {
    return app.waitFor([&] { return app.routeDepth() == 1 && app.routesSettled(); });
}

inline QString tr(const char* key) {
    return Localization::instance().tr(QString::fromLatin1(key));
}

} // namespace views_test
