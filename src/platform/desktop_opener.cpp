// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/desktop_opener.h"

#include "platform/debug_log.h"

#include <QCoreApplication>
#include <QCoroTimer>
#include <QPointer>
#include <QProcess>

#include <algorithm>

namespace desktop_opener {

QString& program() {
    static QString name = QStringLiteral("xdg-open");
    return name;
}

QCoro::Task<bool> open(QUrl url) {
    // Owned by the application, not by this call: an opener still running when the call gives up on
    // it is left to finish, and deletes itself then.
    auto* process = new QProcess(QCoreApplication::instance());
    process->setProgram(program());
    process->setArguments({url.toString(QUrl::FullyEncoded)});
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    QPointer<QProcess> guard(process);
    process->start();

    const auto deadline = std::chrono::steady_clock::now() + kStillRunningIsOpen;
    while (guard && guard->state() != QProcess::NotRunning) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        // Looked at a few times a second: the state signal carries Qt's private tag, which the
        // signal awaiter binds to a null reference (undefined behaviour the sanitizer build stops on).
        co_await QCoro::sleepFor(std::min(left, std::chrono::milliseconds(25)));
    }
    if (guard && guard->state() != QProcess::NotRunning) {
        // The handler runs in the opener's foreground.
        QObject::connect(guard.data(), &QProcess::finished, guard.data(), &QObject::deleteLater);
        co_return true;
    }
    // QProcess reports a failed start as the state change first and the error right after it, in the
    // same call: read the outcome once that call is over.
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    if (!guard)
        co_return false;
    bool opened = false;
    if (guard->error() == QProcess::FailedToStart) {
        debugLog(QStringLiteral("Open link failed: cannot start ") + program());
    } else if (guard->exitStatus() != QProcess::NormalExit) {
        debugLog(QStringLiteral("Open link failed: ") + program() + QStringLiteral(" crashed"));
    } else if (guard->exitCode() != 0) {
        debugLog(QStringLiteral("Open link failed: ") + program() + QStringLiteral(" exited with status ") +
                 QString::number(guard->exitCode()));
    } else {
        opened = true;
    }
    guard->deleteLater();
    co_return opened;
}

} // namespace desktop_opener
