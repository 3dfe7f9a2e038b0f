// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCoroTask>

/// How the program's audio shares the device with other programs.
struct AudioSessionConfiguration {
    enum class Category { ambient, playback } category = Category::playback;
    int categoryOptions = 2; ///< 2: duck other audio
    enum class Mode { defaultMode } mode = Mode::defaultMode;
};

/// The operating system's audio session: configured once at start-up, activated before playing.
class AudioSession {
public:
    virtual ~AudioSession() = default;
    /// Completes when the session object can be used.
    virtual QCoro::Task<> obtain() = 0;
    virtual QCoro::Task<> configure(AudioSessionConfiguration configuration) = 0;
    /// True when the session is now active (or inactive, for false).
    virtual QCoro::Task<bool> setActive(bool active) = 0;
};

/// Linux desktops mix every program's audio in the sound server; there is nothing to negotiate.
class DesktopAudioSession : public AudioSession {
public:
    QCoro::Task<> obtain() override { co_return; }
    QCoro::Task<> configure(AudioSessionConfiguration) override { co_return; }
    QCoro::Task<bool> setActive(bool) override { co_return true; }
};
