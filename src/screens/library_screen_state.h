// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "models/song.h"
#include "platform/latest_request.h"
#include "screens/folder_list_model.h"
#include "screens/library_search.h"
#include "screens/song_list_model.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <memory>

class LocalMusicService;

/**
 * @brief The library page: the local songs grouped by folder, an open folder with its search, and the
 * desktop actions (add a folder, open files, rescan).
 *
 * The page has its own scanner and loads when it is made. Every load ends in one state update, so when
 * loads overlap (a library tick during a rescan) the last one to finish decides what is shown. Files
 * waiting to be played (command line, just opened) start as one queue once a load has finished.
 */
class LibraryScreenState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(int allSongsCount READ allSongsCount NOTIFY changed)
    Q_PROPERTY(QString openFolderName READ openFolderName NOTIFY changed)
    Q_PROPERTY(bool folderOpen READ folderOpen NOTIFY changed)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    Q_PROPERTY(int currentTab READ currentTab WRITE setCurrentTab NOTIFY currentTabChanged)
    Q_PROPERTY(FolderListModel* folders READ folders CONSTANT)
    Q_PROPERTY(SongListModel* shownSongs READ shownSongsModel CONSTANT)
    /// True while tags of new or changed files are read in the background.
    Q_PROPERTY(bool readingTags READ readingTags NOTIFY tagProgressChanged)
    /// Files looked at and files to look at in the current background pass.
    Q_PROPERTY(int tagsDone READ tagsDone NOTIFY tagProgressChanged)
    Q_PROPERTY(int tagsTotal READ tagsTotal NOTIFY tagProgressChanged)
    /// The search over the whole library (the field above the tabs); blank shows the tabs.
    Q_PROPERTY(QString libraryQuery READ libraryQuery WRITE setLibraryQuery NOTIFY libraryQueryChanged)
    Q_PROPERTY(bool searchingLibrary READ searchingLibrary NOTIFY libraryQueryChanged)
    Q_PROPERTY(SongListModel* foundSongs READ foundSongsModel CONSTANT)
    /// What the library search found besides songs: lists of {name, key, songCount} (albums also
    /// {index}), each at most maxFoundGroups long.
    Q_PROPERTY(QVariantList foundArtists READ foundArtists NOTIFY foundChanged)
    Q_PROPERTY(QVariantList foundAlbums READ foundAlbums NOTIFY foundChanged)
    Q_PROPERTY(QVariantList foundFolders READ foundFolders NOTIFY foundChanged)
    /// The artists tab: {name, key, songCount, albumCount} by name.
    Q_PROPERTY(QVariantList artists READ artists NOTIFY changed)
    /// The artist open in the artists tab (its key; empty for the list of artists) and its albums.
    Q_PROPERTY(QString openArtistKey READ openArtistKey NOTIFY openArtistChanged)
    Q_PROPERTY(QString openArtistName READ openArtistName NOTIFY openArtistChanged)
    Q_PROPERTY(QVariantList openArtistAlbums READ openArtistAlbums NOTIFY openArtistChanged)
    /// The folders the library is made of: {path, name, removable, songCount}, the default ones first.
    Q_PROPERTY(QVariantList libraryFolders READ libraryFolders NOTIFY changed)
    /// The order of the song lists (a SongSort value), kept across runs.
    Q_PROPERTY(int songSort READ songSort WRITE setSongSort NOTIFY songSortChanged)

public:
    static constexpr int tabCount = 3;
    static constexpr int artistsTab = 2;
    static constexpr int maxFoundGroups = 40;
    /// The orders of the song lists; the index is the stored value of "library_song_sort".
    enum class SongSort { title = 0, artist = 1, album = 2, dateAdded = 3, duration = 4 };
    static constexpr int songSortCount = 5;

    explicit LibraryScreenState(QObject* parent = nullptr);
    ~LibraryScreenState() override;

    bool loading() const { return _loading; }
    int allSongsCount() const { return int(_allSongs->size()); }
    /// The open folder's name (its card's title).
    QString openFolderName() const;
    bool folderOpen() const { return _openFolder.has_value(); }
    QString searchText() const { return _searchText; }
    /// Sets the search text; the shown songs follow at once.
    void setSearchText(const QString& text);
    int currentTab() const { return _currentTab; }
    void setCurrentTab(int index);
    FolderListModel* folders() { return &_folders; }
    SongListModel* shownSongsModel() { return &_shown; }
    bool readingTags() const;
    int tagsDone() const;
    int tagsTotal() const;
    QString libraryQuery() const { return _libraryQuery; }
    /// Sets the library search; what it finds follows at once.
    void setLibraryQuery(const QString& query);
    bool searchingLibrary() const { return !LibrarySearch::words(_libraryQuery).isEmpty(); }
    SongListModel* foundSongsModel() { return &_found; }
    QList<Song> foundSongs() const { return _found.songs(); }
    QVariantList foundArtists() const { return _foundArtists; }
    QVariantList foundAlbums() const { return _foundAlbums; }
    QVariantList foundFolders() const { return _foundFolders; }
    QVariantList artists() const { return _artistsList; }
    QVariantList libraryFolders() const { return _libraryFolders; }
    QString openArtistKey() const { return _openArtist.value_or(QString()); }
    QString openArtistName() const;
    QVariantList openArtistAlbums() const;
    int songSort() const { return int(_songSort); }
    void setSongSort(int sort);

    /// The folder names in map order; two directories of the same name appear twice.
    QStringList folderNames() const { return _folderNames; }
    /// What openFolder takes for each folder, in map order: the name, or the directory for a name that
    /// more than one directory has.
    QStringList folderKeys() const { return _folderOrder; }
    /// One folder's songs in title order; empty for a key not in the map.
    QList<Song> folderSongs(const QString& key) const;
    QList<Song> allSongs() const { return *_allSongs; }
    QList<Song> shownSongs() const { return _shown.songs(); }
    /// Loads running now (tests wait for none).
    int loadsRunning() const { return _loadsRunning; }

    /// A tap on an inner tab: selection haptic, then that tab.
    Q_INVOKABLE void selectTab(int index);
    /// A tap on a folder card (its key, see folderKeys): selection haptic, the folder's songs, the
    /// search cleared.
    Q_INVOKABLE void openFolder(const QString& key);
    /// The "back to folders" button: selection haptic, then the folder list.
    Q_INVOKABLE void closeFolder();
    /// The system back: closes an open folder and answers true; with none open answers false.
    Q_INVOKABLE bool handleBack();
    /// The rescan button.
    Q_INVOKABLE void rescan();
    /// The add-folder buttons (started, not waited for).
    Q_INVOKABLE void addFolder();
    /// The open-files buttons (started, not waited for).
    Q_INVOKABLE void openFiles();
    /// A tap on row @p index of the shown songs: plays the shown list from that row.
    Q_INVOKABLE void playShownAt(int index);
    /// A tap on a song the library search found: plays the found songs from that row.
    Q_INVOKABLE void playFoundAt(int index);
    /// A found folder: the search ends and the folder opens in the first tab.
    Q_INVOKABLE void openFoundFolder(const QString& key);
    /// A found artist: the search ends and the artist opens in the artists tab.
    Q_INVOKABLE void openFoundArtist(const QString& key);
    /// The album of the library's album list at @p index, as the album page takes it.
    Q_INVOKABLE QVariant albumAt(int index) const;
    /// A tap on an artist of the artists tab: its albums.
    Q_INVOKABLE void openArtist(const QString& key);
    /// Back to the list of artists.
    Q_INVOKABLE void closeArtist();
    /// Takes an added folder out of the library (a snack bar says so); its songs leave with the reload.
    Q_INVOKABLE bool removeFolder(const QString& path);
    /// Reads one folder again: a full rescan, which reads the tags of changed files only.
    Q_INVOKABLE void rescanFolder(const QString& path);
    /// The albums of the library (one per directory), by name.
    QList<Album> albums() const { return _albums; }

    /// A full scan, then one state update; pending opened files start playing as one queue.
    QCoro::Task<> _loadMusicData();
    /// A library tick: reload.
    void _onLibraryTick();
    /// Shown songs = the base list (open folder or all songs) filtered by the lower-cased search text.
    void _filterSongs();
    /// Tags arrived: the songs take them in place (same rows, same order, same folders), and the
    /// search keys follow. The next load sorts by the new titles.
    void _onTagsChanged();
    QCoro::Task<> _addFolder();
    QCoro::Task<> _openFiles();

Q_SIGNALS:
    void changed();
    void searchTextChanged();
    void currentTabChanged();
    void tagProgressChanged();
    void libraryQueryChanged();
    void foundChanged();
    void openArtistChanged();
    void songSortChanged();
    /// Emitted after each load's state update.
    void loadFinished();

private:
    void _setLoading(bool loading);
    /// Makes the lower-cased search keys of _allSongs.
    void _indexSongs();
    /// Open folder = @p folder (none: the folder list), search cleared, the base list shown.
    void _showFolder(std::optional<QString> folder);
    const QList<int>* _baseRows() const;
    /// The artists, albums and folders of _allSongs, and the search's keys for them.
    void _buildGroups();
    /// The library's folders with their song counts, and the folders the watcher looks at.
    void _listFoldersAndWatch();
    /// Runs the library search for _libraryQuery.
    void _findInLibrary();
    /// Where each row of _allSongs stands in the chosen order (empty for title: the songs' own order).
    void _buildSortRanks();
    /// @p rows put in the chosen order.
    void _sortRows(QList<int>& rows) const;
    /// The rows of @p base whose title or artist key contains @p query (lower-case, not empty).
    QList<int> _matching(const QList<int>& base, const QString& query) const;

    std::unique_ptr<LocalMusicService> _scanner;
    bool _loading = true;
    int _currentTab = 0;
    int _loadsRunning = 0;
    QString _searchText;
    std::optional<QString> _openFolder;

    // One load's library. Lower-cased keys are made once per load so a keystroke only compares text:
    // every title in one text (row i spans _titleStart[i] .. _titleStart[i + 1] - 1, then a NUL), so a
    // search over all songs is one pass of one matcher; and each distinct artist once (scanned songs
    // all share "<unknown>"), so an artist is compared once per keystroke, not once per song.
    std::shared_ptr<const QList<Song>> _allSongs;
    QList<int> _allRows;
    QString _titleText;
    QList<qsizetype> _titleStart;
    QStringList _artistKeys;
    QList<int> _artistOf;
    QStringList _folderOrder; ///< the folders' keys
    QStringList _folderNames;
    QHash<QString, QList<int>> _folderRows;

    // What is shown and the query that picked it: a query that contains the previous one can only
    // narrow the result, so it filters the shown rows instead of the whole base list.
    QList<int> _shownRows;
    std::optional<QString> _shownQuery;

    // The library search, the artists and the albums of the last load.
    LibrarySearch _search;
    QString _libraryQuery;
    SongListModel _found;
    QVariantList _foundArtists;
    QVariantList _foundAlbums;
    QVariantList _foundFolders;
    QList<Album> _albums;
    QVariantList _artistsList;
    QVariantList _libraryFolders;
    QHash<QString, QList<int>> _artistAlbums; ///< artist key → indexes into _albums
    QHash<QString, QString> _artistNames;
    std::optional<QString> _openArtist;
    SongSort _songSort = SongSort::title;
    QList<int> _sortRank;

    FolderListModel _folders;
    SongListModel _shown;
    Lifetime _lifetime;
};
