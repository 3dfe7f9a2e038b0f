// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/path_provider.h"

#include "platform/app_settings.h"

#include <QDir>
#include <QStandardPaths>

QString PathProvider::cacheDirectory() {
    const QString dir = applicationSupportDirectory() + QStringLiteral("/cache");
    QDir().mkpath(dir);
    return dir;
}

QString DesktopPathProvider::cacheDirectory() {
    const QString data = QDir::cleanPath(AppSettings::dataDir());
    QString dir;
    if (data == AppSettings::defaultDataDir())
        dir = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
              QStringLiteral("/tembro-player");
    else
        dir = data + QStringLiteral("/cache");
    QDir().mkpath(dir);
    return dir;
}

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
    // In a Flatpak sandbox only the app's own runtime folder is the same folder for the host: the
    // file manager shown a share picture must find it at the same path.
    const QString flatpakId = qEnvironmentVariable("FLATPAK_ID");
    if (!flatpakId.isEmpty() && !flatpakId.contains(QLatin1Char('/')) &&
        !flatpakId.startsWith(QLatin1Char('.')))
        base += QStringLiteral("/app/") + flatpakId;
    const QString dir = base + QStringLiteral("/tembro-player");
    QDir().mkpath(dir);
    return dir;
}

QString FixedPathProvider::applicationSupportDirectory() {
    const QString dir = _root + QStringLiteral("/support");
    QDir().mkpath(dir);
    return dir;
}

QString FixedPathProvider::cacheDirectory() {
    const QString dir = _root + QStringLiteral("/cache");
    QDir().mkpath(dir);
    return dir;
}

QString FixedPathProvider::temporaryDirectory() {
    const QString dir = _root + QStringLiteral("/tmp");
    QDir().mkpath(dir);
    return dir;
}
