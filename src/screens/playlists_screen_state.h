// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

/// The playlists tab: creates and deletes playlists, and imports and exports playlist files. The list
/// itself is PlaylistService.playlists; the store is loaded at start-up, not here.
class PlaylistsScreenState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    /// True while an import or an export runs.
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)

public:
    explicit PlaylistsScreenState(QObject* parent = nullptr);

    bool busy() const { return _busy; }

    /// Creates a playlist named @p name, trimmed; blank names are refused without a word.
    Q_INVOKABLE void createPlaylist(const QString& name);
    /// Deletes the playlist @p id; the view asks for confirmation first.
    Q_INVOKABLE void deletePlaylist(const QString& id);
    /// Asks for playlist files and imports each into a new playlist named after it.
    Q_INVOKABLE void importPlaylists();
    /// Asks for a folder and writes the playlist @p id there as an .m3u8 file.
    Q_INVOKABLE void exportPlaylist(const QString& id);

    /// The import of the given files, without the file dialog (tests call it directly).
    QCoro::Task<> importFiles(QStringList paths);
    /// The export into @p folder; answers the written file's path, or empty on failure.
    QCoro::Task<QString> exportTo(QString id, QString folder);

Q_SIGNALS:
    void busyChanged();

private:
    QCoro::Task<> _pickAndImport();
    QCoro::Task<> _pickAndExport(QString id);
    void _setBusy(bool busy);
    bool _busy = false;
};
