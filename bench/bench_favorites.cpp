// SPDX-License-Identifier: GPL-3.0-or-later
// Favorites store with 1,000 stored favorites: the question every heart on screen asks after each
// change, and one toggle (read, modify, encode and write both keys).
#include "platform/platform.h"
#include "services/cloud_library_sync.h"
#include "services/favorites_service.h"

#include <QCoreApplication>

#include <QCoroTask>

#include <benchmark/benchmark.h>

namespace {

Song song(int i) {
    return Song{.id = 1000 + i,
                .title = QStringLiteral("Track %1 of the Album").arg(i),
                .artist = QStringLiteral("Artist %1").arg(i % 70),
                .duration = 180000 + i,
                .data = QStringLiteral("/home/user/Music/%1.mp3").arg(i)};
}

void storeFavorites(int count) {
    Platform::instance().preferencesImpl = std::make_unique<MemoryPreferencesStore>();
    QList<Song> records;
    QStringList ids;
    for (int i = 0; i < count; ++i) {
        records.append(song(i));
        ids.append(QString::number(1000 + i));
    }
    PreferencesStore& prefs = Platform::instance().preferences();
    // The benchmark store is in memory and never refuses a write.
    (void)prefs.setStringList(QStringLiteral("favorite_song_ids"), ids);
    (void)prefs.setString(QStringLiteral("favorite_song_meta"),
                          CloudLibrarySync::encodeFavoritesMeta(records));
}

void BM_IsFavorite(benchmark::State& state) {
    storeFavorites(int(state.range(0)));
    const Song notFavorite = song(999999); // the worst case: every record is compared
    for (auto _ : state)
        benchmark::DoNotOptimize(QCoro::waitFor(FavoritesService::instance().isFavorite(notFavorite)));
}
BENCHMARK(BM_IsFavorite)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_Toggle(benchmark::State& state) {
    storeFavorites(int(state.range(0)));
    // Its id is 6000, outside the stored 1000 to 1999, so the first toggle meets a song that is
    // not yet a favorite.
    const Song s = song(5000);
    // waitFor runs the coroutine to its end, so the whole toggle is timed and not just its start.
    for (auto _ : state)
        benchmark::DoNotOptimize(QCoro::waitFor(FavoritesService::instance().toggleFavorite(s)));
}
BENCHMARK(BM_Toggle)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
