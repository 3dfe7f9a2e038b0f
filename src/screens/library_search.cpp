// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/library_search.h"

#include <QRegularExpression>

#include <algorithm>
#include <numeric>

// Turns each song, artist, album and folder into one folded search key and finds the rows whose
// keys hold all words of a query. index() builds one key list beside each item list, so a row
// number from _matching() fits both. find() puts the query through the same fold() as the keys,
// then tests the four key lists. It also remembers the song rows of the last query, which index()
// forgets because they point into the old list.
QString LibrarySearch::fold(QStringView text) {
    // Plain ASCII (most tags) needs no decomposition: only its case is folded.
    const bool ascii = std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
    if (ascii)
        return text.toString().toCaseFolded();
    // Form KD splits "É" into "E" and a combining accent; the loop drops the accent and case
    // folding leaves "e".
    const QString decomposed = text.toString().normalized(QString::NormalizationForm_KD);
    QString out;
    out.reserve(decomposed.size());
    for (QChar c : decomposed) {
        const QChar::Category category = c.category();
        // Spacing combining marks are not in this test, so they stay in the key.
        if (category == QChar::Mark_NonSpacing || category == QChar::Mark_Enclosing)
            continue;
        out.append(c);
    }
    return out.toCaseFolded();
}

QStringList LibrarySearch::words(const QString& query) {
    static const QRegularExpression space(QStringLiteral("\\s+"));
    // Folding comes before the split because it turns a no-break space into a plain one, which
    // then separates words too.
    return fold(query).split(space, Qt::SkipEmptyParts);
}

void LibrarySearch::index(const QList<Song>& songs, const QList<Group>& artists, const QList<Group>& albums,
                          const QList<Group>& folders) {
    QStringList songKeys;
    songKeys.reserve(songs.size());
    for (const Song& song : songs) {
        // A line break cannot be typed into the field, so no word runs from one field into the next.
        QString key = song.title;
        key += u'\n';
        key += song.artist;
        key += u'\n';
        key += song.album.value_or(QString());
        songKeys.append(fold(key));
    }
    const auto keysOf = [](const QList<Group>& groups, bool withArtist) {
        QStringList keys;
        keys.reserve(groups.size());
        for (const Group& group : groups) {
            QString key = group.name;
            // An album's key also holds its artist, so the words of one query may be spread over
            // both.
            if (withArtist && group.album)
                key += u'\n' + group.album->artist;
            keys.append(fold(key));
        }
        return keys;
    };
    _songKeys = std::move(songKeys);
    _artists = artists;
    _albums = albums;
    _folders = folders;
    _artistKeys = keysOf(_artists, false);
    _albumKeys = keysOf(_albums, true);
    _folderKeys = keysOf(_folders, false);
    // Kept rows could lie past the end of a shorter new list, and _matching() uses them as indexes
    // unchecked.
    _lastFolded.clear();
    _lastSongs.clear();
}

QList<int> LibrarySearch::_matching(const QStringList& keys, const QStringList& words,
                                    const QList<int>* within) {
    QList<int> rows;
    const auto holdsAll = [&](int row) {
        const QString& key = keys[row];
        // A word may sit anywhere in the key, also inside a longer word. An empty word list would
        // match every row, which is why find() returns early for a blank query.
        return std::all_of(words.cbegin(), words.cend(), [&](const QString& w) { return key.contains(w); });
    };
    if (within) {
        for (int row : *within)
            if (holdsAll(row))
                rows.append(row);
        return rows;
    }
    for (int row = 0; row < keys.size(); ++row)
        if (holdsAll(row))
            rows.append(row);
    return rows;
}

LibrarySearch::Result LibrarySearch::find(const QString& query) {
    const QString folded = fold(query);
    const QStringList words = LibrarySearch::words(query);
    Result result;
    if (words.isEmpty()) {
        _lastFolded.clear();
        _lastSongs.clear();
        return result;
    }
    // Typing on at the end keeps every word of the last query (its last word only grows), so only the
    // songs it found need a look.
    const bool narrowing = !_lastFolded.isEmpty() && folded.startsWith(_lastFolded);
    // After "love m", typing "love me" tests only the remembered songs; deleting back to "love m"
    // fails the prefix test and scans them all. The other three lists are scanned in full each
    // time.
    result.songs = _matching(_songKeys, words, narrowing ? &_lastSongs : nullptr);
    result.artists = _matching(_artistKeys, words, nullptr);
    result.albums = _matching(_albumKeys, words, nullptr);
    result.folders = _matching(_folderKeys, words, nullptr);
    _lastFolded = folded;
    _lastSongs = result.songs;
    return result;
}
