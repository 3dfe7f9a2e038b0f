// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/test_util.h"

#include "support/popup_bounds.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>

namespace test_util {

bool spinUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    QDeadlineTimer deadline(limit);
    // Every wait of a UI test also checks that no popup has come to rest outside its window.
    popup_bounds::expectInsideEveryWindow();
    while (!condition()) {
        if (deadline.hasExpired()) {
            popup_bounds::expectInsideEveryWindow();
            return condition();
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
        popup_bounds::expectInsideEveryWindow();
    }
    return true;
}

QString fixture(const QString& relative) {
    return QStringLiteral(TEMBRO_TEST_FIXTURES) + QLatin1Char('/') + relative;
}

QByteArray readFile(const QString& path) {
    QFile f(path);
    // A file that cannot be opened gives the same empty array as an empty file.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

} // namespace test_util
