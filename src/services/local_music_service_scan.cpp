// SPDX-License-Identifier: GPL-3.0-or-later
// The directory walk of LocalMusicService: finds the audio files under the music folders and sorts what
// it found, giving the event loop a turn every few milliseconds.
#include "services/local_music_paths.h"
#include "services/local_music_service.h"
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
    // entries' bytes, carrying on from these states of the two hashes over the prefix.
    bool asciiPrefix = false;
    uint32_t idHash = 0;
    uint64_t keyHash = 0;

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

constexpr uint32_t kIdOffset = 2166136261u; // the FNV-1a of the stable id
constexpr uint32_t kIdPrime = 16777619u;
constexpr uint64_t kKeyOffset = 14695981039346656037ull; // 64-bit FNV-1a for the seen set
constexpr uint64_t kKeyPrime = 1099511628211ull;

char16_t asciiLower(char16_t c) {
    return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
}

/// The seen set's hash of a path: over the UTF-16 units of its normalised key.
uint64_t keyHashOf(const QString& normalizedKey) {
    uint64_t k = kKeyOffset;
    for (const QChar c : normalizedKey)
        k = (k ^ c.unicode()) * kKeyPrime;
    return k;
}

/// Carries both hashes of @p state over @p text when it is plain ASCII; false (and the states are
/// then of no use) when it is not.
bool hashAscii(QStringView text, uint32_t& idHash, uint64_t& keyHash) {
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        if (c >= 0x80)
            return false;
        const char16_t lower = asciiLower(c);
        idHash = (idHash ^ lower) * kIdPrime;
        keyHash = (keyHash ^ (lower == u'/' ? u'\\' : lower)) * kKeyPrime;
    }
    return true;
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
    if (depth > maxDepth)
        co_return;
    if (isSkippedDirectoryName(baseNameOf(directory)))
        co_return;
    FileDescriptor rootFd(
        ::open(native_path::encode(directory).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!rootFd.valid())
        co_return;

    // The walk keeps its own stack of open directories rather than recursing, so that it can give the
    // event loop a turn anywhere in the tree. Each directory is finished before its parent's next entry
    // is read (depth first), and a directory's name is decoded once for all the paths below it.
    std::vector<ScanFrame> stack;
    stack.reserve(maxDepth + 2);
    {
        struct stat st {};
        if (::fstat(rootFd.get(), &st) != 0)
            co_return;
        ScanFrame root;
        root.fd = std::move(rootFd);
        root.prefix = directory.endsWith(u'/') ? directory : directory + u'/';
        root.depth = depth;
        root.dev = st.st_dev;
        root.ino = st.st_ino;
        root.idHash = kIdOffset;
        root.keyHash = kKeyOffset;
        root.asciiPrefix = hashAscii(root.prefix, root.idHash, root.keyHash);
        stack.push_back(std::move(root));
    }

    unsigned entriesSinceCheck = 0;
    while (!stack.empty()) {
        // Once the cap is reached every open directory stops at its next entry.
        if (state.full())
            break;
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
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
            continue;
        const int dirFd = top.fd.get();

        bool isDir = entry->d_type == DT_DIR;
        bool isFile = entry->d_type == DT_REG;
        // An entry of a batch read since the last turn of the event loop is known to exist; one read
        // before it may have gone in the meantime and is looked at again.
        bool known = top.batchTurn == state.turns;
        if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
            // A link counts as what it points to; a dangling link is neither and is ignored.
            struct stat st {};
            if (::fstatat(dirFd, name, &st, 0) != 0)
                continue;
            isDir = S_ISDIR(st.st_mode);
            isFile = S_ISREG(st.st_mode);
            known = true;
        }

        if (isDir) {
            const int childDepth = top.depth + 1;
            if (childDepth > maxDepth || isSkippedDirectoryName(name))
                continue;
            FileDescriptor fd(::openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            if (!fd.valid())
                continue; // unreadable, or gone since it was listed
            struct stat st {};
            if (::fstat(fd.get(), &st) != 0)
                continue;
            // A link back to a directory being walked would only list the same files again under ever
            // longer paths, until the depth limit; stop at the first repeat instead.
            const bool loop = std::any_of(stack.begin(), stack.end(), [&](const ScanFrame& f) {
                return f.dev == st.st_dev && f.ino == st.st_ino;
            });
            if (loop)
                continue;
            ScanFrame child;
            child.fd = std::move(fd);
            const QString childName = native_path::decode(name);
            child.prefix = top.prefix + childName + u'/';
            child.depth = childDepth;
            child.dev = st.st_dev;
            child.ino = st.st_ino;
            child.idHash = top.idHash;
            child.keyHash = top.keyHash;
            child.asciiPrefix = top.asciiPrefix && hashAscii(childName, child.idHash, child.keyHash) &&
                                hashAscii(u"/", child.idHash, child.keyHash);
            stack.push_back(std::move(child)); // capacity was reserved: no frame moves
            continue;
        }
        if (!isFile || !hasAudioExtension(name))
            continue;

        // The path, the stable id and the seen set's hash in one pass over the name; names that are
        // not plain ASCII take the general rules.
        const size_t nameLength = std::strlen(name);
        const bool asciiName =
            top.asciiPrefix && std::all_of(name, name + nameLength, [](char c) { return uchar(c) < 0x80; });
        QString path;
        QString title;
        int64_t id = 0;
        uint64_t keyHash = 0;
        if (asciiName) {
            const qsizetype prefixLength = top.prefix.size();
            path = QString(prefixLength + qsizetype(nameLength), Qt::Uninitialized);
            char16_t* out = reinterpret_cast<char16_t*>(path.data());
            std::memcpy(out, top.prefix.constData(), size_t(prefixLength) * sizeof(char16_t));
            uint32_t h = top.idHash;
            keyHash = top.keyHash;
            for (size_t i = 0; i < nameLength; ++i) {
                const char16_t c = uchar(name[i]);
                out[prefixLength + qsizetype(i)] = c;
                const char16_t lower = asciiLower(c); // a name holds no "/"
                h = (h ^ lower) * kIdPrime;
                keyHash = (keyHash ^ lower) * kKeyPrime;
            }
            h &= 0x7FFFFFFFu; // as _stableId does
            id = h == 0 ? 1 : int64_t(h);
            const char* dot = std::strrchr(name, '.');
            title = QString::fromLatin1(name, dot > name ? qsizetype(dot - name) : qsizetype(nameLength));
        } else {
            const QString fileName = native_path::decode(name);
            path = top.prefix + fileName;
            id = _stableId(path);
            keyHash = keyHashOf(_normalizePath(path));
            title = titleOf(fileName);
        }
        if (!state.seen.insert(path, keyHash))
            continue;
        if (!known) {
            struct stat st {};
            if (::fstatat(dirFd, name, &st, 0) != 0 || !S_ISREG(st.st_mode))
                continue;
        }
        if (!top.described) {
            top.folder = _extractFolderName(path);
            top.albumId = albumIdOf(path);
            top.described = true;
        }
        state.songs.append(makeSong(id, path, std::move(title), top.folder, top.albumId));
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
    // merge sort is stable: songs with equal titles keep the order the scan found them in.
    // The keys are the lower-cased titles, made once (not once per comparison) into one block of text;
    // plain ASCII titles are lower-cased on the way in, any other goes through QString::toLower.
    using Key = std::pair<QStringView, qsizetype>;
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
                text.push_back(asciiLower(units[k]));
        } else {
            const QString lower = title.toLower(); // may differ in length from the title
            const char16_t* l = reinterpret_cast<const char16_t*>(lower.constData());
            text.insert(text.end(), l, l + lower.size());
        }
        spans.emplace_back(start, text.size() - start);
        if ((i & 255) == 255 && state.sliceUsedUp())
            co_await state.giveWay();
    }
    std::vector<Key> keys;
    keys.reserve(size_t(songs.size()));
    for (qsizetype i = 0; i < songs.size(); ++i) {
        const auto [start, length] = spans[size_t(i)];
        keys.emplace_back(QStringView(text.data() + start, qsizetype(length)), i);
    }
    constexpr size_t kRun = 2048;
    const size_t n = keys.size();
    for (size_t i = 0; i < n; i += kRun) {
        std::stable_sort(keys.begin() + i, keys.begin() + std::min(i + kRun, n), byTitle);
        if (state.sliceUsedUp())
            co_await state.giveWay();
    }
    for (size_t width = kRun; width < n; width *= 2) {
        for (size_t i = 0; i + width < n; i += 2 * width) {
            std::inplace_merge(keys.begin() + i, keys.begin() + i + width,
                               keys.begin() + std::min(i + 2 * width, n), byTitle);
            if (state.sliceUsedUp())
                co_await state.giveWay();
        }
    }
    // The songs are put in order where they are, one cycle of the permutation after another, rather
    // than moved into a second list as large as the first.
    std::vector<qsizetype> from(n); // the place of the song that goes to each position
    for (size_t i = 0; i < n; ++i)
        from[i] = keys[i].second;
    Song* at = songs.data();
    for (size_t start = 0; start < n; ++start) {
        if (from[start] == qsizetype(start))
            continue;
        Song held = std::move(at[start]);
        size_t i = start;
        while (from[i] != qsizetype(start)) {
            const size_t next = size_t(from[i]);
            at[i] = std::move(at[next]);
            from[i] = qsizetype(i);
            i = next;
        }
        at[i] = std::move(held);
        from[i] = qsizetype(i);
    }
    co_return songs;
}
