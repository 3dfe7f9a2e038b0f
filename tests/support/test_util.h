// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCoroTask>
#include <QEventLoop>
#include <QString>

#include <chrono>
#include <exception>
#include <functional>
#include <optional>

namespace test_util {

namespace detail {
template <typename T>
QCoro::Task<> runInto(QCoro::Task<T> task, QEventLoop& loop, bool& done, std::optional<T>& result,
                      std::exception_ptr& error) {
    try {
        result.emplace(co_await std::move(task));
    } catch (...) {
        error = std::current_exception();
    }
    done = true;
    loop.quit();
}
inline QCoro::Task<> runInto(QCoro::Task<> task, QEventLoop& loop, bool& done, std::exception_ptr& error) {
    try {
        co_await std::move(task);
    } catch (...) {
        error = std::current_exception();
    }
    done = true;
    loop.quit();
}
} // namespace detail

/// Runs the event loop until @p task completes and gives its result, or rethrows its exception.
template <typename T> T run(QCoro::Task<T>&& task) {
    QEventLoop loop;
    bool done = false;
    std::optional<T> result;
    std::exception_ptr error;
    detail::runInto<T>(std::move(task), loop, done, result, error);
    if (!done)
        loop.exec();
    if (error)
        std::rethrow_exception(error);
    return std::move(*result);
}
inline void run(QCoro::Task<>&& task) {
    QEventLoop loop;
    bool done = false;
    std::exception_ptr error;
    detail::runInto(std::move(task), loop, done, error);
    if (!done)
        loop.exec();
    if (error)
        std::rethrow_exception(error);
}

/// Processes events until @p condition holds or @p limit passes; answers the condition.
bool spinUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds limit = std::chrono::seconds(20));

/// Path of a recorded server answer or sample file under tests/fixtures ("radio/topclick.json").
QString fixture(const QString& relative);
QByteArray readFile(const QString& path);

} // namespace test_util
