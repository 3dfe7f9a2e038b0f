// SPDX-License-Identifier: GPL-3.0-or-later
// The whole-library search at 20,000 and 50,000 songs: what one keystroke costs, and what indexing a
// load adds. Songs carry tag-like titles, artists and albums, some of them accented.
#include "screens/library_search.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <string>

namespace {

// Read with fromUtf8 because two entries hold accented letters. The modulo 16 in library() must
// match the number of entries.
const char* const kWords[] = {"night",  "drive",  "morning", "light", "blue",   "hour",  "summer", "rain",
                              "golden", "étoile", "echo",    "fire",  "dreams", "océan", "city",   "heart"};

struct Library {
    QList<Song> songs;
    QList<LibrarySearch::Group> artists;
    QList<LibrarySearch::Group> albums;
    QList<LibrarySearch::Group> folders;
};

// Builds the songs and groups for one size on the first call and hands the same object back
// afterwards. The unique_ptr keeps its address fixed, so references stay valid while other sizes
// are added to the map.
const Library& library(int count) {
    static std::map<int, std::unique_ptr<Library>> made;
    auto& slot = made[count];
    if (slot)
        return *slot;
    slot = std::make_unique<Library>();
    for (int n = 0; n < count; ++n) {
        // The first word changes with each song and the second with every 16 songs. For n = 35
        // that is kWords[3], kWords[2] and 35 % 7, giving "light morning 0 (take 35)".
        const QString title =
            QStringLiteral("%1 %2 %3 (take %4)")
                .arg(QString::fromUtf8(kWords[n % 16]), QString::fromUtf8(kWords[(n / 16) % 16]))
                .arg(n % 7)
                .arg(n);
        slot->songs.append(Song{.id = n + 1,
                                .title = title,
                                .artist = QStringLiteral("Artíst %1").arg(n % 400),
                                .album = QStringLiteral("Album %1").arg(n / 12),
                                .data = QStringLiteral("/music/%1.flac").arg(n)});
    }
    // Both registered sizes divide evenly by 400: 20,000 songs give 50 per artist, 50,000 give
    // 125.
    for (int a = 0; a < 400; ++a)
        slot->artists.append(
            {QStringLiteral("Artíst %1").arg(a), QString::number(a), count / 400, std::nullopt});
    for (int a = 0; a < count / 12; ++a) {
        Album album;
        album.id = a;
        album.name = QStringLiteral("Album %1").arg(a);
        album.artist = QStringLiteral("Artíst %1").arg(a % 400);
        slot->albums.append({album.name, QString::number(a), 12, album});
    }
    for (int f = 0; f < count / 100; ++f)
        slot->folders.append({QStringLiteral("Folder %1").arg(f), QString::number(f), 100, std::nullopt});
    return *slot;
}

// Holds one index per size for the whole run, so the benchmarks share it, along with whatever its
// last search left behind. keystroke() therefore sets its own starting query.
LibrarySearch& indexed(int count) {
    static std::map<int, std::unique_ptr<LibrarySearch>> made;
    auto& slot = made[count];
    if (!slot) {
        const Library& lib = library(count);
        slot = std::make_unique<LibrarySearch>();
        slot->index(lib.songs, lib.artists, lib.albums, lib.folders);
    }
    return *slot;
}

/// Searches @p before untimed, then times the keystroke to @p query.
void keystroke(benchmark::State& bench, const char* before, const char* query) {
    // The first call for a size builds the library and its index here, before the loop, so that
    // cost stays out of the timing.
    LibrarySearch& search = indexed(int(bench.range(0)));
    const QString from = QString::fromUtf8(before);
    const QString to = QString::fromUtf8(query);
    qsizetype found = 0;
    for (auto _ : bench) {
        bench.PauseTiming();
        // Repeated in every iteration, since the previous one ended on the query being timed.
        // Without it, later iterations would measure the same query typed twice.
        search.find(from);
        bench.ResumeTiming();
        found = search.find(to).songs.size();
    }
    // Counts songs only, not the artists, albums or folders found, and comes from the last
    // iteration.
    bench.counters["found"] = double(found);
}

void BM_FirstLetter(benchmark::State& b) {
    keystroke(b, "", "n");
}
void BM_NextLetterNarrows(benchmark::State& b) {
    keystroke(b, "nigh", "night");
}
void BM_BackspaceWidens(benchmark::State& b) {
    keystroke(b, "night", "nigh");
}
// The titles hold "étoile", so the plain spelling finds them only if the search ignores accents;
// the "found" counter shows whether it did.
void BM_AccentNotTyped(benchmark::State& b) {
    keystroke(b, "", "etoile");
}
// Titles hold this pair in both orders: n = 35 starts "light morning", n = 50 starts "morning
// light".
void BM_TwoWordsAnyOrder(benchmark::State& b) {
    keystroke(b, "light", "light morning");
}
// No generated title, artist, album or folder contains a "z" or a "q", so "found" should be 0.
void BM_NoMatch(benchmark::State& b) {
    keystroke(b, "", "zq");
}

void BM_Index(benchmark::State& bench) {
    const Library& lib = library(int(bench.range(0)));
    for (auto _ : bench) {
        // A new object each time makes every iteration index from nothing; its construction and
        // destruction are timed too.
        LibrarySearch search;
        search.index(lib.songs, lib.artists, lib.albums, lib.folders);
        benchmark::DoNotOptimize(search.songCount());
    }
}

/// The resident memory of the process (kB) once the library and its index are made.
void BM_ResidentWithIndex(benchmark::State& bench) {
    indexed(int(bench.range(0)));
    long rss = 0;
    std::ifstream status("/proc/self/status");
    // The number starts after the six characters of "VmRSS:"; stol skips the blanks before it and
    // stops at the unit. If no such line is read, the counter stays 0.
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0)
            rss = std::stol(line.substr(6));
    // The loop only satisfies the benchmark library: the result is the counter, not the time. The
    // figure covers the whole process, including smaller libraries that earlier benchmarks left in
    // the static maps, so compare only runs with the same filter.
    for (auto _ : bench)
        benchmark::DoNotOptimize(rss);
    bench.counters["rss_kB"] = double(rss);
}

BENCHMARK(BM_Index)->Arg(20000)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_FirstLetter)->Arg(20000)->Arg(50000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NextLetterNarrows)->Arg(20000)->Arg(50000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BackspaceWidens)->Arg(20000)->Arg(50000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AccentNotTyped)->Arg(20000)->Arg(50000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TwoWordsAnyOrder)->Arg(20000)->Arg(50000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NoMatch)->Arg(20000)->Arg(50000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ResidentWithIndex)->Arg(50000)->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
