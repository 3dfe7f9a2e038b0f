// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QStringList>
#include <QTimer>

/// Watches the library's folders and raises the library tick (a reload of every library view) a
/// moment after files stop changing in them, so that songs copied in or deleted show without a rescan.
/// A burst of changes (a whole album copied in) gives one reload.
class LibraryWatcher : public QObject {
    Q_OBJECT
public:
    static LibraryWatcher& instance();

    /// Quiet time after the last change before the library reloads.
    static inline int debounceMs = 1500;
    /// Directories watched at most (each costs an inotify watch of the user's limited number).
    static constexpr int maxWatched = 4096;

    /// Watches exactly @p directories (the library's roots first), up to maxWatched.
    void watch(const QStringList& directories);
    QStringList watched() const { return _watcher.directories(); }

Q_SIGNALS:
    /// Files changed in a watched folder and have been quiet for debounceMs; the tick was raised.
    void libraryChanged();

private:
    LibraryWatcher();
    void _onChange();

    QFileSystemWatcher _watcher;
    QTimer _debounce;
};
