// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/latest_request.h"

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
    /// Asks where to save the playlist @p id as an .m3u8 file (proposing a name made from the
    /// playlist's) and writes it there; a file of that name is replaced only once the user agrees
    /// (replaceRequested, then answerReplace).
    Q_INVOKABLE void exportPlaylist(const QString& id);
    /// The user's answer to replaceRequested: true writes over the file, anything else keeps it.
    Q_INVOKABLE void answerReplace(bool replace);

    /// The import of the given files, without the file dialog (tests call it directly).
    QCoro::Task<> importFiles(QStringList paths);
    /// Writes the playlist @p id to @p path, replacing what is there; answers the path, or empty on
    /// failure.
    QCoro::Task<QString> exportTo(QString id, QString path);

Q_SIGNALS:
    void busyChanged();
    /// The chosen file @p fileName exists; the view asks whether to replace it.
    void replaceRequested(const QString& fileName);

private:
    QCoro::Task<> _pickAndImport();
    QCoro::Task<> _pickAndExport(QString id);
    void _setBusy(bool busy);
    bool _busy = false;
    /// The export waiting for the user's answer about replacing its file.
    QString _pendingId;
    QString _pendingPath;
    Lifetime _lifetime;
};
