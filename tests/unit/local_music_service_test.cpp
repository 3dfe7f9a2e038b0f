// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/native_path.h"
#include "platform/platform.h"
#include "services/local_music_service.h"
#include "support/fake_file_picker.h"
#include "support/fresh_state.h"
#include "support/temp_tree.h"
#include "support/test_util.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrl>

#include <algorithm>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using temp_tree::makeFile;
using test_util::run;

// Readable failure messages for texts and lists of texts.
void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace {

/// Keeps one environment variable as it was before the test.
class EnvRestore {
public:
    // Whether the variable was set is kept apart from its value, because qgetenv gives an empty
    // array both for an unset variable and for one set to nothing. The destructor needs the
    // difference to choose between setting and unsetting.
    explicit EnvRestore(const char* name)
        : _name(name), _wasSet(qEnvironmentVariableIsSet(name)), _value(qgetenv(name)) {}
    ~EnvRestore() {
        if (_wasSet)
            qputenv(_name, _value);
        else
            qunsetenv(_name);
    }

private:
    const char* _name;
    bool _wasSet;
    QByteArray _value;
};

// Gives each test a temporary tree with its own home folder, a fake file picker and a fresh
// preference store. The platform's own picker and store are parked in members and put back
// afterwards, so tests can change all of this freely.
class LocalMusicServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(_tmp.isValid());
        root = _tmp.path();
        home = root + QStringLiteral("/home");
        ASSERT_TRUE(temp_tree::makeDirs(temp_tree::bytes(home)));
        // USERPROFILE takes precedence over HOME when the default folder is chosen, so it has to
        // go for the temporary home to count.
        qunsetenv("USERPROFILE");
        qputenv("HOME", home.toUtf8());
        auto fakePicker = std::make_unique<FakeFilePicker>();
        // The raw pointer is taken before ownership moves to the platform. It stays usable through
        // the test body, as the platform keeps the picker until TearDown.
        picker = fakePicker.get();
        std::swap(Platform::instance().filePickerImpl, _savedPicker);
        // The saved pointers start out empty, so the swap parks the platform's objects and leaves
        // its slots empty. This comes before freshState, so that a store it installs is not the
        // one parked.
        std::swap(Platform::instance().preferencesImpl, _savedPrefs);
        Platform::instance().filePickerImpl = std::move(fakePicker);
        test_util::freshState();
        // The pending paths are static and would otherwise carry over from one test to the next,
        // so they are cleared here and again in TearDown.
        LocalMusicService::pendingOpenPaths = QStringList();
    }
    void TearDown() override {
        // Swapping again returns the parked objects and moves the fakes into the saved members,
        // which destroy them together with the fixture.
        std::swap(Platform::instance().filePickerImpl, _savedPicker);
        std::swap(Platform::instance().preferencesImpl, _savedPrefs);
        LocalMusicService::pendingOpenPaths = QStringList();
        temp_tree::removeAll(temp_tree::bytes(root));
    }

    PreferencesStore& prefs() { return Platform::instance().preferences(); }

    /// Creates @p relative under the temporary folder and gives its full path.
    QString file(const QString& relative, const QByteArray& content = {}) {
        const QString path = root + u'/' + relative;
        EXPECT_TRUE(makeFile(temp_tree::bytes(path), content)) << path.toStdString();
        return path;
    }
    QString musicDir() { return home + QStringLiteral("/Music"); }

    // Uses a new service for every call, because a service keeps its last scan and could answer
    // later questions from it.
    QList<Song> scan() {
        LocalMusicService service;
        return run(service.fetchLocalSongs());
    }
    static QStringList titles(const QList<Song>& songs) {
        QStringList out;
        for (const Song& s : songs)
            out.append(s.title);
        return out;
    }
    static QStringList paths(const QList<Song>& songs) {
        QStringList out;
        for (const Song& s : songs)
            out.append(s.data);
        return out;
    }

    QString root;
    QString home;
    FakeFilePicker* picker = nullptr;

private:
    // Members are built before SetUp runs, so both variables are recorded before it changes them,
    // and they are restored after TearDown when the fixture is destroyed.
    EnvRestore _home{"HOME"};
    EnvRestore _profile{"USERPROFILE"};
    QTemporaryDir _tmp;
    std::unique_ptr<FilePicker> _savedPicker;
    std::unique_ptr<PreferencesStore> _savedPrefs;
};

} // namespace

// ---- path rules: their values are stored, so they are pinned here ----

TEST(LocalMusicPathRules, stableIdIsCaseBlindFnv1aWithBit31Cleared) {
    // Both spellings hash as "abc", because the text is lower-cased first.
    EXPECT_EQ(LocalMusicService::_stableId(QStringLiteral("abc")), 440920331);
    EXPECT_EQ(LocalMusicService::_stableId(QStringLiteral("ABC")), 440920331);
    // Empty text gives the FNV start value as it is. That value is above 2147483647, so bit 31 is
    // still set: the clearing does not apply to this case.
    EXPECT_EQ(LocalMusicService::_stableId(QString()), 2166136261);
    // Beyond ASCII the hash runs over the lower-cased UTF-16 units, surrogate halves taken one by one.
    for (const QString& text : {QStringLiteral("/Música/Ärger.mp3"), QStringLiteral("/音楽/曲.flac"),
                                QStringLiteral("/x/\U0001F3B5.ogg")}) {
        // An independent FNV-1a: exclusive-or first, then multiply, with the unsigned 32-bit type
        // wrapping around. Each UTF-16 unit goes in whole, not as two bytes, which matters for the
        // resulting ids once a character is beyond one byte.
        uint32_t h = 2166136261u;
        for (const QChar c : text.toLower())
            h = (h ^ c.unicode()) * 16777619u;
        // Clearing the top bit keeps the id within the positive range of a signed 32-bit number.
        h &= 0x7FFFFFFFu;
        EXPECT_EQ(LocalMusicService::_stableId(text), int64_t(h)) << text.toStdString();
        EXPECT_EQ(LocalMusicService::_stableId(text), LocalMusicService::_stableId(text.toUpper()));
    }
    for (int i = 0; i < 2000; ++i)
        EXPECT_GT(LocalMusicService::_stableId(QStringLiteral("/m/song %1.mp3").arg(i)), 0);
}

TEST(LocalMusicPathRules, normalizeExtensionFolderAndJoin) {
    // The normalized form is lower case with backslashes throughout, whatever separators came in.
    // Two spellings of a path that differ only in these points therefore become equal.
    EXPECT_EQ(LocalMusicService::_normalizePath(QStringLiteral("C:/Users/Ana/Música/Song.MP3")),
              QStringLiteral("c:\\users\\ana\\música\\song.mp3"));
    EXPECT_EQ(LocalMusicService::_normalizePath(QStringLiteral("/home/Ana/Song.mp3")),
              QStringLiteral("\\home\\ana\\song.mp3"));

    EXPECT_EQ(LocalMusicService::_extensionOf(QStringLiteral("/m/Song.MP3")), QStringLiteral(".mp3"));
    EXPECT_EQ(LocalMusicService::_extensionOf(QStringLiteral("/m/track.mp3.bak")), QStringLiteral(".bak"));
    // The last dot of the whole path counts, not the last dot of the file name. Here it stands in
    // the directory "m.d", so everything after it comes back, slash included; such a result
    // matches no audio extension.
    EXPECT_EQ(LocalMusicService::_extensionOf(QStringLiteral("/m.d/README")), QStringLiteral(".d/readme"));
    EXPECT_EQ(LocalMusicService::_extensionOf(QStringLiteral("/m/README")), QString());

    const struct {
        const char* path;
        const char* folder;
    } folders[] = {
        {"/home/ana/Music/Rock/a.mp3", "Rock"},
        {"C:\\Users\\Ana\\Music\\Jazz\\a.mp3", "Jazz"},
        {"D:\\a.mp3", "Music"},                  // at the root of a drive
        {"/a.mp3", "Music"},                     // at the root of the file system
        {"", "Music"},                           // no path at all
        {"a.mp3", "Music"},                      // no parent to name
        {"/m/Back\\slash/a.mp3", "Back\\slash"}, // "\" is part of a Linux name
        {"/m/Rock//a.mp3", "Rock"},
    };
    // The folder is the last directory above the file, with a doubled slash not counting as an
    // empty name. A backslash separates the parts of drive-letter paths but stays in the name when
    // the path starts with a slash.
    for (const auto& c : folders)
        EXPECT_EQ(LocalMusicService::_extractFolderName(QString::fromUtf8(c.path)),
                  QString::fromUtf8(c.folder))
            << c.path;

    // The separator follows the style of the given home path, and one that already ends in a
    // separator does not get a second.
    EXPECT_EQ(LocalMusicService::pJoin(QStringLiteral("/home/a")), QStringLiteral("/home/a/Music"));
    EXPECT_EQ(LocalMusicService::pJoin(QStringLiteral("/home/a/")), QStringLiteral("/home/a/Music"));
    EXPECT_EQ(LocalMusicService::pJoin(QStringLiteral("C:\\Users\\a")),
              QStringLiteral("C:\\Users\\a\\Music"));
    EXPECT_EQ(LocalMusicService::pJoin(QStringLiteral("C:\\Users\\a\\")),
              QStringLiteral("C:\\Users\\a\\Music"));
}

TEST(LocalMusicPathRules, songFromFileTakesEverythingFromThePath) {
    // A leading dot belongs to the name, and only the final ".mp3" is cut off, which leaves
    // ".intro" as the title.
    const Song s = LocalMusicService::_songFromFile(QStringLiteral("/m/Live Set/.intro.mp3"));
    EXPECT_EQ(s.id, LocalMusicService::_stableId(QStringLiteral("/m/Live Set/.intro.mp3")));
    EXPECT_EQ(s.title, QStringLiteral(".intro"));
    EXPECT_EQ(s.artist, QStringLiteral("<unknown>"));
    EXPECT_EQ(s.displayArtist(), QStringLiteral("Unknown Artist"));
    EXPECT_EQ(s.album, QStringLiteral("Live Set"));
    EXPECT_EQ(s.folder, QStringLiteral("Live Set"));
    // The album id hashes the full directory behind an "album:" prefix rather than the album name,
    // so equal folder names in different places stay apart.
    EXPECT_EQ(s.albumId, LocalMusicService::_stableId(QStringLiteral("album:/m/Live Set")));
    EXPECT_EQ(s.duration, 0);
    EXPECT_EQ(s.data, QStringLiteral("/m/Live Set/.intro.mp3"));
    EXPECT_EQ(s.uri, s.data);
    EXPECT_FALSE(s.artworkUrl.has_value());
    EXPECT_EQ(s.sourceKind, SongSourceKind::local);
    EXPECT_EQ(s.playbackUri(), s.data);

    // The only dot here is the leading one, so nothing is cut and the title is never empty for
    // such a file.
    EXPECT_EQ(LocalMusicService::_songFromFile(QStringLiteral("/m/.mp3")).title, QStringLiteral(".mp3"));
    EXPECT_EQ(LocalMusicService::_songFromFile(QStringLiteral("C:\\Music\\One.Two.flac")).title,
              QStringLiteral("One.Two"));
    EXPECT_EQ(LocalMusicService::_songFromFile(QStringLiteral("C:\\Music\\a.mp3")).albumId,
              LocalMusicService::_stableId(QStringLiteral("album:C:\\Music")));
    // For a file at the top of the file system the directory is "/" itself, not an empty text.
    EXPECT_EQ(LocalMusicService::_songFromFile(QStringLiteral("/a.mp3")).albumId,
              LocalMusicService::_stableId(QStringLiteral("album:/")));
}

TEST(NativePath, everyByteSurvivesTheRoundTrip) {
    // Mixes valid UTF-8 with bytes that are not: stray bytes, an encoded surrogate, an overlong
    // form and a cut-off sequence. The genuine replacement character is here too, since it must
    // not be confused with an undecodable byte. Some literals are split because a hex escape would
    // otherwise swallow following letters that are hex digits, such as the "b" after \xe9.
    const QByteArray names[] = {
        QByteArray("plain.mp3"),
        QByteArray("caf\xc3\xa9.mp3"),
        QByteArray("\xff\xfe.mp3"),
        QByteArray("a\xe9"
                   "b.mp3"),
        QByteArray("\xed\xa0\x80.mp3"),
        QByteArray("\xef\xbb\xbf"
                   "bom.mp3"),
        QByteArray("\xc0\xaf.mp3"),
        QByteArray("\xf0\x9f\x8e\xb5.mp3"),
        QByteArray("\xf0\x9f\x8e.mp3"),
        QByteArray("\xef\xbf\xbd.mp3"),
    };
    for (const QByteArray& name : names) {
        const QString text = native_path::decode(name);
        EXPECT_EQ(native_path::encode(text), name) << name.toHex().constData();
    }
    // Valid names give the ordinary text, so ids of ordinary files do not depend on this escape.
    EXPECT_EQ(native_path::decode("caf\xc3\xa9"), QStringLiteral("café"));
    // Two different bad bytes must give different texts; otherwise two files would share one path,
    // and with it one id.
    EXPECT_NE(native_path::decode("\xff"), native_path::decode("\xfe"));
    // The URI carries the original byte as %FF, not the bytes of the text that stands in for it.
    EXPECT_EQ(native_path::fileUri(native_path::decode("/m/a b\xff#.mp3")),
              QByteArray("file:///m/a%20b%FF%23.mp3"));
}

// ---- full scans ----

TEST_F(LocalMusicServiceTest, acceptsTheTenExtensionsAndSkipsHiddenAndSystemFolders) {
    const QString m = QStringLiteral("home/Music/");
    // Twelve names that must be accepted. They cover the ten extensions, mixed letter case, and
    // two files whose names start with a dot: only hidden folders are skipped, not hidden files.
    for (const char* name : {"Song.MP3", "b.m4a", "c.aac", "d.WAV", "e.flac", "f.ogg", "g.opus", "h.wma",
                             "i.aiff", "j.AIF", ".intro.mp3", ".mp3"})
        file(m + QString::fromLatin1(name));
    // Each name fails for one reason: another final extension, no dot at all, an incomplete
    // extension, or a folder that the walk does not enter.
    for (const char* name : {"track.mp3.bak", "cover.jpg", "notes.txt", "mp3", "song.mp", ".cache/in.mp3",
                             "System Volume Information/a.mp3", "$Recycle.Bin/b.mp3", "AppData/c.mp3"})
        file(m + QString::fromLatin1(name));
    file(m + QStringLiteral("appdata/lower.mp3")); // the system names are matched case-sensitively
    file(m + QStringLiteral("sub/deeper/Zed.ogg"));
    // A directory with an audio extension must not become a song.
    ASSERT_EQ(::mkdir((musicDir() + QStringLiteral("/folder.mp3")).toUtf8().constData(), 0755), 0);

    // Fourteen songs: the twelve accepted names plus "lower" and "Zed". "lower" comes before
    // "Song" because case does not count in the order.
    EXPECT_EQ(titles(scan()), (QStringList{".intro", ".mp3", "b", "c", "d", "e", "f", "g", "h", "i", "j",
                                           "lower", "Song", "Zed"}));
}

TEST_F(LocalMusicServiceTest, rootsNamedLikeSystemFoldersAreNotScanned) {
    file(QStringLiteral(".hidden/a.mp3"));
    file(QStringLiteral("AppData/b.mp3"));
    file(QStringLiteral("Fine/c.mp3"));
    // The folder rules also hold for the stored roots themselves, not just for what lies below
    // them. A trailing slash does no harm, and a root that does not exist is passed over without
    // failing the scan.
    EXPECT_TRUE(prefs().setStringList(QStringLiteral("desktop_music_folders"),
                                      {root + QStringLiteral("/.hidden"), root + QStringLiteral("/AppData"),
                                       root + QStringLiteral("/Fine/"), root + QStringLiteral("/Missing")}));
    EXPECT_EQ(titles(scan()), QStringList{QStringLiteral("c")});
}

TEST_F(LocalMusicServiceTest, scannedSongsCarryTheirDirectoryAndSortByLowerCasedTitle) {
    const QString a = file(QStringLiteral("home/Music/Rock/beta.mp3"));
    const QString b = file(QStringLiteral("home/Music/Rock/Alpha.mp3"));
    const QString c = file(QStringLiteral("home/Music/_under.mp3"));
    const QString d = file(QStringLiteral("home/Music/Rock/alpha2.mp3"));
    const QList<Song> songs = scan();
    // "_" sorts before the lower-case letters and after the upper-case ones: titles are compared lower-cased.
    ASSERT_EQ(paths(songs), (QStringList{c, b, d, a}));
    // Index 1 is Alpha.mp3: lower-cased, the titles run "_under", "alpha", "alpha2", "beta".
    const Song& alpha = songs[1];
    EXPECT_EQ(alpha.id, LocalMusicService::_stableId(b));
    EXPECT_EQ(alpha.folder, QStringLiteral("Rock"));
    EXPECT_EQ(alpha.album, QStringLiteral("Rock"));
    EXPECT_EQ(alpha.albumId,
              LocalMusicService::_stableId(QStringLiteral("album:") + musicDir() + QStringLiteral("/Rock")));
    EXPECT_EQ(alpha.uri, b);
    // A file directly in the root takes the root's own name as its folder.
    EXPECT_EQ(songs[0].folder, QStringLiteral("Music"));
    // A scanned file and the same file named directly are the same song.
    const Song direct = LocalMusicService::_songFromFile(b);
    EXPECT_EQ(direct.id, alpha.id);
    EXPECT_EQ(direct.albumId, alpha.albumId);
    EXPECT_EQ(direct.folder, alpha.folder);
}

TEST_F(LocalMusicServiceTest, oneFileReachedTwiceGivesOneSong) {
    const QString song = file(QStringLiteral("home/Music/Song.mp3"));
    // The same file again: stored with other letter case, with backslashes, and pending as typed.
    QString backslashed = song;
    // On Linux this text is not the path of the file, but it normalizes to the same form as the
    // real one, and so does the upper-case spelling stored beside it.
    backslashed.replace(u'/', u'\\');
    EXPECT_TRUE(
        prefs().setStringList(QStringLiteral("desktop_music_files"), {song.toUpper(), backslashed, song}));
    LocalMusicService::pendingOpenPaths = {song};
    // The default folder stored again, also written with a trailing slash.
    EXPECT_TRUE(
        prefs().setStringList(QStringLiteral("desktop_music_folders"), {musicDir(), musicDir() + u'/'}));

    const QList<Song> songs = scan();
    ASSERT_EQ(songs.size(), 1);
    EXPECT_EQ(songs[0].data, song); // found through the folder first, so the folder's spelling wins
}

TEST_F(LocalMusicServiceTest, storedAndPendingFilesJoinTheScan) {
    const QString opened = file(QStringLiteral("elsewhere/Opened.flac"));
    const QString pending = file(QStringLiteral("cli/From CLI.mp3"));
    const QString notAudio = file(QStringLiteral("cli/readme.txt"));
    EXPECT_TRUE(prefs().setStringList(QStringLiteral("desktop_music_files"),
                                      {opened, root + QStringLiteral("/gone/Missing.mp3")}));
    // Three kinds of pending path: an audio file, a text file and a directory. Only the first
    // becomes a song; the directory is not walked, though it holds that same audio file.
    LocalMusicService::pendingOpenPaths = {pending, notAudio, root + QStringLiteral("/cli")};
    const QList<Song> songs = scan();
    // Stored and pending files are sorted in with the rest by title, so "From CLI" precedes
    // "Opened" whatever list they came from.
    EXPECT_EQ(paths(songs), (QStringList{pending, opened}));
    EXPECT_EQ(songs[0].folder, QStringLiteral("cli"));
    // Scanning reads the pending paths without taking them.
    EXPECT_EQ(LocalMusicService::pendingOpenPaths.size(), 3);
}

TEST_F(LocalMusicServiceTest, relativeAndFileUriArgumentsBecomeAbsolutePaths) {
    const QString plain = file(QStringLiteral("cli/plain.mp3"));
    const QString dotted = file(QStringLiteral("cli/sub/dotted.mp3"));
    const QString spaced = file(QStringLiteral("cli/with space #1.mp3"));
    const QString slashy = file(QStringLiteral("cli/back\\slash.mp3"));
    const QString previous = QDir::currentPath();
    // Relative paths have a meaning only against the current directory, so both the scan and the
    // taking run while it points at the temporary tree. It belongs to the whole process and is put
    // back before the checks.
    ASSERT_TRUE(QDir::setCurrent(root));
    LocalMusicService::pendingOpenPaths = {
        QStringLiteral("cli/plain.mp3"), QStringLiteral("./cli/x/../sub/dotted.mp3"),
        QUrl::fromLocalFile(spaced).toString(), QStringLiteral("cli/back\\slash.mp3")};
    const QList<Song> songs = scan();
    const QList<Song> taken = LocalMusicService::takePendingOpenSongs(songs);
    QDir::setCurrent(previous);
    EXPECT_EQ(paths(songs), (QStringList{slashy, dotted, plain, spaced}));
    // The pending paths are still in the form they were given in, and taking them must resolve
    // each to the same song as the scan did.
    EXPECT_EQ(paths(taken), paths(songs));
    EXPECT_EQ(songs[1].folder, QStringLiteral("sub"));
}

TEST_F(LocalMusicServiceTest, findsEightLevelsBelowARootButNotNine) {
    QString dir = QStringLiteral("home/Music");
    // Each level is a folder inside the previous one and holds one file, so level1.mp3 lies one
    // folder below the root and level9.mp3 nine. The walk stops after eight, which leaves level8
    // as the last title.
    for (int level = 1; level <= 9; ++level) {
        dir += QStringLiteral("/L%1").arg(level);
        file(dir + QStringLiteral("/level%1.mp3").arg(level));
    }
    const QList<Song> songs = scan();
    ASSERT_EQ(songs.size(), 8);
    EXPECT_EQ(songs.last().title, QStringLiteral("level8"));
}

TEST_F(LocalMusicServiceTest, defaultFolderComesFromUserProfileThenHome) {
    file(QStringLiteral("home/Music/from-home.mp3"));
    file(QStringLiteral("profile/Music/from-profile.mp3"));
    EXPECT_EQ(LocalMusicService::_defaultMusicFolders(), QStringList{musicDir()});
    EXPECT_EQ(titles(scan()), QStringList{QStringLiteral("from-home")});

    // Both variables are set now and both folders hold a file; only the one under USERPROFILE is
    // scanned, so the two are alternatives and are not merged.
    qputenv("USERPROFILE", (root + QStringLiteral("/profile")).toUtf8());
    EXPECT_EQ(titles(scan()), QStringList{QStringLiteral("from-profile")});

    // With neither variable there is no default folder and the scan is empty, though the files
    // still exist. A HOME that is set but empty counts the same way.
    qunsetenv("USERPROFILE");
    qunsetenv("HOME");
    EXPECT_TRUE(LocalMusicService::_defaultMusicFolders().isEmpty());
    EXPECT_TRUE(scan().isEmpty());
    qputenv("HOME", "");
    EXPECT_TRUE(LocalMusicService::_defaultMusicFolders().isEmpty());
}

TEST_F(LocalMusicServiceTest, messyNamesAreFoundAndTheirPathsOpenTheSameFile) {
    const QByteArray music = temp_tree::bytes(musicDir());
    // The names are kept as bytes because some have no valid text form. Wildcards, quotes, pipes
    // and a backslash are ordinary characters in a Linux name and must not be interpreted.
    const QByteArray names[] = {
        "with space.mp3",
        "it's \"quoted\".mp3",
        "#1 100% what?.mp3",
        "star*and|pipe<>.mp3",
        "back\\slash.mp3",
        "\xce\xa9 \xc3\xbcn\xc3\xaf \xe6\x97\xa5\xe6\x9c\xac.mp3",       // Greek, Latin with marks, Japanese
        "\xd8\xa7\xd9\x84\xd8\xb9\xd8\xb1\xd8\xa8\xd9\x8a\xd8\xa9.flac", // Arabic
        "latin1 caf\xe9.mp3",                                            // not UTF-8
        "\xff\xfe raw.ogg",                                              // not UTF-8
        "bad dir \xe9/inside.mp3",                                       // a directory name that is not UTF-8
        "\xef\xbb\xbf"
        "bom.mp3",
    };
    QHash<QByteArray, QByteArray> contentByPath;
    int n = 0;
    for (const QByteArray& name : names) {
        const QByteArray path = music + '/' + name;
        // Every file gets its own content, such as "file 1" or "file 2", so reading it back shows
        // that a path opens the right file and not merely some file.
        const QByteArray content = "file " + QByteArray::number(++n);
        ASSERT_TRUE(makeFile(path, content)) << path.toHex().constData();
        contentByPath.insert(path, content);
    }

    const QList<Song> songs = scan();
    ASSERT_EQ(songs.size(), qsizetype(std::size(names)));
    QSet<int64_t> ids;
    for (const Song& song : songs) {
        ids.insert(song.id);
        // The song holds its path as text; encode must give back the exact bytes on disk, or
        // neither the lookup nor the open below would succeed.
        const QByteArray native = native_path::encode(song.data);
        ASSERT_TRUE(contentByPath.contains(native)) << native.toHex().constData();
        // Opens through the system call with the raw bytes, so no Qt file name conversion can hide
        // a wrong path.
        const int fd = ::open(native.constData(), O_RDONLY);
        ASSERT_GE(fd, 0) << native.toHex().constData();
        char buf[64] = {};
        const ssize_t got = ::read(fd, buf, sizeof buf);
        ::close(fd);
        EXPECT_EQ(QByteArray(buf, int(got)), contentByPath.value(native));
        // The song reached by its path alone (as a stored or opened file) is the same song.
        EXPECT_EQ(LocalMusicService::_songFromFile(song.data).id, song.id);
    }
    // The set drops duplicates, so equal sizes mean that no two files share an id.
    EXPECT_EQ(ids.size(), songs.size());

    // Opening such a file by its text path works too, and does not give a second song.
    const QString latin1Path = native_path::decode(music + "/latin1 caf\xe9.mp3");
    LocalMusicService::pendingOpenPaths = {latin1Path};
    const QList<Song> again = scan();
    EXPECT_EQ(again.size(), songs.size());
    const QList<Song> taken = LocalMusicService::takePendingOpenSongs(again);
    ASSERT_EQ(taken.size(), 1);
    EXPECT_EQ(native_path::encode(taken[0].data), music + "/latin1 caf\xe9.mp3");
}

TEST_F(LocalMusicServiceTest, linksCountAsWhatTheyPointToAndLoopsEnd) {
    const QString music = musicDir();
    file(QStringLiteral("home/Music/own.mp3"));
    file(QStringLiteral("home/Music/sub/inner.mp3"));
    const QString outsideFile = file(QStringLiteral("outside/real.mp3"));
    file(QStringLiteral("outside/dir/linked-dir-song.mp3"));
    // The target is written into the link as given, so a relative one is resolved from the folder
    // that holds the link, not from the current directory.
    auto link = [&](const QString& target, const QString& at) {
        ASSERT_EQ(::symlink(target.toUtf8().constData(), (music + u'/' + at).toUtf8().constData()), 0);
    };
    link(outsideFile, QStringLiteral("link.mp3"));                          // a link to a file is a file
    link(root + QStringLiteral("/outside/dir"), QStringLiteral("linkdir")); // a link to a directory is one
    link(QStringLiteral("."), QStringLiteral("self"));                      // loops back to the root
    link(QStringLiteral(".."), QStringLiteral("sub/up"));                   // loops back from below
    link(QStringLiteral("../sub"), QStringLiteral("sub/again"));            // a loop onto itself
    link(QStringLiteral("nowhere.mp3"), QStringLiteral("dangling.mp3"));
    link(QStringLiteral("a.mp3"), QStringLiteral("b.mp3")); // a cycle of file links
    link(QStringLiteral("b.mp3"), QStringLiteral("a.mp3"));

    // Each real file comes out once. "inner" keeps its direct path although "self", "up" and
    // "again" lead to it too, and "link" takes its title from the link, not from real.mp3.
    // Dangling and circular file links give nothing.
    const QList<Song> songs = scan();
    EXPECT_EQ(paths(songs),
              (QStringList{music + QStringLiteral("/sub/inner.mp3"), music + QStringLiteral("/link.mp3"),
                           music + QStringLiteral("/linkdir/linked-dir-song.mp3"),
                           music + QStringLiteral("/own.mp3")}));
}

TEST_F(LocalMusicServiceTest, unreadableDirectoriesAndFifosAreSkipped) {
    file(QStringLiteral("home/Music/ok.mp3"));
    file(QStringLiteral("home/Music/locked/hidden-from-us.mp3"));
    // A pipe with an audio name has to be told by its type: opening one for reading normally
    // blocks until something writes to it.
    ASSERT_EQ(::mkfifo((musicDir() + QStringLiteral("/pipe.mp3")).toUtf8().constData(), 0644), 0);
    const QByteArray locked = temp_tree::bytes(musicDir() + QStringLiteral("/locked"));
    ASSERT_EQ(::chmod(locked.constData(), 0), 0);
    // The titles are kept first and the permissions restored before any check, so the folder can
    // be emptied again during clean-up even when a check fails.
    const QStringList found = titles(scan());
    ::chmod(locked.constData(), 0755);
    if (::geteuid() == 0)
        EXPECT_EQ(found, (QStringList{"hidden-from-us", "ok"})); // permissions do not bind root
    else
        EXPECT_EQ(found, QStringList{QStringLiteral("ok")});
}

// ---- albums ----

TEST_F(LocalMusicServiceTest, albumsAreDirectoriesSortedByName) {
    file(QStringLiteral("home/Music/Rock/b.mp3"));
    file(QStringLiteral("home/Music/Rock/a.mp3"));
    file(QStringLiteral("home/Music/jazz/c.mp3"));
    file(QStringLiteral("home/Music/Other/Rock/d.mp3"));

    LocalMusicService service;
    const QList<Album> albums = run(service.fetchAlbums()); // no scan yet: scans first
    // Four files lie in three directories, and each directory is one album.
    ASSERT_EQ(albums.size(), 3);
    EXPECT_EQ(albums[0].name, QStringLiteral("jazz"));
    EXPECT_EQ(albums[1].name, QStringLiteral("Rock"));
    EXPECT_EQ(albums[2].name, QStringLiteral("Rock")); // same name, another directory, another album
    const QList<Song> songs = service.songs();
    // The two albums named "Rock" tie in the order, so the test does not rely on which comes first
    // and picks the one with two songs.
    const Album& rock = albums[1].songCount == 2 ? albums[1] : albums[2];
    EXPECT_EQ(rock.songCount, 2);
    EXPECT_EQ(rock.artist, QStringLiteral("Unknown Artist"));
    // The first song is the first by title: b.mp3 was created earlier, but a.mp3 counts.
    EXPECT_EQ(rock.firstSongId, LocalMusicService::_stableId(musicDir() + QStringLiteral("/Rock/a.mp3")));
    EXPECT_EQ(rock.id,
              LocalMusicService::_stableId(QStringLiteral("album:") + musicDir() + QStringLiteral("/Rock")));
    EXPECT_FALSE(rock.artistId.has_value());
    EXPECT_FALSE(rock.year.has_value());

    EXPECT_EQ(titles(run(service.fetchSongsFromAlbum(rock.id))), (QStringList{"a", "b"}));
    // An unknown album id gives an empty list, not an error.
    EXPECT_TRUE(run(service.fetchSongsFromAlbum(12345)).isEmpty());

    // A fresh instance asked for one album scans first.
    LocalMusicService other;
    EXPECT_EQ(run(other.fetchSongsFromAlbum(rock.id)).size(), 2);
}

TEST(LocalMusicAlbums, songsWithoutAlbumIdAreGroupedByAlbumText) {
    // Songs 1 and 2 have no album id and share the text "<unknown>", so they form one album. Song
    // 3 stands alone under "Blue", and song 4 is grouped by its id 7 although it has no album
    // text.
    const QList<Song> songs = {
        Song{.id = 1,
             .title = QStringLiteral("a"),
             .artist = QStringLiteral("Nina"),
             .album = QStringLiteral("<unknown>"),
             .data = QStringLiteral("/a")},
        Song{.id = 2,
             .title = QStringLiteral("b"),
             .artist = QStringLiteral(""),
             .album = QStringLiteral("<unknown>"),
             .data = QStringLiteral("/b")},
        Song{.id = 3,
             .title = QStringLiteral("c"),
             .artist = QStringLiteral("<unknown>"),
             .album = QStringLiteral("Blue"),
             .data = QStringLiteral("/c")},
        Song{.id = 4,
             .title = QStringLiteral("d"),
             .artist = QStringLiteral("X"),
             .data = QStringLiteral("/d"),
             .albumId = 7},
    };
    const QList<Album> albums = LocalMusicService::_albumsFromSongs(songs);
    ASSERT_EQ(albums.size(), 3);
    EXPECT_EQ(albums[0].name, QStringLiteral("Blue"));
    EXPECT_EQ(albums[0].artist, QStringLiteral("Unknown Artist"));
    EXPECT_EQ(albums[1].name, QStringLiteral("Unknown Album"));
    // The artist comes from song 1; the empty artist of song 2 does not displace it.
    EXPECT_EQ(albums[1].artist, QStringLiteral("Nina"));
    EXPECT_EQ(albums[1].songCount, 2);
    EXPECT_EQ(albums[1].firstSongId, 1);
    // The id is built from the raw album text "<unknown>", not from the name shown for it, so
    // rewording the shown name would leave the id alone.
    EXPECT_EQ(albums[1].id, LocalMusicService::_stableId(QStringLiteral("album:<unknown>")));
    EXPECT_EQ(albums[2].id, 7);
}

// ---- picker actions and pending songs ----

TEST_F(LocalMusicServiceTest, addMusicFolderStoresOnceAndRaisesTheTick) {
    LocalMusicService service;
    LibraryTick& tick = LocalMusicService::libraryTick();
    QSignalSpy spy(&tick, &LibraryTick::changed);
    // The tick is shared by the whole process and other tests raise it too, so checks compare with
    // this starting value.
    const int start = tick.value();

    // The trailing space is part of the folder's name and must be stored with it; trimming it
    // would point to a different folder.
    picker->folder = QStringLiteral("/srv/music ");
    EXPECT_TRUE(run(service.addMusicFolder()));
    EXPECT_EQ(picker->lastTitle, QStringLiteral("Add music folder"));
    EXPECT_EQ(prefs().getStringList(QStringLiteral("desktop_music_folders")), QStringList{"/srv/music "});

    // Already stored: still a success that reloads the library, but the list stays as it was.
    EXPECT_TRUE(run(service.addMusicFolder()));
    EXPECT_EQ(prefs().getStringList(QStringLiteral("desktop_music_folders")), QStringList{"/srv/music "});
    // Both calls succeeded and raised the tick, though only the first changed the list.
    EXPECT_EQ(tick.value(), start + 2);
    EXPECT_EQ(spy.count(), 2);

    // A cancelled dialog and an answer of nothing but white space both count as no choice.
    for (const std::optional<QString>& answer : {std::optional<QString>(), std::optional<QString>(" \t")}) {
        picker->folder = answer;
        EXPECT_FALSE(run(service.addMusicFolder()));
    }
    EXPECT_EQ(tick.value(), start + 2);

    // A folder that cannot be stored would never be scanned: that is not a success.
    static_cast<MemoryPreferencesStore&>(prefs()).failWrites = true;
    picker->folder = QStringLiteral("/srv/other");
    EXPECT_FALSE(run(service.addMusicFolder()));
    EXPECT_EQ(tick.value(), start + 2);
}

TEST_F(LocalMusicServiceTest, openAudioFilesRemembersAndQueuesThePickedPaths) {
    LocalMusicService service;
    LibraryTick& tick = LocalMusicService::libraryTick();
    const int start = tick.value();
    EXPECT_TRUE(prefs().setStringList(QStringLiteral("desktop_music_files"), {"/m/old.mp3", "/m/b.mp3"}));
    // This entry must be gone afterwards: a new pick replaces the pending paths instead of adding
    // to them.
    LocalMusicService::pendingOpenPaths = {"/m/stale.mp3"};

    picker->files = QList<PickedFile>{{QStringLiteral("/m/a.mp3"), "a.mp3"},
                                      {std::nullopt, "content-only.mp3"},
                                      {QStringLiteral("  "), "blank"},
                                      {QStringLiteral("/m/b.mp3"), "b.mp3"},
                                      {QStringLiteral("/m/a.mp3"), "a.mp3"}};
    EXPECT_TRUE(run(service.openAudioFiles()));
    EXPECT_EQ(picker->lastTitle, QStringLiteral("Open audio files"));
    EXPECT_TRUE(picker->lastAllowMultiple);
    EXPECT_EQ(picker->lastExtensions,
              (QStringList{"mp3", "m4a", "aac", "wav", "flac", "ogg", "opus", "wma", "aiff", "aif"}));
    // The stored list gains only what it lacks. "/m/b.mp3" was there already and "/m/a.mp3" was
    // picked twice, so a single entry is added at the end.
    EXPECT_EQ(prefs().getStringList(QStringLiteral("desktop_music_files")),
              (QStringList{"/m/old.mp3", "/m/b.mp3", "/m/a.mp3"}));
    // The pending list keeps the picked order and the repeated path; only the entries without a
    // usable path are dropped.
    EXPECT_EQ(LocalMusicService::pendingOpenPaths, (QStringList{"/m/a.mp3", "/m/b.mp3", "/m/a.mp3"}));
    EXPECT_EQ(tick.value(), start + 1);

    // Cancelled, nothing picked, nothing usable picked, or no dialog at all: false, and nothing changes.
    const std::optional<QList<PickedFile>> failing[] = {
        std::nullopt, QList<PickedFile>{}, QList<PickedFile>{{std::nullopt, "x"}, {QStringLiteral(""), "y"}}};
    for (const auto& answer : failing) {
        picker->files = answer;
        EXPECT_FALSE(run(service.openAudioFiles()));
    }
    picker->throwOnPick = true;
    EXPECT_FALSE(run(service.openAudioFiles()));
    EXPECT_EQ(tick.value(), start + 1);
    EXPECT_EQ(LocalMusicService::pendingOpenPaths.size(), 3);
    EXPECT_EQ(prefs().getStringList(QStringLiteral("desktop_music_files"))->size(), 3);
}

TEST_F(LocalMusicServiceTest, pendingSongsComeOutInTitleOrderOnce) {
    const QString zeta = file(QStringLiteral("home/Music/zeta.mp3"));
    const QString alpha = file(QStringLiteral("home/Music/Alpha.mp3"));
    file(QStringLiteral("home/Music/middle.mp3"));
    // The other spelling would not open on a case-sensitive file system. It still finds its song
    // because paths are compared in their normalized form.
    QString alphaOtherSpelling = alpha.toUpper();
    alphaOtherSpelling.replace(u'/', u'\\');
    LocalMusicService::pendingOpenPaths = {zeta, alphaOtherSpelling, root + QStringLiteral("/missing.mp3"),
                                           root + QStringLiteral("/notes.txt")};
    const QList<Song> songs = scan();
    ASSERT_EQ(songs.size(), 3);

    // The result follows the order of the given songs, not that of the pending paths, which name
    // zeta first. Paths that match no song are left out.
    EXPECT_EQ(paths(LocalMusicService::takePendingOpenSongs(songs)), (QStringList{alpha, zeta}));
    // Taking clears the whole list, including the two paths that matched nothing, so a second call
    // has nothing to give.
    EXPECT_TRUE(LocalMusicService::pendingOpenPaths.isEmpty());
    EXPECT_TRUE(LocalMusicService::takePendingOpenSongs(songs).isEmpty());
}

TEST_F(LocalMusicServiceTest, instancesKeepTheirOwnScans) {
    file(QStringLiteral("home/Music/one.mp3"));
    LocalMusicService first;
    run(first.fetchLocalSongs());
    // The file appears after the first service has scanned. Only the second one sees it, and the
    // first answers for albums from its older result.
    file(QStringLiteral("home/Music/two.mp3"));
    LocalMusicService second;
    run(second.fetchLocalSongs());
    EXPECT_EQ(first.songs().size(), 1);
    EXPECT_EQ(second.songs().size(), 2);
    EXPECT_EQ(run(first.fetchAlbums()).at(0).songCount, 1); // reuses its own last scan
    EXPECT_EQ(run(first.checkLibraryAccess()), LibraryAccessState::granted);
}

// The walk builds ids, titles and keys straight from the entries' bytes when it can; every song must
// still be exactly the song its path alone gives, in case-blind title order, one song per key.
TEST_F(LocalMusicServiceTest, walkedSongsEqualTheirPathsSongsInTitleOrder) {
    const QByteArray music = temp_tree::bytes(musicDir());
    // These names put pressure on the shortcut for plain ASCII: case pairs, letters whose lower
    // case changes the order or the length, and ASCII names below folders that are not ASCII or
    // not even UTF-8.
    const QByteArray names[] = {
        "Zebra.mp3",
        "alpha.MP3",
        "ALPHA.flac",
        "_under.mp3",
        ".mp3",
        "no title..mp3",
        "back\\slash.mp3",
        "Case.mp3",
        "CASE.mp3", // the same key as the one above: one song
        "\xc3\x89"
        "clair.ogg", // Éclair
        "\xc3\xa9"
        "cole.opus", // école
        "\xc3\x89"
        "z.mp3", // Éz: after "éa" once lower-cased, before it as it is
        "\xc3\xa9"
        "a.mp3", // éa
        "\xc4\xb0"
        "stanbul.m4a", // İstanbul: lower-cased, it grows by one unit
        "istanbul.wav",
        "Stra\xc3\x9f"
        "e.mp3", // Straße
        "\xc3\x84"
        "rger.mp3", // Ärger
        "\xc3\xa4"
        "rger.mp3",                     // ärger: the same key as the one above
        "\xe6\x97\xa5\xe6\x9c\xac.aac", // 日本
        "Mixed \xc3\x9c"
        "nder/Inner.mp3", // an ASCII name below a directory that is not
        "Plain/Deep/Er/x.mp3",
        "latin1 \xe9/Y.mp3", // below a directory that is not UTF-8
    };
    for (const QByteArray& name : names)
        ASSERT_TRUE(makeFile(music + '/' + name)) << name.constData();
    // Ties keep the order in which the scan met them: stored files come in their stored order.
    const QStringList ties = {file(QStringLiteral("t/3/tie.mp3")), file(QStringLiteral("t/1/TIE.mp3")),
                              file(QStringLiteral("t/2/Tie.mp3"))};
    EXPECT_TRUE(prefs().setStringList(QStringLiteral("desktop_music_files"), ties));

    const QList<Song> songs = scan();
    // Two names are subtracted because CASE.mp3 and the second "ärger" share a normalized path
    // with another file. ALPHA.flac stays, since its extension makes its key differ from that of
    // alpha.MP3.
    ASSERT_EQ(songs.size(), qsizetype(std::size(names)) - 2 + ties.size());
    QSet<int64_t> ids;
    for (qsizetype i = 0; i < songs.size(); ++i) {
        const Song& song = songs[i];
        // The song built from the path alone serves as the reference, so the walk has to agree
        // with it field by field.
        const Song expected = LocalMusicService::_songFromFile(song.data);
        EXPECT_EQ(song.id, expected.id) << song.data.toStdString();
        EXPECT_EQ(song.title, expected.title);
        EXPECT_EQ(song.artist, expected.artist);
        EXPECT_EQ(song.album, expected.album);
        EXPECT_EQ(song.folder, expected.folder);
        EXPECT_EQ(song.albumId, expected.albumId);
        EXPECT_EQ(song.uri, expected.uri);
        ids.insert(song.id);
        // Equal titles are allowed next to each other, as with "alpha" and "ALPHA", so the check
        // is less-or-equal.
        if (i > 0) {
            EXPECT_LE(songs[i - 1].title.toLower(), song.title.toLower()) << song.title.toStdString();
        }
    }
    EXPECT_EQ(ids.size(), songs.size());
    QStringList tied;
    for (const Song& song : songs) {
        if (song.title.toLower() == u"tie")
            tied.append(song.data);
    }
    // The folders were stored in the order 3, 1, 2, which neither sorting by path nor sorting by
    // letter case would produce. The sort therefore has to be stable.
    EXPECT_EQ(tied, ties);
    // İ lower-cases to two units and sorts after the plain "istanbul".
    const QStringList order = titles(songs);
    // After the first "i" the longer form continues with a combining dot, U+0307, which is greater
    // than the "s" of the plain word.
    EXPECT_LT(order.indexOf(QStringLiteral("istanbul")), order.indexOf(QString::fromUtf8("\xc4\xb0stanbul")));
}
