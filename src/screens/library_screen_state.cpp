// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/library_screen_state.h"

#include "platform/async.h"
#include "platform/platform.h"
#include "screens/screen_playback.h"
#include "services/local_music_service.h"
#include "services/localization.h"
#include "services/tag_service.h"

#include "services/local_music_paths.h"

#include <QStringMatcher>

#include <algorithm>

#include <numeric>

namespace {

/// The directory that holds the file at @p path ("" for a bare name).
QString directoryOf(const QString& path) {
    qsizetype slash = path.lastIndexOf(u'/');
    if (local_music::isWindowsStyle(path))
        slash = std::max(slash, path.lastIndexOf(u'\\'));
    return slash < 0 ? QString() : path.left(slash);
}

} // namespace

LibraryScreenState::LibraryScreenState(QObject* parent)
    : QObject(parent), _scanner(std::make_unique<LocalMusicService>()),
      _allSongs(std::make_shared<const QList<Song>>()) {
    connect(&LocalMusicService::libraryTick(), &LibraryTick::changed, this,
            &LibraryScreenState::_onLibraryTick);
    connect(&TagService::instance(), &TagService::tagsChanged, this, &LibraryScreenState::_onTagsChanged);
    connect(&TagService::instance(), &TagService::progressChanged, this,
            &LibraryScreenState::tagProgressChanged);
    fireAndForget(_loadMusicData(), QStringLiteral("Library load failed: "));
}

LibraryScreenState::~LibraryScreenState() = default;

bool LibraryScreenState::readingTags() const {
    return TagService::instance().reading();
}

int LibraryScreenState::tagsDone() const {
    return TagService::instance().readDone();
}

int LibraryScreenState::tagsTotal() const {
    return TagService::instance().readTotal();
}

void LibraryScreenState::setSearchText(const QString& text) {
    if (text == _searchText)
        return;
    _searchText = text;
    Q_EMIT searchTextChanged();
    _filterSongs();
}

void LibraryScreenState::setCurrentTab(int index) {
    if (index < 0 || index >= tabCount || index == _currentTab)
        return;
    _currentTab = index;
    Q_EMIT currentTabChanged();
}

QString LibraryScreenState::openFolderName() const {
    if (!_openFolder)
        return QString();
    const qsizetype at = _folderOrder.indexOf(*_openFolder);
    return at >= 0 ? _folderNames[at] : *_openFolder;
}

QList<Song> LibraryScreenState::folderSongs(const QString& key) const {
    QList<Song> out;
    for (int row : _folderRows.value(key))
        out.append((*_allSongs)[row]);
    return out;
}

void LibraryScreenState::selectTab(int index) {
    Platform::instance().haptics().selectionClick();
    setCurrentTab(index);
}

void LibraryScreenState::openFolder(const QString& key) {
    Platform::instance().haptics().selectionClick();
    _showFolder(key);
}

void LibraryScreenState::closeFolder() {
    Platform::instance().haptics().selectionClick();
    _showFolder(std::nullopt);
}

bool LibraryScreenState::handleBack() {
    if (!_openFolder)
        return false;
    _showFolder(std::nullopt);
    return true;
}

void LibraryScreenState::rescan() {
    Platform::instance().haptics().selectionClick();
    _setLoading(true);
    fireAndForget(_loadMusicData(), QStringLiteral("Library load failed: "));
}

void LibraryScreenState::addFolder() {
    fireAndForget(_addFolder(), QStringLiteral("addMusicFolder failed: "));
}

void LibraryScreenState::openFiles() {
    fireAndForget(_openFiles(), QStringLiteral("openAudioFiles failed: "));
}

void LibraryScreenState::playShownAt(int index) {
    if (index < 0 || index >= _shown.count())
        return;
    Platform::instance().haptics().selectionClick();
    screen_playback::startQueue(_shown.songs(), index);
}

QCoro::Task<> LibraryScreenState::_loadMusicData() {
    const RequestTicket alive = _lifetime.ticket();
    ++_loadsRunning;
    QList<Song> scanned;
    try {
        scanned = co_await _scanner->fetchLocalSongs();
    } catch (...) {
        if (alive)
            --_loadsRunning;
        throw;
    }
    // A page closed during the scan drops the result; the pending files stay pending.
    if (!alive)
        co_return;
    --_loadsRunning;

    // One folder per directory, in the order each first occurs in the title-sorted list. Directories of
    // the same name (two artists' "Live") stay apart; their cards name the folder each is in.
    const QString unknownFolder = Localization::instance().tr(QStringLiteral("unknown_folder"));
    struct Group {
        QString name;
        QString directory;
        QList<int> rows;
    };
    QList<Group> groups;
    QHash<QString, qsizetype> groupOfDirectory;
    QHash<QString, int> directoriesNamed;
    for (int i = 0; i < scanned.size(); ++i) {
        const Song& song = scanned[i];
        // Songs without a folder all go to one "unknown" folder.
        const QString directory = song.folder ? directoryOf(song.data) : QString();
        auto it = groupOfDirectory.constFind(directory);
        if (it == groupOfDirectory.constEnd()) {
            it = groupOfDirectory.insert(directory, groups.size());
            groups.append({song.folder.value_or(unknownFolder), directory, {}});
            ++directoriesNamed[groups.last().name];
        }
        groups[*it].rows.append(i);
    }
    // A name that only one directory has is the folder's key, as it always was; the others are keyed
    // by their directory and say which parent they are in (its whole path where the parents' names
    // are the same too).
    QHash<QString, int> parentsNamed;
    for (const Group& group : std::as_const(groups)) {
        if (directoriesNamed.value(group.name) > 1)
            ++parentsNamed[group.name + u'/' + local_music::folderNameViewOf(group.directory).toString()];
    }
    QStringList folderOrder;
    QStringList folderNames;
    QHash<QString, QList<int>> folderRows;
    QList<FolderListModel::Folder> cards;
    cards.reserve(groups.size());
    for (Group& group : groups) {
        const bool shared = directoriesNamed.value(group.name) > 1;
        QString parent;
        if (shared) {
            parent = local_music::folderNameViewOf(group.directory).toString();
            if (parentsNamed.value(group.name + u'/' + parent) > 1)
                parent = directoryOf(group.directory);
        }
        const QString key = shared ? group.directory : group.name;
        folderOrder.append(key);
        folderNames.append(group.name);
        cards.append({group.name, int(group.rows.size()), key, parent});
        folderRows.insert(key, std::move(group.rows));
    }

    // One state update.
    _allSongs = std::make_shared<const QList<Song>>(scanned);
    _allRows.resize(scanned.size());
    std::iota(_allRows.begin(), _allRows.end(), 0);
    _indexSongs();
    _folderOrder = folderOrder;
    _folderNames = folderNames;
    _folderRows = std::move(folderRows);
    _folders.setFolders(std::move(cards));
    _loading = false;
    _openFolder.reset();
    _shownRows = _allRows;
    _shownQuery.reset();
    _shown.setRows(_allSongs, _shownRows);
    Q_EMIT changed();
    Q_EMIT loadFinished();

    const QList<Song> pending = LocalMusicService::takePendingOpenSongs(scanned);
    if (!pending.isEmpty())
        screen_playback::startQueue(pending, 0);
}

void LibraryScreenState::_indexSongs() {
    const QList<Song>& songs = *_allSongs;
    QString titleText;
    QList<qsizetype> titleStart;
    QStringList artistKeys;
    QHash<QString, int> artistIndex;
    QList<int> artistOf;
    titleStart.reserve(songs.size() + 1);
    artistOf.reserve(songs.size());
    for (const Song& song : songs) {
        titleStart.append(titleText.size());
        titleText += song.title.toLower();
        titleText += QChar(0);
        auto artist = artistIndex.constFind(song.artist);
        if (artist == artistIndex.constEnd()) {
            artist = artistIndex.insert(song.artist, int(artistKeys.size()));
            artistKeys.append(song.artist.toLower());
        }
        artistOf.append(*artist);
    }
    titleStart.append(titleText.size());
    _titleText = std::move(titleText);
    _titleStart = std::move(titleStart);
    _artistKeys = std::move(artistKeys);
    _artistOf = std::move(artistOf);
}

void LibraryScreenState::_onTagsChanged() {
    auto tagged = std::make_shared<const QList<Song>>(TagService::instance().applied(*_allSongs));
    bool differs = false;
    for (qsizetype i = 0; i < tagged->size() && !differs; ++i) {
        const Song& a = (*tagged)[i];
        const Song& b = (*_allSongs)[i];
        differs =
            a.title != b.title || a.artist != b.artist || a.album != b.album || a.duration != b.duration;
    }
    if (!differs)
        return;
    _allSongs = std::move(tagged);
    _indexSongs();
    if (_shownQuery && !_shownQuery->isEmpty()) {
        // The new titles and artists may match the search differently.
        _shownQuery.reset();
        _filterSongs();
    } else {
        _shown.updateSource(_allSongs);
    }
    Q_EMIT changed();
}

void LibraryScreenState::_onLibraryTick() {
    fireAndForget(_loadMusicData(), QStringLiteral("Library load failed: "));
}

const QList<int>* LibraryScreenState::_baseRows() const {
    static const QList<int> none;
    if (!_openFolder)
        return &_allRows;
    auto it = _folderRows.constFind(*_openFolder);
    return it == _folderRows.constEnd() ? &none : &*it;
}

void LibraryScreenState::_filterSongs() {
    // Lower-cased, not trimmed: spaces the user types are part of what is searched for.
    const QString query = _searchText.toLower();
    const bool narrowing = _shownQuery && query.contains(*_shownQuery);
    const QList<int>& base = narrowing ? _shownRows : *_baseRows();
    QList<int> rows = query.isEmpty() ? base : _matching(base, query);
    _shownRows = std::move(rows);
    _shownQuery = query;
    _shown.setRows(_allSongs, _shownRows);
}

QList<int> LibraryScreenState::_matching(const QList<int>& base, const QString& query) const {
    QList<char> artistHit(_artistKeys.size());
    for (qsizetype a = 0; a < _artistKeys.size(); ++a)
        artistHit[a] = _artistKeys[a].contains(query);

    // Every artist holds it (a search for part of "<unknown>" in a scanned library): every row is in.
    if (std::all_of(artistHit.cbegin(), artistHit.cend(), [](char hit) { return hit != 0; }))
        return base;

    QList<int> rows;
    rows.reserve(base.size());
    const QStringView text(_titleText);
    auto titleOf = [&](int row) {
        return text.sliced(_titleStart[row], _titleStart[row + 1] - 1 - _titleStart[row]);
    };

    // A few rows (an open folder, a narrowed search) are cheaper to look at one by one.
    if (base.size() * 8 < _allRows.size()) {
        for (int row : base) {
            if (artistHit[_artistOf[row]] || titleOf(row).contains(query))
                rows.append(row);
        }
        return rows;
    }

    // Otherwise one pass over all titles marks the rows whose title holds the query. A hit that runs
    // over a title's end (only a query holding NUL could) does not count.
    QList<char> titleHit(_allRows.size());
    const QStringMatcher matcher(query);
    qsizetype from = 0;
    int row = 0; // hits come in text order, so the row only ever moves on
    while ((from = matcher.indexIn(_titleText, from)) >= 0) {
        while (_titleStart[row + 1] <= from)
            ++row;
        const qsizetype end = _titleStart[row + 1] - 1;
        if (from + query.size() <= end) {
            titleHit[row] = 1;
            from = _titleStart[row + 1]; // the row is in: go on with the next title
        } else {
            ++from;
        }
    }
    for (int baseRow : base) {
        if (titleHit[baseRow] || artistHit[_artistOf[baseRow]])
            rows.append(baseRow);
    }
    return rows;
}

void LibraryScreenState::_showFolder(std::optional<QString> folder) {
    _openFolder = std::move(folder);
    _shownQuery.reset();
    if (!_searchText.isEmpty()) {
        _searchText.clear();
        Q_EMIT searchTextChanged();
    }
    _filterSongs();
    Q_EMIT changed();
}

void LibraryScreenState::_setLoading(bool loading) {
    if (_loading == loading)
        return;
    _loading = loading;
    Q_EMIT changed();
}

QCoro::Task<> LibraryScreenState::_addFolder() {
    const RequestTicket alive = _lifetime.ticket();
    Platform::instance().haptics().lightImpact();
    const bool added = co_await _scanner->addMusicFolder();
    if (!added || !alive)
        co_return;
    _setLoading(true);
    co_await _loadMusicData();
}

QCoro::Task<> LibraryScreenState::_openFiles() {
    const RequestTicket alive = _lifetime.ticket();
    Platform::instance().haptics().lightImpact();
    const bool opened = co_await _scanner->openAudioFiles();
    if (!opened || !alive)
        co_return;
    _setLoading(true);
    co_await _loadMusicData();
}
