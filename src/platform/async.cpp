// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/async.h"

// Turns exceptions into text and starts coroutines nobody awaits.
QString errorText(std::exception_ptr error) {
    if (!error)
        return QStringLiteral("unknown error");
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

namespace {

// Both parameters are taken by value, so they live in the coroutine frame after fireAndForget has
// returned and the catch block can still use the prefix.
QCoro::Task<> guarded(QCoro::Task<> task, QString prefix) {
    try {
        co_await std::move(task);
    } catch (...) {
        debugLog(prefix + errorText(std::current_exception()));
    }
}

} // namespace

void fireAndForget(QCoro::Task<> task, const QString& prefix) {
    guarded(std::move(task), prefix);
}
