// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "audio/audio_engine.h"
#include "platform/async.h"
#include "support/audio_files.h"
#include "support/test_util.h"

#include <QDir>
#include <QTemporaryDir>

#include <QCoroTask>

#include <memory>

namespace audio_test {

/// How a task started without waiting ended.
struct Outcome {
    bool done = false;
    bool interrupted = false;
    QString error;
};

inline QCoro::Task<> captureInto(QCoro::Task<> task, std::shared_ptr<Outcome> outcome) {
    try {
        co_await std::move(task);
    } catch (const AudioLoadInterrupted&) {
        outcome->interrupted = true;
        outcome->error = QStringLiteral("Loading interrupted");
    } catch (...) {
        outcome->error = errorText(std::current_exception());
    }
    outcome->done = true;
}

/// Starts @p task now; the outcome fills in when it ends.
inline std::shared_ptr<Outcome> start(QCoro::Task<> task) {
    auto outcome = std::make_shared<Outcome>();
    captureInto(std::move(task), outcome);
    return outcome;
}

/// Runs @p task to its end and answers how it ended.
inline Outcome finish(QCoro::Task<> task) {
    auto outcome = start(std::move(task));
    test_util::spinUntil([&] { return outcome->done; }, std::chrono::seconds(60));
    return *outcome;
}

using test_audio::Tones;

} // namespace audio_test
