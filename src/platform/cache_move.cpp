// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/cache_move.h"

#include "platform/debug_log.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace {

/// Copies @p from (a file or a folder) to @p to; answers whether every file arrived.
bool copyAll(const QString& from, const QString& to) {
    const QFileInfo info(from);
    if (!info.isDir())
        return QFile::copy(from, to);
    if (!QDir().mkpath(to))
        return false;
    QDirIterator it(from, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    while (it.hasNext()) {
        const QString entry = it.next();
        if (!copyAll(entry, to + QLatin1Char('/') + it.fileName()))
            return false;
    }
    return true;
}

bool removeAll(const QString& path) {
    const QFileInfo info(path);
    return info.isDir() && !info.isSymLink() ? QDir(path).removeRecursively() : QFile::remove(path);
}

} // namespace

namespace cache_move {

QStringList names() {
    // The tag cache's journal files go with it, or the moved database would lose its last writes.
    return {QStringLiteral("tag_cache.sqlite"), QStringLiteral("tag_cache.sqlite-wal"),
            QStringLiteral("tag_cache.sqlite-shm"), QStringLiteral("artwork_cache"),
            QStringLiteral("lyrics")};
}

QStringList moveOldCaches(const QString& dataDir, const QString& cacheDir) {
    QStringList moved;
    if (QDir::cleanPath(dataDir) == QDir::cleanPath(cacheDir))
        return moved;
    for (const QString& name : names()) {
        const QString from = dataDir + QLatin1Char('/') + name;
        const QString to = cacheDir + QLatin1Char('/') + name;
        if (!QFileInfo::exists(from))
            continue;
        if (QFileInfo::exists(to)) {
            debugLog(QStringLiteral("Cache move: kept %1, the cache folder has one already").arg(from));
            continue;
        }
        QDir().mkpath(cacheDir);
        if (QFile::rename(from, to) || QDir().rename(from, to)) {
            moved << name;
            continue;
        }
        // Another file system: copy, and remove the old one only once the copy is whole.
        if (copyAll(from, to)) {
            removeAll(from);
            moved << name;
        } else {
            removeAll(to);
            debugLog(QStringLiteral("Cache move error: could not copy %1 to %2; it stays").arg(from, to));
        }
    }
    if (!moved.isEmpty())
        debugLog(
            QStringLiteral("Cache move: %1 moved to %2").arg(moved.join(QStringLiteral(", ")), cacheDir));
    return moved;
}

} // namespace cache_move
