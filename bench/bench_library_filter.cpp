// SPDX-License-Identifier: GPL-3.0-or-later
// The library's search on a 20,000-song library: what one keystroke costs. The library is a real
// scanned tree of empty audio files (the scanner reads names only), 200 folders of 100 songs.
#include "platform/platform.h"
#include "screens/library_screen_state.h"
#include "services/local_music_service.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <QCoroTask>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace {

const char* const kWords[] = {"night",  "drive", "morning", "light", "blue",   "hour",  "summer", "rain",
                              "golden", "river", "echo",    "fire",  "dreams", "ocean", "city",   "heart"};

/// One library for every benchmark: made and scanned once.
class Library {
public:
    static Library& instance() {
        static Library library;
        return library;
    }
    LibraryScreenState& state() { return *_state; }

private:
    Library() {
        Platform::instance().preferencesImpl = std::make_unique<MemoryPreferencesStore>();
        qputenv("HOME", _home.path().toUtf8());
        qunsetenv("USERPROFILE");
        int n = 0;
        for (int folder = 0; folder < 200; ++folder) {
            const QString dir =
                _home.path() + QStringLiteral("/Music/Artist %1/Album %2").arg(folder % 40).arg(folder);
            QDir().mkpath(dir);
            for (int i = 0; i < 100; ++i, ++n) {
                const QString name =
                    QStringLiteral("%1 %2 %3 (take %4).mp3")
                        .arg(QLatin1String(kWords[n % 16]), QLatin1String(kWords[(n / 16) % 16]))
                        .arg(n % 7)
                        .arg(n);
                const int fd =
                    ::open(QFile::encodeName(dir + u'/' + name).constData(), O_CREAT | O_WRONLY, 0644);
                ::close(fd);
            }
        }
        _state = std::make_unique<LibraryScreenState>();
        QElapsedTimer limit;
        limit.start();
        while ((_state->loading() || _state->loadsRunning() > 0) && limit.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        if (_state->allSongsCount() != 20000) {
            fprintf(stderr, "expected 20000 songs, scanned %d\n", _state->allSongsCount());
            std::abort();
        }
    }

    QTemporaryDir _home;
    std::unique_ptr<LibraryScreenState> _state;
};

/// Runs @p before untimed, then times @p keystroke; reports how many songs the keystroke left.
template <typename Before, typename Keystroke>
void measure(benchmark::State& bench, Before before, Keystroke keystroke) {
    LibraryScreenState& state = Library::instance().state();
    for (auto _ : bench) {
        bench.PauseTiming();
        before(state);
        bench.ResumeTiming();
        keystroke(state);
    }
    bench.counters["shown"] = state.shownSongsModel()->count();
    state.closeFolder();
}

// The widest keystroke: the first letter, over all 20,000 songs.
void BM_FirstLetterOverAllSongs(benchmark::State& bench) {
    measure(
        bench, [](LibraryScreenState& s) { s.setSearchText(QString()); },
        [](LibraryScreenState& s) { s.setSearchText(QStringLiteral("n")); });
}

// A first letter that no artist holds: the titles decide, and almost all hold it.
void BM_FirstLetterInTitles(benchmark::State& bench) {
    measure(
        bench, [](LibraryScreenState& s) { s.setSearchText(QString()); },
        [](LibraryScreenState& s) { s.setSearchText(QStringLiteral("t")); });
}

// Typing on: "nigh" → "night" looks only at the songs "nigh" left.
void BM_NextLetterNarrows(benchmark::State& bench) {
    measure(
        bench, [](LibraryScreenState& s) { s.setSearchText(QStringLiteral("nigh")); },
        [](LibraryScreenState& s) { s.setSearchText(QStringLiteral("night")); });
}

// Backspace: "night" → "nigh" filters all 20,000 again.
void BM_BackspaceWidens(benchmark::State& bench) {
    measure(
        bench, [](LibraryScreenState& s) { s.setSearchText(QStringLiteral("night")); },
        [](LibraryScreenState& s) { s.setSearchText(QStringLiteral("nigh")); });
}

// A query that matches nothing but must read every key (the raw artist included).
void BM_NoMatchOverAllSongs(benchmark::State& bench) {
    measure(
        bench, [](LibraryScreenState& s) { s.setSearchText(QString()); },
        [](LibraryScreenState& s) { s.setSearchText(QStringLiteral("zq")); });
}

// Clearing the field shows every song again.
void BM_ClearShowsAll(benchmark::State& bench) {
    measure(
        bench, [](LibraryScreenState& s) { s.setSearchText(QStringLiteral("night")); },
        [](LibraryScreenState& s) { s.setSearchText(QString()); });
}

// The search above the tabs, over the whole library, as the page runs it: the folded match, the order
// of the song list, the found songs' model and the found folders, albums and artists.
void BM_LibrarySearchFirstLetter(benchmark::State& bench) {
    measure(
        bench, [](LibraryScreenState& s) { s.setLibraryQuery(QString()); },
        [](LibraryScreenState& s) { s.setLibraryQuery(QStringLiteral("n")); });
    bench.counters["found"] = Library::instance().state().foundSongsModel()->count();
}
void BM_LibrarySearchBackspace(benchmark::State& bench) {
    measure(
        bench, [](LibraryScreenState& s) { s.setLibraryQuery(QStringLiteral("night")); },
        [](LibraryScreenState& s) { s.setLibraryQuery(QStringLiteral("nigh")); });
    bench.counters["found"] = Library::instance().state().foundSongsModel()->count();
}
void BM_LibrarySearchTwoWordsSortedByArtist(benchmark::State& bench) {
    Library::instance().state().setSongSort(int(LibraryScreenState::SongSort::artist));
    measure(
        bench, [](LibraryScreenState& s) { s.setLibraryQuery(QStringLiteral("night")); },
        [](LibraryScreenState& s) { s.setLibraryQuery(QStringLiteral("night blue")); });
    bench.counters["found"] = Library::instance().state().foundSongsModel()->count();
    Library::instance().state().setSongSort(0);
}

// What a load adds to its scan: the folder map, the lower-cased keys and the models, for 20,000 songs.
void BM_ScanOnly(benchmark::State& bench) {
    Library::instance();
    for (auto _ : bench) {
        LocalMusicService scanner;
        benchmark::DoNotOptimize(QCoro::waitFor(scanner.fetchLocalSongs()).size());
    }
}
void BM_ScanAndLoad(benchmark::State& bench) {
    LibraryScreenState& state = Library::instance().state();
    for (auto _ : bench)
        QCoro::waitFor(state._loadMusicData());
    bench.counters["songs"] = state.allSongsCount();
}

BENCHMARK(BM_ScanOnly)->Unit(benchmark::kMillisecond)->Iterations(8);
BENCHMARK(BM_ScanAndLoad)->Unit(benchmark::kMillisecond)->Iterations(8);
BENCHMARK(BM_FirstLetterOverAllSongs)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FirstLetterInTitles)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NextLetterNarrows)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BackspaceWidens)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NoMatchOverAllSongs)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ClearShowsAll)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LibrarySearchFirstLetter)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LibrarySearchBackspace)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LibrarySearchTwoWordsSortedByArtist)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("TEMBRO_QUIET_LOG", "1");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
