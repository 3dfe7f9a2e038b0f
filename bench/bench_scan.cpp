// SPDX-License-Identifier: GPL-3.0-or-later
// The library scan against `find DIR -type f` over the same generated trees (nested albums, and a flat
// 200 × 100), alternated in the same run: the ratio of the two is what to watch, since absolute times
// depend on the machine and its page cache.
#include "platform/platform.h"
#include "services/local_music_service.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kAlbums = 2000;
constexpr int kSongsPerAlbum = 10; // 20,000 audio files
const char* const kOtherFiles[] = {"cover.jpg", "notes.txt", "folder.ini"};

void mkdirs(const QByteArray& dir) {
    for (qsizetype i = 1; i <= dir.size(); ++i) {
        if (i == dir.size() || dir[i] == '/')
            ::mkdir(dir.left(i).constData(), 0755);
    }
}

void touch(const QByteArray& path) {
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0)
        ::close(fd);
}

/// A HOME whose Music folder holds 20,000 audio files among other files, in one of two layouts.
struct Tree {
    QTemporaryDir home;
    QByteArray music;
    int audioFiles = 0;

    /// Nested: 2,000 album directories 1 to 8 levels deep, each with 10 audio files in mixed formats,
    /// an LRC file per song and three other files (20,000 audio files among 46,000).
    static Tree* nested() {
        auto* t = new Tree;
        static const char* const exts[] = {".mp3", ".flac", ".m4a", ".ogg", ".opus", ".wav", ".MP3", ".aac"};
        for (int k = 0; k < kAlbums; ++k) {
            QByteArray dir = t->music;
            const int levels = k % 8; // plus the album directory: 1..8 below the root
            uint32_t h = uint32_t(k) * 2654435761u;
            for (int j = 0; j < levels; ++j)
                dir += "/Level " + QByteArray::number(j) + "-" + QByteArray::number((h >> (3 * j)) % 6);
            dir += "/Artist " + QByteArray::number(k % 97) + " - Album " + QByteArray::number(k);
            mkdirs(dir);
            for (int s = 0; s < kSongsPerAlbum; ++s) {
                const QByteArray base =
                    dir + "/" + QByteArray::number(s + 1) + " Track Title " + QByteArray::number(k);
                touch(base + exts[(k + s) % 8]);
                touch(base + ".lrc");
                ++t->audioFiles;
            }
            for (const char* other : kOtherFiles)
                touch(dir + "/" + other);
        }
        return t;
    }

    /// Flat: 200 folders directly under Music with 100 MP3 files each and nothing else.
    static Tree* flat() {
        auto* t = new Tree;
        for (int k = 0; k < 200; ++k) {
            const QByteArray dir = t->music + "/Folder " + QByteArray::number(k);
            mkdirs(dir);
            for (int s = 0; s < 100; ++s) {
                touch(dir + "/" + QByteArray::number(s + 1) + " Song " + QByteArray::number(k) + ".mp3");
                ++t->audioFiles;
            }
        }
        return t;
    }

private:
    Tree() { music = home.path().toUtf8() + "/Music"; }
};

/// Makes @p t the HOME the scanner walks.
Tree& use(Tree* t) {
    static bool configured = false;
    if (!configured) {
        configured = true;
        qunsetenv("USERPROFILE");
        Platform::instance().preferencesImpl = std::make_unique<MemoryPreferencesStore>();
    }
    qputenv("HOME", t->home.path().toUtf8());
    return *t;
}

Tree& tree() {
    static Tree* t = Tree::nested();
    return use(t);
}

Tree& flatTree() {
    static Tree* t = Tree::flat();
    return use(t);
}

struct ScanResult {
    double ms = 0;
    double maxGapMs = 0; // longest time the event loop went without a turn
    qsizetype songs = 0;
};

ScanResult scanOnce() {
    ScanResult r;
    QElapsedTimer gap;
    qint64 longest = 0;
    QTimer ticker;
    ticker.setInterval(0);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longest = std::max(longest, gap.nsecsElapsed());
        gap.restart();
    });
    ticker.start();
    QElapsedTimer clock;
    clock.start();
    gap.start();
    LocalMusicService service;
    r.songs = QCoro::waitFor(service.fetchLocalSongs()).size();
    r.ms = clock.nsecsElapsed() / 1e6;
    longest = std::max(longest, gap.nsecsElapsed());
    r.maxGapMs = longest / 1e6;
    return r;
}

double findOnce(const QByteArray& dir, long* lines) {
    QElapsedTimer clock;
    clock.start();
    FILE* p = ::popen(("find '" + dir + "' -type f").constData(), "r");
    static char buf[1 << 16];
    long n = 0;
    size_t got;
    while ((got = std::fread(buf, 1, sizeof buf, p)) > 0)
        n += std::count(buf, buf + got, '\n');
    ::pclose(p);
    *lines = n;
    return clock.nsecsElapsed() / 1e6;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void BM_LocalMusicScan(benchmark::State& state) {
    Tree& t = tree();
    ScanResult last;
    for (auto _ : state)
        last = scanOnce();
    state.counters["songs"] = double(last.songs);
    if (last.songs != t.audioFiles)
        state.SkipWithError("the scan did not find every audio file");
}
BENCHMARK(BM_LocalMusicScan)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FindTypeF(benchmark::State& state) {
    Tree& t = tree();
    long lines = 0;
    for (auto _ : state)
        findOnce(t.music, &lines);
    state.counters["files"] = double(lines);
}
BENCHMARK(BM_FindTypeF)->Unit(benchmark::kMillisecond)->UseRealTime();

// Both, alternating, so that they see the same cache and machine load. The reported time is the scan's.
void scanVsFind(benchmark::State& state, Tree& (*pick)()) {
    std::vector<double> scans, finds, gaps;
    long lines = 0;
    findOnce(pick().music, &lines); // warm the cache for both
    qsizetype songs = 0;
    for (auto _ : state) {
        Tree& t = pick();
        const ScanResult r = scanOnce();
        scans.push_back(r.ms);
        gaps.push_back(r.maxGapMs);
        songs = r.songs;
        finds.push_back(findOnce(t.music, &lines));
        state.SetIterationTime(r.ms / 1000);
    }
    state.counters["scan_ms"] = median(scans);
    state.counters["find_ms"] = median(finds);
    state.counters["ratio"] = median(scans) / median(finds);
    state.counters["max_gap_ms"] = *std::max_element(gaps.begin(), gaps.end());
    if (songs != pick().audioFiles)
        state.SkipWithError("the scan did not find every audio file");
}

void BM_ScanVsFind(benchmark::State& state) {
    scanVsFind(state, &tree);
}
BENCHMARK(BM_ScanVsFind)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(15);

// 200 folders × 100 files, the shape of a library sorted by one tool into artist folders.
void BM_ScanVsFindFlat(benchmark::State& state) {
    scanVsFind(state, &flatTree);
}
BENCHMARK(BM_ScanVsFindFlat)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(15);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
