// SPDX-License-Identifier: GPL-3.0-or-later
// Favorites matching: stored favorites matched against the whole local library, as every read of the
// favorites list does; plus decoding the stored favorites text, which comes first on that path.
#include "services/cloud_library_sync.h"

#include <benchmark/benchmark.h>

#include <random>

namespace {

// Generates a music library and a favorites list derived from it, then times matching the two,
// building the match index alone, and decoding stored favorites. The data comes from index
// arithmetic and a fixed random seed, so repeated runs work on the same input. All of it is
// prepared before the timed loops, including the encoding that the decode benchmark needs.
QList<Song> library(int count) {
    QList<Song> songs;
    songs.reserve(count);
    for (int i = 0; i < count; ++i) {
        const QString title = QStringLiteral("Track %1 of the Album").arg(i);
        const QString artist = QStringLiteral("Artist %1").arg(i % 700);
        // The remainders mix complete and incomplete songs: song 1 has an artist and a duration of
        // 180001, song 3 has a duration but "<unknown>" as artist, and song 6 lacks both.
        songs.append(Song{.id = 1000 + i,
                          .title = title,
                          .artist = i % 3 == 0 ? QStringLiteral("<unknown>") : artist,
                          .duration = i % 2 == 0 ? 0 : 180000 + i,
                          .data = QStringLiteral("/home/user/Music/%1/%2.mp3").arg(i % 90).arg(i),
                          .folder = QString::number(i % 90)});
    }
    return songs;
}

/// Favorites as stored on another device: other ids and paths, titles in other case and spacing,
/// a tenth of them no longer present, and some stations.
QList<Song> favorites(const QList<Song>& local, int count) {
    std::mt19937 rng(7);
    // Both bounds are inclusive, hence the size less one. The local list must not be empty: the
    // range 0 to -1 is not allowed.
    std::uniform_int_distribution<int> pick(0, int(local.size()) - 1);
    QList<Song> out;
    out.reserve(count);
    for (int i = 0; i < count; ++i) {
        // Multiples of 20 become stations and skip the changes below, so 1000 entries hold 50
        // stations, and the "(gone)" suffix falls on entries 10, 30, 50 and so on.
        if (i % 20 == 0) {
            const QString address = QStringLiteral("https://stream.example/%1").arg(i);
            out.append(Song{.id = -1 - i,
                            .title = QStringLiteral("Station %1").arg(i),
                            .artist = QString(),
                            .data = address,
                            .uri = address,
                            .sourceKind = SongSourceKind::radio});
            continue;
        }
        // Songs are drawn with repetition, so one local song can appear several times, each time
        // under another id and path.
        Song s = local[pick(rng)];
        // Library ids run from 1000 to 20999 at the largest size used here, so these ids cannot
        // coincide with them.
        s.id = 5000000 + i;
        s.data = QStringLiteral("/storage/emulated/0/Music/x%1.mp3").arg(i);
        s.title = QStringLiteral("  ") + s.title.toUpper();
        if (i % 10 == 0)
            s.title += QStringLiteral(" (gone)");
        out.append(s);
    }
    return out;
}

void BM_RematchFavorites(benchmark::State& state) {
    const QList<Song> local = library(int(state.range(1)));
    const QList<Song> stored = favorites(local, int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(CloudLibrarySync::rematchFavorites(stored, local));
    // One item is one favorite or one library song: 1000 against 20000 counts as 21000 per pass.
    state.SetItemsProcessed(state.iterations() * (state.range(0) + state.range(1)));
}
BENCHMARK(BM_RematchFavorites)->Args({1000, 20000})->Args({100, 2000})->Unit(benchmark::kMillisecond);

void BM_BuildIndex(benchmark::State& state) {
    const QList<Song> local = library(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(CloudLibrarySync::buildIndex(local));
}
BENCHMARK(BM_BuildIndex)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_DecodeFavorites(benchmark::State& state) {
    const QString text =
        CloudLibrarySync::encodeFavoritesMeta(favorites(library(20000), int(state.range(0))));
    for (auto _ : state)
        benchmark::DoNotOptimize(CloudLibrarySync::decodeFavoritesMeta(text));
    // A QString holds UTF-16, so each unit of its size is two bytes.
    state.SetBytesProcessed(state.iterations() * text.size() * 2);
}
BENCHMARK(BM_DecodeFavorites)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
