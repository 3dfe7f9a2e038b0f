// SPDX-License-Identifier: GPL-3.0-or-later
// The directory walk of LocalMusicService: finds the audio files under the music folders and sorts what
// it found, giving the event loop a turn every few milliseconds.
#include "services/local_music_paths.h"
#include "services/local_music_service.h"
#include "services/sliced_sort.h"
#include "services/tag_service.h"

#include "platform/native_path.h"
#include "platform/platform.h"
#include "platform/preference_keys.h"

#include <QCoroTimer>
#include <QElapsedTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace local_music;

namespace {

bool isSkippedDirectoryName(QStringView name) {
    return name.startsWith(u'.') || name == u"System Volume Information" || name == u"$Recycle.Bin" ||
           name == u"AppData";
}

bool isSkippedDirectoryName(const char* name) {
    return name[0] == '.' || std::strcmp(name, "System Volume Information") == 0 ||
           std::strcmp(name, "$Recycle.Bin") == 0 || std::strcmp(name, "AppData") == 0;
}

bool isAudioExtension(QStringView lowerExtension) {
    const QStringList& all = LocalMusicService::audioExtensions();
    return std::any_of(all.begin(), all.end(), [&](const QString& e) { return e == lowerExtension; });
}

/// The same test on the raw bytes of a directory entry, before any text is made: a name whose last "."
/// starts one of the ten endings. A name without "." cannot match, since the path's last "." would then
/// lie in a directory name and the ending would hold a "/".
bool hasAudioExtension(const char* name) {
    const char* dot = std::strrchr(name, '.');
    if (!dot)
        return false;
    const size_t len = std::strlen(dot);
    if (len < 4 || len > 5)
        return false;
    char lower[6];
    for (size_t i = 0; i < len; ++i) {
        const char c = dot[i];
        lower[i] = (c >= 'A' && c <= 'Z') ? char(c + 32) : c;
    }
    lower[len] = '\0';
    static const char* const endings[] = {".mp3", ".m4a",  ".aac", ".wav",  ".flac",
                                          ".ogg", ".opus", ".wma", ".aiff", ".aif"};
    for (const char* e : endings) {
        if (std::strcmp(lower, e) == 0)
            return true;
    }
    return false;
}

bool statPath(const QString& path, struct stat& st) {
    const QByteArray native = native_path::encode(path);
    return !native.isEmpty() && ::stat(native.constData(), &st) == 0;
}

bool isExistingFile(const QString& path) {
    struct stat st;
    return statPath(path, st) && S_ISREG(st.st_mode);
}

bool isExistingDirectory(const QString& path) {
    struct stat st;
    return statPath(path, st) && S_ISDIR(st.st_mode);
}

/// Owns one open file descriptor.
class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : _fd(fd) {}
    FileDescriptor(FileDescriptor&& other) noexcept : _fd(std::exchange(other._fd, -1)) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept {
        std::swap(_fd, other._fd);
        return *this;
    }
    ~FileDescriptor() {
        if (_fd >= 0)
            ::close(_fd);
    }
    bool valid() const { return _fd >= 0; }
    int get() const { return _fd; }

private:
    int _fd = -1;
};

/// One open directory of a walk. Entries are read straight from the kernel in batches (getdents64):
/// this way the walk knows which entries were listed since the event loop last ran, and needs no
/// further system call to know that such a file exists.
struct ScanFrame {
    static constexpr size_t kBufferSize = 32 * 1024;

    FileDescriptor fd;
    QString prefix; // the directory's path followed by one "/"
    int depth = 0;
    dev_t dev = 0;
    ino_t ino = 0;
    bool described = false; // folder and albumId below are set
    QString folder;
    int64_t albumId = 0;
    // When the prefix is plain ASCII, the file paths below it are built and hashed straight from the
    // entries' bytes, carrying on from this state of the hashes over the prefix.
    bool asciiPrefix = false;
    PathHash hash;

    std::unique_ptr<char[]> buffer;
    ssize_t filled = 0;
    ssize_t offset = 0;
    uint64_t batchTurn = 0; // the event-loop turn during which the current batch was read

    /// The next entry, or null at the end of the listing or on an error.
    const dirent64* next(uint64_t turn) {
        if (offset >= filled) {
            if (!buffer)
                buffer.reset(new char[kBufferSize]);
            filled = ::getdents64(fd.get(), buffer.get(), kBufferSize);
            offset = 0;
            batchTurn = turn;
            if (filled <= 0)
                return nullptr;
        }
        const auto* entry = reinterpret_cast<const dirent64*>(buffer.get() + offset);
        offset += entry->d_reclen;
        return entry;
    }
};

/// The seen set's hash of a path: over the UTF-16 units of its normalised key.
uint64_t keyHashOf(const QString& normalizedKey) {
    uint64_t k = PathHash().key;
    for (const QChar c : normalizedKey)
        k = (k ^ c.unicode()) * PathHash::kKeyPrime;
    return k;
}

/// The keys (normalised paths) met by one scan. A key is held as the path it was made from and the
/// hash of the key, so that a file costs no key text of its own; two paths are compared by their keys
/// only when their hashes are equal, which in practice means the same file reached twice.
class SeenPaths {
public:
    SeenPaths() { _grow(4096); }

    /// Adds the key of @p path, whose hash is @p hash; false when it was there already.
    bool insert(const QString& path, uint64_t hash) {
        if ((_paths.size() + 1) * 2 > qsizetype(_slots.size()))
            _grow(_slots.size() * 2);
        const size_t mask = _slots.size() - 1;
        for (size_t i = size_t(hash) & mask;; i = (i + 1) & mask) {
            Slot& slot = _slots[i];
            if (slot.index < 0) {
                slot = {hash, _paths.size()};
                _paths.append(path);
                return true;
            }
            if (slot.hash == hash && LocalMusicService::_normalizePath(_paths[slot.index]) ==
                                         LocalMusicService::_normalizePath(path))
                return false;
        }
    }

private:
    struct Slot {
        uint64_t hash = 0;
        qsizetype index = -1; // into _paths; -1 when free
    };

    void _grow(size_t capacity) {
        std::vector<Slot> old(capacity);
        old.swap(_slots);
        const size_t mask = capacity - 1;
        for (const Slot& slot : old) {
            if (slot.index < 0)
                continue;
            size_t i = size_t(slot.hash) & mask;
            while (_slots[i].index >= 0)
                i = (i + 1) & mask;
            _slots[i] = slot;
        }
        _paths.reserve(qsizetype(capacity / 2));
    }

    std::vector<Slot> _slots;
    QList<QString> _paths;
};

/// Opens the root of a walk as its first frame; nothing when it cannot be read.
std::optional<ScanFrame> openRoot(const QString& directory, int depth) {
    FileDescriptor fd(::open(native_path::encode(directory).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat st {};
    if (!fd.valid() || ::fstat(fd.get(), &st) != 0)
        return std::nullopt;
    ScanFrame root;
    root.fd = std::move(fd);
    root.prefix = directory.endsWith(u'/') ? directory : directory + u'/';
    root.depth = depth;
    root.dev = st.st_dev;
    root.ino = st.st_ino;
    root.asciiPrefix = root.hash.addAscii(root.prefix);
    return root;
}

/// What a listed entry is to the walk, links followed.
struct EntryKind {
    bool directory = false;
    bool file = false;
    /// The entry is known to exist still.
    bool known = false;
};

/// The kind of @p entry, just read from @p dir during event-loop turn @p turn; neither directory nor file
/// for "." and "..", a dangling link and anything else.
EntryKind kindOf(const ScanFrame& dir, const dirent64& entry, uint64_t turn) {
    const char* name = entry.d_name;
    if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
        return {};
    // An entry of a batch read since the last turn of the event loop is known to exist; one read
    // before it may have gone in the meantime and is looked at again.
    EntryKind kind{entry.d_type == DT_DIR, entry.d_type == DT_REG, dir.batchTurn == turn};
    if (entry.d_type == DT_LNK || entry.d_type == DT_UNKNOWN) {
        // A link counts as what it points to; a dangling link is neither and is ignored.
        struct stat st {};
        if (::fstatat(dir.fd.get(), name, &st, 0) != 0)
            return {};
        kind = {S_ISDIR(st.st_mode), S_ISREG(st.st_mode), true};
    }
    return kind;
}

/// Opens the directory @p name of the innermost frame of @p stack as a new frame; nothing when it lies
/// too deep, is skipped, cannot be read (or is gone since it was listed), or is already being walked.
std::optional<ScanFrame> openChild(const std::vector<ScanFrame>& stack, const char* name) {
    const ScanFrame& parent = stack.back();
    const int depth = parent.depth + 1;
    if (depth > LocalMusicService::maxDepth || isSkippedDirectoryName(name))
        return std::nullopt;
    FileDescriptor fd(::openat(parent.fd.get(), name, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat st {};
    if (!fd.valid() || ::fstat(fd.get(), &st) != 0)
        return std::nullopt;
    // A link back to a directory being walked would only list the same files again under ever longer
    // paths, until the depth limit; stop at the first repeat instead.
    const bool loop = std::any_of(stack.begin(), stack.end(), [&](const ScanFrame& f) {
        return f.dev == st.st_dev && f.ino == st.st_ino;
    });
    if (loop)
        return std::nullopt;
    ScanFrame child;
    child.fd = std::move(fd);
    const QString childName = native_path::decode(name);
    child.prefix = parent.prefix + childName + u'/';
    child.depth = depth;
    child.dev = st.st_dev;
    child.ino = st.st_ino;
    child.hash = parent.hash;
    child.asciiPrefix = parent.asciiPrefix && child.hash.addAscii(childName) && child.hash.addAscii(u"/");
    return child;
}

/// What a file entry gives a song, with the seen set's hash of its key.
struct FileEntry {
    QString path;
    QString title;
    int64_t id = 0;
    uint64_t keyHash = 0;
};

/// The path, the stable id, the seen set's hash and the title of the file @p name in @p dir. Below a
/// plain ASCII prefix, a plain ASCII name is widened and hashed without making any other text; other
/// names take the general rules.
FileEntry describeFile(const ScanFrame& dir, const char* name) {
    const size_t nameLength = std::strlen(name);
    const bool ascii =
        dir.asciiPrefix && std::all_of(name, name + nameLength, [](char c) { return uchar(c) < 0x80; });
    FileEntry file;
    if (!ascii) {
        const QString fileName = native_path::decode(name);
        file.path = dir.prefix + fileName;
        file.id = LocalMusicService::_stableId(file.path);
        file.keyHash = keyHashOf(LocalMusicService::_normalizePath(file.path));
        file.title = titleOf(fileName);
        return file;
    }
    const qsizetype prefixLength = dir.prefix.size();
    file.path = QString(prefixLength + qsizetype(nameLength), Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(file.path.data());
    std::memcpy(out, dir.prefix.constData(), size_t(prefixLength) * sizeof(char16_t));
    std::copy(name, name + nameLength, out + prefixLength); // plain ASCII: each byte is its unit
    PathHash hash = dir.hash;
    hash.addAscii(QStringView(out + prefixLength, qsizetype(nameLength)));
    file.id = hash.stableId();
    file.keyHash = hash.key;
    const char* dot = std::strrchr(name, '.');
    file.title = QString::fromLatin1(name, dot > name ? qsizetype(dot - name) : qsizetype(nameLength));
    return file;
}

/// Adds the song of the audio file @p name in @p dir unless its key was seen already or it is gone.
void addFileEntry(ScanFrame& dir, const char* name, bool known, SeenPaths& seen, QList<Song>& songs) {
    FileEntry file = describeFile(dir, name);
    if (!seen.insert(file.path, file.keyHash))
        return;
    if (!known) {
        struct stat st {};
        if (::fstatat(dir.fd.get(), name, &st, 0) != 0 || !S_ISREG(st.st_mode))
            return;
    }
    if (!dir.described) {
        dir.folder = LocalMusicService::_extractFolderName(file.path);
        dir.albumId = albumIdOf(file.path);
        dir.described = true;
    }
    songs.append(makeSong(file.id, file.path, std::move(file.title), dir.folder, dir.albumId));
}

} // namespace

struct LocalMusicService::ScanState {
    QList<Song> songs;
    SeenPaths seen;
    QElapsedTimer slice;
    uint64_t turns = 0; // how often the scan has given way to the event loop

    bool full() const { return songs.size() >= maxScannedSongs; }
    /// True once for every slice of work used up; the caller then yields and the slice starts again.
    bool sliceUsedUp() {
        if (slice.elapsed() < LocalMusicService::scanSliceMs)
            return false;
        slice.restart();
        return true;
    }
    /// Lets the event loop run whatever is waiting before the scan goes on.
    QCoro::Task<> giveWay() {
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        ++turns;
    }
    /// Adds the key of @p path to the seen set; false when it was there already.
    bool markSeen(const QString& path) {
        return seen.insert(path, keyHashOf(LocalMusicService::_normalizePath(path)));
    }
};

void LocalMusicService::_addFileIfAudio(const QString& path, ScanState& state) {
    if (!isAudioExtension(_extensionOf(path)))
        return;
    // The key is kept even when the file is missing, exactly like a file met twice.
    if (!state.markSeen(path))
        return;
    if (isExistingFile(path))
        state.songs.append(_songFromFile(path));
}

QCoro::Task<> LocalMusicService::_scanDirectory(QString directory, ScanState& state, int depth) {
    if (depth > maxDepth || isSkippedDirectoryName(baseNameOf(directory)))
        co_return;
    std::optional<ScanFrame> root = openRoot(directory, depth);
    if (!root)
        co_return;

    // The walk keeps its own stack of open directories rather than recursing, so that it can give the
    // event loop a turn anywhere in the tree. Each directory is finished before its parent's next entry
    // is read (depth first), and a directory's name is decoded once for all the paths below it.
    std::vector<ScanFrame> stack;
    stack.reserve(maxDepth + 2); // frames never move, so a reference to the top stays good
    stack.push_back(std::move(*root));

    unsigned entriesSinceCheck = 0;
    // Once the cap is reached every open directory stops at its next entry.
    while (!stack.empty() && !state.full()) {
        if (++entriesSinceCheck == 16) {
            entriesSinceCheck = 0;
            if (state.sliceUsedUp())
                co_await state.giveWay();
        }
        ScanFrame& top = stack.back();
        const dirent64* entry = top.next(state.turns);
        if (!entry) {
            // The end of the listing, or an error while reading it (the directory vanished, an I/O
            // error): either way this directory is done and what was found stays.
            stack.pop_back();
            continue;
        }
        const EntryKind kind = kindOf(top, *entry, state.turns);
        if (kind.directory) {
            if (std::optional<ScanFrame> child = openChild(stack, entry->d_name))
                stack.push_back(std::move(*child));
        } else if (kind.file && hasAudioExtension(entry->d_name)) {
            addFileEntry(top, entry->d_name, kind.known, state.seen, state.songs);
        }
    }
}

QCoro::Task<QList<Song>> LocalMusicService::_fetchDesktopSongs() {
    PreferencesStore& prefs = Platform::instance().preferences();
    const QStringList storedFolders = prefs.getStringList(pref_keys::musicFolders).value_or(QStringList());
    const QStringList storedFiles = prefs.getStringList(pref_keys::musicFiles).value_or(QStringList());

    QStringList roots;
    for (const QString& folder : _defaultMusicFolders() + storedFolders) {
        if (!roots.contains(folder))
            roots.append(folder);
    }

    ScanState state;
    // Libraries change little between scans: room for about as many songs as last time saves growing
    // the list (and copying it) a dozen times.
    static std::atomic<qsizetype> lastCount{0};
    state.songs.reserve(std::min<qsizetype>(maxScannedSongs, lastCount + lastCount / 8 + 64));
    state.slice.start();
    for (const QString& root : roots) {
        if (isExistingDirectory(root))
            co_await _scanDirectory(root, state, 0);
    }

    const QStringList pending = pendingOpenPaths; // the shared list may be replaced while we wait
    for (const QString& path : storedFiles + pending) {
        if (state.sliceUsedUp())
            co_await state.giveWay();
        _addFileIfAudio(resolveOpenedPath(path), state);
    }

    // Known tags go on the songs before they are sorted; files not known yet are read in the background.
    lastCount = state.songs.size();
    TagService::instance().applyToScan(state.songs);
    co_return co_await _sortByTitle(std::move(state.songs), state);
}

QCoro::Task<QList<Song>> LocalMusicService::_sortByTitle(QList<Song> songs, ScanState& state) {
    // Sorting 20,000 songs in one go holds the event loop for tens of milliseconds on a slow machine, so
    // the keys are made, runs sorted and runs merged in pieces, with a turn for the loop in between. The
    // sort is stable: songs with equal titles keep the order the scan found them in.
    // The keys are the lower-cased titles, made once (not once per comparison) into one block of text;
    // plain ASCII titles are lower-cased on the way in, any other goes through QString::toLower.
    using Key = std::pair<QStringView, size_t>;
    // The order of QString's operator< (UTF-16 units compared as numbers), written out: titles are short,
    // and a call into the library per comparison costs more than the comparison.
    const auto byTitle = [](const Key& a, const Key& b) {
        const char16_t* x = a.first.utf16();
        const char16_t* y = b.first.utf16();
        const qsizetype common = std::min(a.first.size(), b.first.size());
        for (qsizetype i = 0; i < common; ++i) {
            if (x[i] != y[i])
                return x[i] < y[i];
        }
        return a.first.size() < b.first.size();
    };
    const auto pause = [&state]() -> QCoro::Task<> {
        if (state.sliceUsedUp())
            co_await state.giveWay();
    };
    qsizetype textLength = 0;
    for (const Song& song : std::as_const(songs))
        textLength += song.title.size();
    std::vector<char16_t> text;
    text.reserve(size_t(textLength));
    std::vector<std::pair<size_t, size_t>> spans; // start and length of each key in text
    spans.reserve(size_t(songs.size()));
    for (qsizetype i = 0; i < songs.size(); ++i) {
        const QString& title = std::as_const(songs)[i].title;
        const size_t start = text.size();
        const char16_t* units = reinterpret_cast<const char16_t*>(title.constData());
        if (std::all_of(units, units + title.size(), [](char16_t c) { return c < 0x80; })) {
            for (qsizetype k = 0; k < title.size(); ++k)
                text.push_back((units[k] >= u'A' && units[k] <= u'Z') ? char16_t(units[k] + 32) : units[k]);
        } else {
            const QString lower = title.toLower(); // may differ in length from the title
            const char16_t* l = reinterpret_cast<const char16_t*>(lower.constData());
            text.insert(text.end(), l, l + lower.size());
        }
        spans.emplace_back(start, text.size() - start);
        if ((i & 255) == 255)
            co_await pause();
    }
    std::vector<Key> keys;
    keys.reserve(size_t(songs.size()));
    for (size_t i = 0; i < spans.size(); ++i)
        keys.emplace_back(QStringView(text.data() + spans[i].first, qsizetype(spans[i].second)), i);
    co_await sliced_sort::stableSort(keys.begin(), keys.end(), byTitle, pause);

    std::vector<size_t> from(keys.size()); // the place of the song that goes to each position
    for (size_t i = 0; i < keys.size(); ++i)
        from[i] = keys[i].second;
    sliced_sort::permuteInPlace(songs.data(), std::move(from));
    co_return songs;
}
