// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/debug_log.h"

#include <QCoroSignal>
#include <QCoroTask>
#include <QObject>
#include <QString>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>

/// Thrown by withTimeout when the awaited work did not finish in time.
class TimeoutException : public std::runtime_error {
public:
    explicit TimeoutException(const QString& what)
        : std::runtime_error(("TimeoutException after " + what).toStdString()) {}
};

/// The readable text of an exception in flight.
QString errorText(std::exception_ptr error);
inline QString errorText(const std::exception& e) {
    return QString::fromUtf8(e.what());
}

/// Starts @p task without waiting for it. An exception it throws is written to the debug log as
/// @p prefix followed by the error, never lost and never fatal.
void fireAndForget(QCoro::Task<> task, const QString& prefix);

namespace async_detail {

class RaceNotifier : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void finished();
};

template <typename T> struct RaceState {
    bool done = false;
    std::optional<T> value;
    std::exception_ptr error;
    RaceNotifier notifier;
};

template <> struct RaceState<void> {
    bool done = false;
    std::exception_ptr error;
    RaceNotifier notifier;
};

template <typename T> QCoro::Task<> runInto(QCoro::Task<T> task, std::shared_ptr<RaceState<T>> state) {
    try {
        if constexpr (std::is_void_v<T>)
            co_await std::move(task);
        else
            state->value.emplace(co_await std::move(task));
    } catch (...) {
        state->error = std::current_exception();
    }
    state->done = true;
    Q_EMIT state->notifier.finished();
}

} // namespace async_detail

/// Waits for @p task at most @p limit. On time-out throws TimeoutException; the task itself runs on to
/// its end in the background, its result dropped (a platform call cannot be taken back).
template <typename T>
QCoro::Task<T> withTimeout(QCoro::Task<T> task, std::chrono::milliseconds limit, QString what = QString()) {
    auto state = std::make_shared<async_detail::RaceState<T>>();
    async_detail::runInto<T>(std::move(task), state);
    if (!state->done) {
        auto signalled = co_await qCoro(&state->notifier, &async_detail::RaceNotifier::finished, limit);
        if (!signalled && !state->done)
            throw TimeoutException(QString::number(limit.count()) + QStringLiteral(" ms") +
                                   (what.isEmpty() ? QString() : QStringLiteral(": ") + what));
    }
    if (state->error)
        std::rethrow_exception(state->error);
    if constexpr (!std::is_void_v<T>)
        co_return std::move(*state->value);
}
