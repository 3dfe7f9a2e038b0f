// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/path_provider.h"

#include "platform/app_settings.h"

#include <QDir>

QString DesktopPathProvider::applicationSupportDirectory() {
    const QString dir = AppSettings::dataDir();
    QDir().mkpath(dir);
    return dir;
}

QString DesktopPathProvider::temporaryDirectory() {
    const QString dir = QDir::tempPath() + QStringLiteral("/tembro-player");
    QDir().mkpath(dir);
    return dir;
}

QString FixedPathProvider::applicationSupportDirectory() {
    const QString dir = _root + QStringLiteral("/support");
    QDir().mkpath(dir);
    return dir;
}

QString FixedPathProvider::temporaryDirectory() {
    const QString dir = _root + QStringLiteral("/tmp");
    QDir().mkpath(dir);
    return dir;
}
