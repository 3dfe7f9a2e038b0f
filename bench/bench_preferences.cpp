// SPDX-License-Identifier: GPL-3.0-or-later
// Preferences store: durable writes and cached reads of small and 1 MB values.
#include "platform/preferences_store.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// Times a SQLite-backed preferences store under single writes, paired writes, reads and opening.
// Each benchmark sets up its own temporary directory and store file, so no run meets keys left by
// another. Filling the store for the read and open cases happens before the timed loop. The timed
// results go to DoNotOptimize, which keeps the compiler from dropping them.
QString valueOfSize(int64_t bytes) {
    return QString(int(bytes), QLatin1Char('v'));
}

void BM_Write(benchmark::State& state) {
    // Declared before the store, so it is destroyed after it: the store is closed by the time the
    // directory is deleted.
    QTemporaryDir dir;
    SqlitePreferencesStore store(dir.filePath(QStringLiteral("p.sqlite")));
    const QString value = valueOfSize(state.range(0));
    // The counter cycles through key0 to key15 (pass 16 writes key0 again), so from then on the
    // writes replace existing keys.
    int64_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(store.setString(QStringLiteral("key%1").arg(i++ % 16), value));
    // Counts one byte per character of the value; the keys are left out.
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Write)->Arg(16)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);

void BM_WriteInt(benchmark::State& state) {
    QTemporaryDir dir;
    SqlitePreferencesStore store(dir.filePath(QStringLiteral("p.sqlite")));
    int64_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(store.setInt(QStringLiteral("last_played_position"), i++));
}
BENCHMARK(BM_WriteInt)->Unit(benchmark::kMicrosecond);

// A playback position save, which the player makes on its UI thread about once a second while a song
// plays: the song id and the position together in one light write. The second benchmark is the same
// save as two fully synced writes, for comparison.
void BM_PositionSave(benchmark::State& state) {
    QTemporaryDir dir;
    SqlitePreferencesStore store(dir.filePath(QStringLiteral("p.sqlite")));
    int64_t position = 0;
    for (auto _ : state) {
        position += 1000;
        benchmark::DoNotOptimize(
            store.setMany({{QStringLiteral("last_played_song_id"), PrefValue(int64_t(42))},
                           {QStringLiteral("last_played_position"), PrefValue(position)}},
                          PreferencesStore::Durability::light));
    }
}
BENCHMARK(BM_PositionSave)->Unit(benchmark::kMicrosecond);

void BM_PositionSaveAsTwoFullWrites(benchmark::State& state) {
    QTemporaryDir dir;
    SqlitePreferencesStore store(dir.filePath(QStringLiteral("p.sqlite")));
    int64_t position = 0;
    for (auto _ : state) {
        position += 1000;
        // The id stays 42 in every pass, as in BM_PositionSave, so both benchmarks store the same
        // data and differ in how they write it.
        benchmark::DoNotOptimize(store.setInt(QStringLiteral("last_played_song_id"), 42));
        benchmark::DoNotOptimize(store.setInt(QStringLiteral("last_played_position"), position));
    }
}
BENCHMARK(BM_PositionSaveAsTwoFullWrites)->Unit(benchmark::kMicrosecond);

void BM_Read(benchmark::State& state) {
    QTemporaryDir dir;
    SqlitePreferencesStore store(dir.filePath(QStringLiteral("p.sqlite")));
    // Without this value the loop would time the lookup of a missing key, so a failed write skips
    // the benchmark.
    if (!store.setString(QStringLiteral("k"), valueOfSize(state.range(0))))
        state.SkipWithError("the store refused the value to read");
    for (auto _ : state)
        benchmark::DoNotOptimize(store.getString(QStringLiteral("k")));
}
BENCHMARK(BM_Read)->Arg(16)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);

void BM_Open(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("p.sqlite"));
    {
        SqlitePreferencesStore store(path);
        // k0 gets a 1 MB value and k1 to k99 get 64 characters each.
        for (int i = 0; i < 100; ++i)
            if (!store.setString(QStringLiteral("k%1").arg(i), valueOfSize(i == 0 ? (1 << 20) : 64)))
                state.SkipWithError("the store refused a value to open with");
    }
    for (auto _ : state) {
        // Opening, listing the keys and closing again are all inside the measured time.
        SqlitePreferencesStore store(path);
        benchmark::DoNotOptimize(store.keys().size());
    }
}
BENCHMARK(BM_Open)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
