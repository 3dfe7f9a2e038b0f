// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "models/song.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

class QJSEngine;
class QQmlEngine;

/**
 * @brief What the user hands the player from outside: the command line, a second start, the file
 * manager's "Open with" and a drop on the window all come here.
 *
 * Audio files play as command-line files always did (once the library has them); a folder joins the
 * library folders and its songs play; a playlist file is imported as a new playlist and plays. Nothing
 * is dropped silently: what cannot be opened is said in the snack bar.
 */
class OpenRequests : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    enum class Kind { audio, folder, playlist, unsupported };

    static OpenRequests& instance();
    static OpenRequests* create(QQmlEngine*, QJSEngine*);

    /// The kind of @p path (a path or a file:// address), by what is on the disk and its extension.
    static Kind kindOf(const QString& path);

    /// The paths sorted by kind, each list in the given order, file:// addresses made paths.
    struct Sorted {
        QStringList audio;
        QStringList folders;
        QStringList playlists;
        QStringList unsupported;
    };
    static Sorted sort(const QStringList& paths);

    /// @brief Adds the folders among @p sorted to the stored library folders (once each) and names
    /// them, with the audio files, as the songs to play after the next scan. Answers whether any was
    /// named.
    static bool queueForLibrary(const Sorted& sorted);

    /// Opens @p paths: see the class. Imported playlists play when nothing else was given and
    /// @p playPlaylists holds.
    QCoro::Task<> open(QStringList paths, bool playPlaylists = true);
    /// The same for what QML hands over (a drop's URLs).
    Q_INVOKABLE void openUrls(const QList<QUrl>& urls);
    /// Whether a drop of @p urls holds anything the player opens (the drop area's accept).
    Q_INVOKABLE bool canOpen(const QList<QUrl>& urls) const;

    /// Imports @p playlists, each as a new playlist (snack bar says how it went); answers the songs of
    /// the first one imported.
    static QCoro::Task<QList<Song>> importPlaylists(QStringList playlists);

Q_SIGNALS:
    /// An open request has been handled (tests wait for it).
    void opened();

private:
    OpenRequests() = default;
};
