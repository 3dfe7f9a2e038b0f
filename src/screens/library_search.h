// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "models/album.h"
#include "models/song.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

/**
 * @brief The search over the whole library: songs by title, artist and album; artists, albums and
 * folders by name.
 *
 * Every text is folded once when the library is indexed (decomposed, accents dropped, case folded), so
 * a keystroke only compares folded text: "etoiles" finds "Étoiles". A query is split at white space and
 * an item matches when its key holds every word, in any order.
 */
class LibrarySearch {
public:
    /// One artist, album or folder of the library.
    struct Group {
        QString name;
        /// Folder: the key LibraryScreenState::openFolder takes. Artist: the artist's own text.
        QString key;
        int songCount = 0;
        /// Albums only: the album, as the album page takes it.
        std::optional<Album> album;
    };
    struct Result {
        QList<int> songs; ///< rows of the indexed songs, in library order
        QList<int> artists;
        QList<int> albums;
        QList<int> folders;
    };

    /// @p text decomposed, without its combining marks, case folded.
    static QString fold(QStringView text);
    /// The folded words of @p query; none for a blank one.
    static QStringList words(const QString& query);

    /// Makes the keys of @p songs and of their groups; the song rows are indexes into @p songs.
    void index(const QList<Song>& songs, const QList<Group>& artists, const QList<Group>& albums,
               const QList<Group>& folders);
    /// What @p query finds; empty for a blank query.
    Result find(const QString& query);

    const QList<Group>& artists() const { return _artists; }
    const QList<Group>& albums() const { return _albums; }
    const QList<Group>& folders() const { return _folders; }
    int songCount() const { return int(_songKeys.size()); }

private:
    static QList<int> _matching(const QStringList& keys, const QStringList& words, const QList<int>* within);

    QStringList _songKeys;
    QList<Group> _artists;
    QList<Group> _albums;
    QList<Group> _folders;
    QStringList _artistKeys;
    QStringList _albumKeys;
    QStringList _folderKeys;
    // The last query's folded text and songs: a query that only adds to its end can only narrow them.
    QString _lastFolded;
    QList<int> _lastSongs;
};
