// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/app_shortcuts.h"

#include "platform/async.h"
#include "platform/debug_log.h"
#include "platform/platform.h"
#include "services/audio_handler.h"
#include "services/local_music_service.h"
#include "services/player_service.h"

#include <QJSEngine>

#include <algorithm>
#include <cmath>

AppShortcuts& AppShortcuts::instance() {
    static AppShortcuts* s = new AppShortcuts();
    return *s;
}

AppShortcuts* AppShortcuts::create(QQmlEngine*, QJSEngine*) {
    AppShortcuts* s = &instance();
    QJSEngine::setObjectOwnership(s, QJSEngine::CppOwnership); // lives for the whole process
    return s;
}

QCoro::Task<> AppShortcuts::quitKeepingPosition() {
    if (instance().beforeQuit)
        instance().beforeQuit();
    try {
        // A pause, not a stop: a stop rewinds to 0 and the save made as the program quits would then
        // store 0 instead of the position the next start resumes at.
        PlayerService& player = PlayerService::instance();
        if (player.isAttached() && player.audioHandler() && player.playing())
            co_await player.audioHandler()->pause();
    } catch (...) {
        debugLog(QStringLiteral("Exit error: ") + errorText(std::current_exception()));
    }
    Platform::instance().windowCloser().requestClose();
}

void AppShortcuts::quit() {
    fireAndForget(quitKeepingPosition(), QStringLiteral("Exit error: "));
}

void AppShortcuts::openFiles() {
    fireAndForget(
        []() -> QCoro::Task<> {
            LocalMusicService scanner;
            co_await scanner.openAudioFiles();
        }(),
        QStringLiteral("openAudioFiles failed: "));
}

void AppShortcuts::addFolder() {
    fireAndForget(
        []() -> QCoro::Task<> {
            LocalMusicService scanner;
            co_await scanner.addMusicFolder();
        }(),
        QStringLiteral("addMusicFolder failed: "));
}

void AppShortcuts::next() {
    if (PlayerService::instance().isAttached())
        fireAndForget(PlayerService::instance().next(), QStringLiteral("Shortcut error: "));
}

void AppShortcuts::previous() {
    if (PlayerService::instance().isAttached())
        fireAndForget(PlayerService::instance().previous(), QStringLiteral("Shortcut error: "));
}

void AppShortcuts::changeVolume(int steps) {
    KorvaneAudioHandler* handler = PlayerService::instance().audioHandler();
    if (!handler)
        return;
    const double now = handler->volume();
    const double ceiling = std::max(1.0, now);
    const double wanted = std::clamp(now + steps * kVolumeStep, 0.0, ceiling);
    // Steps land on round values, whatever the volume was set to before.
    handler->setVolume(std::round(wanted / kVolumeStep) * kVolumeStep);
}
