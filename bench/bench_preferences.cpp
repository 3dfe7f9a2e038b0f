// SPDX-License-Identifier: GPL-3.0-or-later
// Preferences store: durable writes and cached reads of small and 1 MB values.
#include "platform/preferences_store.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

QString valueOfSize(int64_t bytes) {
    return QString(int(bytes), QLatin1Char('v'));
}

void BM_Write(benchmark::State& state) {
    QTemporaryDir dir;
    SqlitePreferencesStore store(dir.filePath(QStringLiteral("p.sqlite")));
    const QString value = valueOfSize(state.range(0));
    int64_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(store.setString(QStringLiteral("key%1").arg(i++ % 16), value));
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

void BM_Read(benchmark::State& state) {
    QTemporaryDir dir;
    SqlitePreferencesStore store(dir.filePath(QStringLiteral("p.sqlite")));
    store.setString(QStringLiteral("k"), valueOfSize(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(store.getString(QStringLiteral("k")));
}
BENCHMARK(BM_Read)->Arg(16)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);

void BM_Open(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("p.sqlite"));
    {
        SqlitePreferencesStore store(path);
        for (int i = 0; i < 100; ++i)
            store.setString(QStringLiteral("k%1").arg(i), valueOfSize(i == 0 ? (1 << 20) : 64));
    }
    for (auto _ : state) {
        SqlitePreferencesStore store(path);
        benchmark::DoNotOptimize(store.keys().size());
    }
}
BENCHMARK(BM_Open)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
