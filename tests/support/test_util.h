// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCoroTask>
#include <QString>

#include <chrono>
#include <functional>

namespace test_util {

/// Runs the event loop until @p task completes and gives its result (or rethrows its exception).
template <typename T> T run(QCoro::Task<T>&& task) { return QCoro::waitFor(std::move(task)); }
inline void run(QCoro::Task<>&& task) { QCoro::waitFor(std::move(task)); }

/// Processes events until @p condition holds or @p limit passes; answers the condition.
bool spinUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit = std::chrono::seconds(20));

/// Path of a file under ../shared/fixtures.
QString sharedFixture(const QString& relative);
QByteArray readFile(const QString& path);

} // namespace test_util
