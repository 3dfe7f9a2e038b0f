// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/library_screen_state.h"

#include "platform/async.h"
#include "platform/native_path.h"
#include "platform/platform.h"
#include "platform/preference_keys.h"
#include "screens/screen_playback.h"
#include "services/library_watcher.h"
#include "services/local_music_service.h"
#include "services/localization.h"
#include "services/tag_service.h"
#include "widgets/snack_bar_service.h"

#include "services/local_music_paths.h"

#include <QCollator>
#include <QStringMatcher>

#include <sys/stat.h>

#include <algorithm>

#include <numeric>

namespace {

/// The directory that holds the file at @p path ("" for a bare name).
QString directoryOf(const QString& path) {
    // The cut is at the last separator: "/m/Live/a.mp3" gives "/m/Live", and "/a.mp3" gives "". A
    // backslash separates only in a Windows-style path, since elsewhere it may be part of a file
    // name.
    qsizetype slash = path.lastIndexOf(u'/');
    if (local_music::isWindowsStyle(path))
        slash = std::max(slash, path.lastIndexOf(u'\\'));
    return slash < 0 ? QString() : path.left(slash);
}

} // namespace

// _allSongs starts as an empty list, not as null, because the handlers connected here dereference
// it and may run before the first load ends. A library tick loads everything again, while a tag
// change updates the songs in place. The stored sort order is read before the load starts, so the
// first list already comes out in that order.
LibraryScreenState::LibraryScreenState(QObject* parent)
    : QObject(parent), _scanner(std::make_unique<LocalMusicService>()),
      _allSongs(std::make_shared<const QList<Song>>()) {
    connect(&LocalMusicService::libraryTick(), &LibraryTick::changed, this,
            &LibraryScreenState::_onLibraryTick);
    connect(&TagService::instance(), &TagService::tagsChanged, this, &LibraryScreenState::_onTagsChanged);
    connect(&TagService::instance(), &TagService::progressChanged, this,
            &LibraryScreenState::tagProgressChanged);
    try {
        const int64_t stored =
            Platform::instance().preferences().getInt(pref_keys::librarySongSort).value_or(0);
        // Checked before the cast, so a number that stands for no sort order leaves the default.
        if (stored >= 0 && stored < songSortCount)
            _songSort = SongSort(stored);
    } catch (...) {
        // An unreadable choice leaves the lists by title.
    }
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
    // Stored before the signal, so a handler that reads the text back gets the new one.
    _searchText = text;
    Q_EMIT searchTextChanged();
    _filterSongs();
}

void LibraryScreenState::setLibraryQuery(const QString& query) {
    if (query == _libraryQuery)
        return;
    _libraryQuery = query;
    Q_EMIT libraryQueryChanged();
    _findInLibrary();
}

void LibraryScreenState::setSongSort(int sort) {
    if (sort < 0 || sort >= songSortCount || SongSort(sort) == _songSort)
        return;
    _songSort = SongSort(sort);
    try {
        (void)Platform::instance().preferences().setInt(pref_keys::librarySongSort, sort);
    } catch (...) {
        // Unsaved, the order still holds for this run.
    }
    // The ranks come first because both _filterSongs and _findInLibrary sort by them. Forgetting
    // the shown query makes _filterSongs start from the base rows; otherwise it would take the
    // call for a narrowed search and keep the rows in the previous order.
    _buildSortRanks();
    _shownQuery.reset();
    _filterSongs();
    _findInLibrary();
    Q_EMIT songSortChanged();
}

QString LibraryScreenState::openArtistName() const {
    return _openArtist ? _artistNames.value(*_openArtist) : QString();
}

QVariantList LibraryScreenState::openArtistAlbums() const {
    QVariantList out;
    if (!_openArtist)
        return out;
    // The numbers are positions in _albums. _buildGroups renews both together, so they fit each
    // other, and "index" can be handed to albumAt.
    for (int index : _artistAlbums.value(*_openArtist)) {
        const Album& album = _albums[index];
        out.append(QVariantMap{{QStringLiteral("name"), album.displayName()},
                               {QStringLiteral("songCount"), int(album.songCount)},
                               {QStringLiteral("firstSongId"), qint64(album.firstSongId)},
                               {QStringLiteral("index"), index}});
    }
    return out;
}

bool LibraryScreenState::removeFolder(const QString& path) {
    Platform::instance().haptics().lightImpact();
    if (!LocalMusicService::removeMusicFolder(path))
        return false;
    SnackBarService::instance().show(
        Localization::instance().tr(QStringLiteral("folder_removed"),
                                    {{QStringLiteral("name"), local_music::baseNameOf(path).toString()}}));
    return true;
}

void LibraryScreenState::rescanFolder(const QString& path) {
    Q_UNUSED(path); // a scan walks every folder; only new or changed files are read again
    rescan();
}

// Makes the list of library folders with their song counts and gives the watcher the directories
// to observe. A song counts for the first root that holds it, so with one root inside another it
// is not counted twice.
void LibraryScreenState::_listFoldersAndWatch() {
    const QStringList roots = LocalMusicService::libraryFolders();
    QList<int> counts(roots.size(), 0);
    // For root /m, the song /m/A/B/x.mp3 adds /m/A/B and /m/A and stops at /m, which is no longer
    // than the root. The climb also stops at a directory already in the set, whose parents went in
    // with it.
    QSet<QString> directories;
    for (const Song& song : std::as_const(*_allSongs)) {
        for (qsizetype r = 0; r < roots.size(); ++r) {
            const QString& root = roots[r];
            // A common beginning is not enough: /m/Rockabilly/a.mp3 starts with /m/Rock, but the
            // next character is no slash. A root that ends in a slash, such as "/", has its
            // separator already.
            if (song.data.startsWith(root) && song.data.size() > root.size() &&
                (song.data[root.size()] == u'/' || root.endsWith(u'/'))) {
                ++counts[r];
                // The song's directory and those between it and the root, where new files may appear.
                for (QString dir = directoryOf(song.data);
                     dir.size() > root.size() && !directories.contains(dir); dir = directoryOf(dir))
                    directories.insert(dir);
                break;
            }
        }
    }
    QVariantList folders;
    for (qsizetype r = 0; r < roots.size(); ++r)
        folders.append(QVariantMap{{QStringLiteral("path"), roots[r]},
                                   {QStringLiteral("name"), local_music::baseNameOf(roots[r]).toString()},
                                   {QStringLiteral("removable"), LocalMusicService::isAddedFolder(roots[r])},
                                   {QStringLiteral("songCount"), counts[r]}});
    _libraryFolders = std::move(folders);
    QStringList watched = roots;
    QStringList inner(directories.cbegin(), directories.cend());
    // A QSet has no fixed order; sorting gives the watcher the same list for the same directories.
    std::sort(inner.begin(), inner.end());
    watched += inner;
    LibraryWatcher::instance().watch(watched);
}

void LibraryScreenState::playFoundAt(int index) {
    if (index < 0 || index >= _found.count())
        return;
    Platform::instance().haptics().selectionClick();
    screen_playback::startQueue(_found.songs(), index);
}

void LibraryScreenState::openFoundFolder(const QString& key) {
    // The query goes first: while a search is on, handleBack would end the search instead of
    // closing the folder opened here.
    setLibraryQuery(QString());
    setCurrentTab(0);
    openFolder(key);
}

void LibraryScreenState::openFoundArtist(const QString& key) {
    setLibraryQuery(QString());
    // handleBack closes an open artist only while this tab is in front.
    setCurrentTab(artistsTab);
    openArtist(key);
}

QVariant LibraryScreenState::albumAt(int index) const {
    if (index < 0 || index >= _albums.size())
        return {};
    return QVariant::fromValue(_albums[index]);
}

void LibraryScreenState::openArtist(const QString& key) {
    // Only a key from the last grouping is accepted, so a stale one from QML cannot open an artist
    // without a name or albums.
    if (!_artistNames.contains(key))
        return;
    Platform::instance().haptics().selectionClick();
    _openArtist = key;
    Q_EMIT openArtistChanged();
}

void LibraryScreenState::closeArtist() {
    if (!_openArtist)
        return;
    Platform::instance().haptics().selectionClick();
    _openArtist.reset();
    Q_EMIT openArtistChanged();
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
    // _folderOrder holds the keys and _folderNames the names at the same positions. A key that is
    // not listed is shown as it is.
    const qsizetype at = _folderOrder.indexOf(*_openFolder);
    return at >= 0 ? _folderNames[at] : *_openFolder;
}

QList<Song> LibraryScreenState::folderSongs(const QString& key) const {
    // The rows are positions in _allSongs; an unknown key has none and gives an empty list.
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

// Undoes one level per call, in this order: the library search, the open artist when its tab is in
// front, then the open folder. False means there was nothing to close, and the back action is left
// to others.
bool LibraryScreenState::handleBack() {
    if (searchingLibrary()) {
        setLibraryQuery(QString());
        return true;
    }
    if (_currentTab == artistsTab && _openArtist) {
        _openArtist.reset();
        Q_EMIT openArtistChanged();
        return true;
    }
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

// Scans, groups the songs by directory and replaces the whole state. The scan is the only wait, so
// once it is over no other load can come between the grouping and the update, and row numbers
// always belong to the list they were made from.
QCoro::Task<> LibraryScreenState::_loadMusicData() {
    const RequestTicket alive = _lifetime.ticket();
    // A counter and not a flag, because a library tick can start a load while another is running.
    ++_loadsRunning;
    QList<Song> scanned;
    try {
        scanned = co_await _scanner->fetchLocalSongs();
    } catch (...) {
        // After the wait the object may be gone, so the counter is touched only while the ticket
        // holds. The error itself goes on to the caller.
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
    // Holds positions in groups, not pointers, because appending to the list may move its
    // elements.
    QHash<QString, qsizetype> groupOfDirectory;
    QHash<QString, int> directoriesNamed;
    for (int i = 0; i < scanned.size(); ++i) {
        const Song& song = scanned[i];
        // Songs without a folder all go to one "unknown" folder.
        const QString directory = song.folder ? directoryOf(song.data) : QString();
        auto it = groupOfDirectory.constFind(directory);
        if (it == groupOfDirectory.constEnd()) {
            // The size before the append is the position the new group is about to get.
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
        // With /m/A/Live and /m/B/Live both cards are named "Live", keyed by their full
        // directories, and show the parents "A" and "B". If /n/A/Live joins them, "Live/A" is
        // counted twice, and those two cards show /m/A and /n/A instead.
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
        // The count is read here because the next step moves the rows out of the group.
        cards.append({group.name, int(group.rows.size()), key, parent});
        folderRows.insert(key, std::move(group.rows));
    }

    // One state update.
    _allSongs = std::make_shared<const QList<Song>>(scanned);
    // All rows from 0 to size - 1, which is the scanned order; lists without an open folder start
    // from these.
    _allRows.resize(scanned.size());
    std::iota(_allRows.begin(), _allRows.end(), 0);
    _indexSongs();
    _folderOrder = folderOrder;
    _folderNames = folderNames;
    _folderRows = std::move(folderRows);
    _folders.setFolders(std::move(cards));
    _loading = false;
    // The folder's key may not exist in the new scan, so a reload goes back to the full list.
    _openFolder.reset();
    // The order matters: _sortRows and _findInLibrary need the ranks, _buildGroups reads the
    // folder lists set above, and _findInLibrary searches what _buildGroups has indexed.
    _buildSortRanks();
    _buildGroups();
    _listFoldersAndWatch();
    _shownRows = _allRows;
    _sortRows(_shownRows);
    _shownQuery.reset();
    _shown.setRows(_allSongs, _shownRows);
    _findInLibrary();
    Q_EMIT changed();
    Q_EMIT loadFinished();

    // Files waiting to be opened are taken only once the lists are in place, then played as a
    // queue from the first.
    const QList<Song> pending = LocalMusicService::takePendingOpenSongs(scanned);
    if (!pending.isEmpty())
        screen_playback::startQueue(pending, 0);
}

// Prepares the texts that _matching searches. The lower-cased titles are joined into one string,
// each closed by a NUL, and _titleStart holds where each begins plus one last entry for the end:
// "Ab" and "C" give "ab", NUL, "c", NUL with the starts 0, 3 and 5. It must run again whenever
// _allSongs is replaced.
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
        // Songs share one entry per artist as written, so a search looks at each name once however
        // many songs it has. "ABBA" and "Abba" make two entries with the same lower-cased text and
        // match alike.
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

// Replaces the songs by their tagged forms without a new scan. Songs are compared by position, so
// this relies on applied keeping their number and order; the row lists of the folders stay valid
// for the same reason. Before the first load the list is empty, nothing differs, and the method
// returns.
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
    _buildSortRanks();
    _buildGroups();
    if ((_shownQuery && !_shownQuery->isEmpty()) || _songSort != SongSort::title) {
        // The new titles and artists may match the search, or sort, differently.
        _shownQuery.reset();
        _filterSongs();
    } else {
        // Without a search and in title order the same rows stay where they are, and only the
        // songs behind them are exchanged.
        _shown.updateSource(_allSongs);
    }
    _findInLibrary();
    Q_EMIT changed();
}

// Unlike rescan, this sets no loading state, so the present lists stay on show while the scan
// runs.
void LibraryScreenState::_onLibraryTick() {
    fireAndForget(_loadMusicData(), QStringLiteral("Library load failed: "));
}

// A pointer saves copying the rows. It points into _folderRows or _allRows and must not be kept
// across a reload. A folder that is no longer there gives an empty list, not null.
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
    // When the new query contains the shown one, its hits are all among the shown rows: after
    // "lov", "love" looks only at those. Going back to "lo" starts from the base rows again. An
    // empty shown query is contained in every text, and then the shown rows are the whole base.
    const bool narrowing = _shownQuery && query.contains(*_shownQuery);
    const QList<int>& base = narrowing ? _shownRows : *_baseRows();
    QList<int> rows = query.isEmpty() ? base : _matching(base, query);
    // Narrowed rows keep the order they were shown in.
    if (!narrowing)
        _sortRows(rows);
    _shownRows = std::move(rows);
    _shownQuery = query;
    _shown.setRows(_allSongs, _shownRows);
}

// Answers the rows of base, in their order, whose title or artist contains the query. The query
// must be lower-cased, like the texts it is compared with, and _filterSongs does not call this
// with an empty one.
QList<int> LibraryScreenState::_matching(const QList<int>& base, const QString& query) const {
    // One look per distinct artist instead of one per song. Without songs there are no artists,
    // the test below holds, and the empty base is returned.
    QList<char> artistHit(_artistKeys.size());
    for (qsizetype a = 0; a < _artistKeys.size(); ++a)
        artistHit[a] = _artistKeys[a].contains(query);

    // Every artist holds it (a search for part of "<unknown>" in a scanned library): every row is in.
    if (std::all_of(artistHit.cbegin(), artistHit.cend(), [](char hit) { return hit != 0; }))
        return base;

    QList<int> rows;
    rows.reserve(base.size());
    const QStringView text(_titleText);
    // The 1 taken off leaves out the closing NUL: with the starts 0 and 3, the first title is 2
    // characters long.
    auto titleOf = [&](int row) {
        return text.sliced(_titleStart[row], _titleStart[row + 1] - 1 - _titleStart[row]);
    };

    // A few rows (an open folder, a narrowed search) are cheaper to look at one by one.
    if (base.size() * 8 < _allRows.size()) {
        // With 8000 songs this path serves up to 999 rows.
        for (int row : base) {
            if (artistHit[_artistOf[row]] || titleOf(row).contains(query))
                rows.append(row);
        }
        return rows;
    }

    // Otherwise one pass over all titles marks the rows whose title holds the query. A hit that runs
    // over a title's end (only a query holding NUL could) does not count.
    QList<char> titleHit(_allRows.size());
    // The matcher prepares the query once and is used again for every step through the text.
    const QStringMatcher matcher(query);
    qsizetype from = 0;
    int row = 0; // hits come in text order, so the row only ever moves on
    while ((from = matcher.indexIn(_titleText, from)) >= 0) {
        // A title begins exactly at its start, so an equal position already belongs to the next
        // row: with the starts 0, 3 and 5, a hit at 3 moves to row 1. The last entry is the text's
        // end, beyond any hit, which stops the loop in time.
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
    // The pass above marks rows of the whole library; going through base drops those outside it
    // and keeps its order.
    for (int baseRow : base) {
        if (titleHit[baseRow] || artistHit[_artistOf[baseRow]])
            rows.append(baseRow);
    }
    return rows;
}

void LibraryScreenState::_showFolder(std::optional<QString> folder) {
    _openFolder = std::move(folder);
    // The shown rows belong to the folder being left, so the next filter must not narrow them.
    _shownQuery.reset();
    // Cleared directly, because setSearchText would filter once more. QML hears of it through the
    // signal, and the folder opens with all its songs.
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
    // Nothing is scanned again when no folder was added, and the ticket is checked before a member
    // is used, since the page may have closed during the wait.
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

namespace {

/// The modification time of a local file in nanoseconds; 0 when it cannot be read.
int64_t modifiedNs(const Song& song) {
    struct stat st {};
    const QByteArray path = native_path::encode(song.data);
    // Files without a readable time get 0 and so end up last when the newest come first.
    if (path.isEmpty() || ::stat(path.constData(), &st) != 0)
        return 0;
    // Widened to 64 bits before the multiplication, where a 32-bit number would overflow; 2 s and
    // 5 ns make 2000000005.
    return int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

} // namespace

// Works out each row's place in the chosen order once, so that later lists are sorted by comparing
// two numbers. In title order the ranks stay empty, which _sortRows takes as nothing to do. It
// must run again after the songs or the sort order change.
void LibraryScreenState::_buildSortRanks() {
    _sortRank.clear();
    const QList<Song>& songs = *_allSongs;
    if (_songSort == SongSort::title || songs.isEmpty())
        return;
    QList<int> order(songs.size());
    std::iota(order.begin(), order.end(), 0);
    // Ties keep the title order the songs already have.
    switch (_songSort) {
    case SongSort::artist:
    case SongSort::album: {
        QCollator collator;
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        // Digits compare as numbers, so "Disc 2" comes before "Disc 10".
        collator.setNumericMode(true);
        QStringList keys;
        keys.reserve(songs.size());
        for (const Song& song : songs)
            keys.append(_songSort == SongSort::artist ? song.displayArtist() : song.displayAlbum());
        std::stable_sort(order.begin(), order.end(),
                         [&](int a, int b) { return collator.compare(keys[a], keys[b]) < 0; });
        break;
    }
    case SongSort::dateAdded: {
        // The times are read once per song before sorting. Asking the disk inside the comparison
        // would repeat the reads, and a file changed meanwhile could make the order contradict
        // itself.
        QList<int64_t> added;
        added.reserve(songs.size());
        for (const Song& song : songs)
            added.append(modifiedNs(song));
        // Newest first: what was just added is what one looks for.
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return added[a] > added[b]; });
        break;
    }
    case SongSort::duration:
        std::stable_sort(order.begin(), order.end(),
                         [&](int a, int b) { return songs[a].duration < songs[b].duration; });
        break;
    case SongSort::title:
        break;
    }
    // Turns the sorted list of rows around into a rank per row: the order 2, 0, 1 gives the ranks
    // 1, 2, 0.
    _sortRank.resize(songs.size());
    for (int i = 0; i < order.size(); ++i)
        _sortRank[order[i]] = i;
}

void LibraryScreenState::_sortRows(QList<int>& rows) const {
    if (_sortRank.isEmpty())
        return;
    // No two rows share a rank, so an unstable sort still has only one possible result.
    std::sort(rows.begin(), rows.end(), [&](int a, int b) { return _sortRank[a] < _sortRank[b]; });
}

// Groups the songs by album and artist and gives these, together with the folders, to the library
// search. _allSongs and the folder lists must be up to date when it runs. Positions in _albums
// change here, so every list that holds them is made again.
void LibraryScreenState::_buildGroups() {
    const QList<Song>& songs = *_allSongs;
    _albums = LocalMusicService::_albumsFromSongs(songs);
    QHash<int64_t, int> albumIndex;
    for (int i = 0; i < _albums.size(); ++i)
        albumIndex.insert(_albums[i].id, i);

    struct ArtistGroup {
        QString name;
        int songs = 0;
        QList<int> albums;
    };
    QHash<QString, ArtistGroup> byArtist;
    for (const Song& song : songs) {
        // Grouped by the artist exactly as the song has it; the name to show comes from the
        // group's first song.
        ArtistGroup& group = byArtist[song.artist];
        if (group.songs++ == 0)
            group.name = song.displayArtist();
        // A song without an album id is looked up by the stable id of "album:" and its album name.
        // Where no album has the id, the song still counts for the artist but adds no album.
        const int64_t albumKey =
            song.albumId
                ? *song.albumId
                : LocalMusicService::_stableId(QStringLiteral("album:") + song.album.value_or(QString()));
        const int album = albumIndex.value(albumKey, -1);
        if (album >= 0 && !group.albums.contains(album))
            group.albums.append(album);
    }
    QStringList artistKeys = byArtist.keys();
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // The hash gives its keys in no fixed order; they are sorted by the name shown, not by the
    // key.
    std::sort(artistKeys.begin(), artistKeys.end(), [&](const QString& a, const QString& b) {
        return collator.compare(byArtist[a].name, byArtist[b].name) < 0;
    });

    QList<LibrarySearch::Group> artistGroups;
    QVariantList artistsList;
    _artistAlbums.clear();
    _artistNames.clear();
    for (const QString& key : std::as_const(artistKeys)) {
        ArtistGroup& group = byArtist[key];
        std::sort(group.albums.begin(), group.albums.end()); // the albums' own order, by name
        artistGroups.append({group.name, key, group.songs, std::nullopt});
        artistsList.append(QVariantMap{{QStringLiteral("name"), group.name},
                                       {QStringLiteral("key"), key},
                                       {QStringLiteral("songCount"), group.songs},
                                       {QStringLiteral("albumCount"), int(group.albums.size())}});
        _artistAlbums.insert(key, group.albums);
        _artistNames.insert(key, group.name);
    }
    QList<LibrarySearch::Group> albumGroups;
    for (const Album& album : std::as_const(_albums))
        albumGroups.append({album.displayName(), QString::number(album.id), int(album.songCount), album});
    QList<LibrarySearch::Group> folderGroups;
    for (qsizetype i = 0; i < _folderOrder.size(); ++i)
        folderGroups.append(
            {_folderNames[i], _folderOrder[i], int(_folderRows.value(_folderOrder[i]).size()), std::nullopt});
    _search.index(songs, artistGroups, albumGroups, folderGroups);
    _artistsList = std::move(artistsList);
    // New tags or a new scan can remove the artist that is open, which then closes.
    if (_openArtist && !_artistNames.contains(*_openArtist)) {
        _openArtist.reset();
    }
    // Sent even when the same artist stays open, because the name and the albums may have changed.
    Q_EMIT openArtistChanged();
}

// Runs the library query again and renews all four result lists. The search answers with
// positions, in the songs and in the groups last indexed, so it has to follow _buildGroups
// whenever the songs change.
void LibraryScreenState::_findInLibrary() {
    const LibrarySearch::Result result = _search.find(_libraryQuery);
    QList<int> songs = result.songs;
    // The found songs follow the same sort order as the main list.
    _sortRows(songs);
    _found.setRows(_allSongs, std::move(songs));
    const auto listOf = [](const QList<LibrarySearch::Group>& groups, const QList<int>& rows, bool albums) {
        QVariantList out;
        for (int row : rows) {
            // The limit holds for each kind separately, so many artists do not crowd out albums or
            // folders.
            if (out.size() >= maxFoundGroups)
                break;
            const LibrarySearch::Group& group = groups[row];
            QVariantMap map{{QStringLiteral("name"), group.name},
                            {QStringLiteral("key"), group.key},
                            {QStringLiteral("songCount"), group.songCount}};
            if (albums) {
                // _buildGroups adds one group per album in the order of _albums, so the row is
                // also the index that albumAt takes.
                map.insert(QStringLiteral("index"), row);
                // Only album groups carry an album; artists and folders are indexed with none, so
                // the flag must be false for them or an empty optional would be read.
                map.insert(QStringLiteral("artist"), group.album->displayArtist());
                map.insert(QStringLiteral("firstSongId"), qint64(group.album->firstSongId));
            }
            out.append(map);
        }
        return out;
    };
    _foundArtists = listOf(_search.artists(), result.artists, false);
    _foundAlbums = listOf(_search.albums(), result.albums, true);
    _foundFolders = listOf(_search.folders(), result.folders, false);
    Q_EMIT foundChanged();
}
