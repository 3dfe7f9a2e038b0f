// SPDX-License-Identifier: GPL-3.0-or-later
#include "services/library_watcher.h"

#include "services/local_music_service.h"

#include <QFileInfo>
#include <QSet>

// Turns bursts of directory changes into a single notice that the library changed. watch() sets
// which directories count, and each change in one restarts a single-shot timer. When it runs out,
// the library tick is raised and then libraryChanged is emitted.
LibraryWatcher& LibraryWatcher::instance() {
    static LibraryWatcher* s = new LibraryWatcher();
    return *s;
}

LibraryWatcher::LibraryWatcher() {
    _debounce.setSingleShot(true);
    connect(&_watcher, &QFileSystemWatcher::directoryChanged, this, &LibraryWatcher::_onChange);
    connect(&_debounce, &QTimer::timeout, this, [this] {
        LocalMusicService::libraryTick().raise();
        Q_EMIT libraryChanged();
    });
}

void LibraryWatcher::_onChange() {
    _debounce.start(debounceMs);
}

void LibraryWatcher::watch(const QStringList& directories) {
    QStringList wanted;
    QSet<QString> seen;
    for (const QString& directory : directories) {
        // Only accepted directories count towards the limit, so when there are too many the
        // earlier ones win.
        if (wanted.size() >= maxWatched)
            break;
        if (directory.isEmpty() || seen.contains(directory) || !QFileInfo(directory).isDir())
            continue;
        seen.insert(directory);
        wanted.append(directory);
    }
    // Only the differences are applied, so directories that stay wanted are watched without a gap.
    // Removing comes first, which keeps the total within maxWatched.
    const QStringList current = _watcher.directories();
    QStringList gone;
    for (const QString& directory : current)
        if (!seen.contains(directory))
            gone.append(directory);
    if (!gone.isEmpty())
        _watcher.removePaths(gone);
    QStringList added;
    const QSet<QString> have(current.cbegin(), current.cend());
    for (const QString& directory : std::as_const(wanted))
        if (!have.contains(directory))
            added.append(directory);
    if (!added.isEmpty())
        _watcher.addPaths(added);
}
