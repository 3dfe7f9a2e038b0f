// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/path_provider.h"

#include "platform/app_settings.h"

#include <QDir>
#include <QStandardPaths>

QString DesktopPathProvider::applicationSupportDirectory() {
    const QString dir = AppSettings::dataDir();
    QDir().mkpath(dir);
    return dir;
}

QString DesktopPathProvider::temporaryDirectory() {
    // The user's own runtime folder (mode 0700, checked by Qt): a folder under the shared /tmp could be
    // made first by another user, who could then swap the files written there.
    QString base = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (base.isEmpty())
        base = QDir::tempPath();
    const QString dir = base + QStringLiteral("/tembro-player");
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
