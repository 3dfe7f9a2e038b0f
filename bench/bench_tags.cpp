// SPDX-License-Identifier: GPL-3.0-or-later
// What tags cost a library scan, on one generated tree of 20,000 tagged MP3 files, in one run:
// `find DIR -type f`, a scan with a warm tag cache (the first of a run, which loads the cache, and a
// repeat), and a cold scan that reads every file (timed until the last tag has arrived).
#include "platform/native_path.h"
#include "platform/platform.h"
#include "services/local_music_service.h"
#include "services/tag_reader.h"
#include "services/tag_service.h"

#include <benchmark/benchmark.h>

#include <QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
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
constexpr int kSongsPerAlbum = 10;

void mkdirs(const QByteArray& dir) {
    for (qsizetype i = 1; i <= dir.size(); ++i) {
        if (i == dir.size() || dir[i] == '/')
            ::mkdir(dir.left(i).constData(), 0755);
    }
}

QByteArray synchsafe(quint32 n) {
    const char bytes[] = {char((n >> 21) & 0x7f), char((n >> 14) & 0x7f), char((n >> 7) & 0x7f),
                          char(n & 0x7f)};
    return QByteArray(bytes, 4);
}

/// An ID3v2.3 tag with Latin-1 title, artist and album frames.
QByteArray id3(const QByteArray& title, const QByteArray& artist, const QByteArray& album) {
    QByteArray body;
    for (const auto& [id, text] : {std::pair{"TIT2", title}, {"TPE1", artist}, {"TALB", album}}) {
        const quint32 n = quint32(text.size() + 1);
        body += id;
        const char header[] = {char(n >> 24), char(n >> 16), char(n >> 8), char(n), 0, 0};
        body += QByteArray(header, 6);
        body += '\0';
        body += text;
    }
    return QByteArray("ID3\x03\x00\x00", 6) + synchsafe(quint32(body.size())) + body;
}

/// HOME/Music with 2,000 album directories 1 to 8 levels deep, 10 tagged MP3 files each (one short
/// encoded tone behind a tag of its own), a cover.jpg-less folder and two other files.
struct Tree {
    QTemporaryDir home;
    QByteArray music;
    int audioFiles = 0;

    Tree() {
        music = home.path().toUtf8() + "/Music";
        const QString tone = home.path() + QStringLiteral("/tone.mp3");
        QProcess::execute(QStringLiteral("gst-launch-1.0"),
                          {QStringLiteral("-q"), QStringLiteral("audiotestsrc"),
                           QStringLiteral("num-buffers=20"), QStringLiteral("!"),
                           QStringLiteral("audioconvert"), QStringLiteral("!"), QStringLiteral("lamemp3enc"),
                           QStringLiteral("!"), QStringLiteral("filesink"),
                           QStringLiteral("location=") + tone});
        QFile toneFile(tone);
        toneFile.open(QIODevice::ReadOnly);
        const QByteArray audio = toneFile.readAll();
        for (int k = 0; k < kAlbums; ++k) {
            QByteArray dir = music;
            const int levels = k % 8;
            uint32_t h = uint32_t(k) * 2654435761u;
            for (int j = 0; j < levels; ++j)
                dir += "/Level " + QByteArray::number(j) + "-" + QByteArray::number((h >> (3 * j)) % 6);
            dir += "/Artist " + QByteArray::number(k % 97) + " - Album " + QByteArray::number(k);
            mkdirs(dir);
            for (int s = 0; s < kSongsPerAlbum; ++s) {
                const QByteArray path =
                    dir + "/" + QByteArray::number(s + 1) + " track " + QByteArray::number(k) + ".mp3";
                const QByteArray bytes =
                    id3("Song " + QByteArray::number(k * kSongsPerAlbum + s),
                        "Artist " + QByteArray::number(k % 97), "Album " + QByteArray::number(k)) +
                    audio;
                const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
                if (fd >= 0) {
                    (void)!::write(fd, bytes.constData(), size_t(bytes.size()));
                    ::close(fd);
                }
                ++audioFiles;
            }
            for (const char* other : {"notes.txt", "folder.ini"}) {
                const int fd = ::open((dir + "/" + other).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
                if (fd >= 0)
                    ::close(fd);
            }
        }
        qunsetenv("USERPROFILE");
        qputenv("HOME", home.path().toUtf8());
        Platform::instance().preferencesImpl = std::make_unique<MemoryPreferencesStore>();
        Platform::instance().pathsImpl =
            std::make_unique<FixedPathProvider>(home.path() + QStringLiteral("/data"));
    }
};

double findOnce(const QByteArray& dir) {
    QElapsedTimer clock;
    clock.start();
    FILE* p = ::popen(("find '" + dir + "' -type f").constData(), "r");
    static char buf[1 << 16];
    while (std::fread(buf, 1, sizeof buf, p) > 0) {
    }
    ::pclose(p);
    return clock.nsecsElapsed() / 1e6;
}

/// Milliseconds until the scan returns, and until the worker has finished every file of it.
std::pair<double, double> scanOnce(qsizetype* songs) {
    QElapsedTimer clock;
    clock.start();
    LocalMusicService service;
    *songs = QCoro::waitFor(service.fetchLocalSongs()).size();
    const double scanned = clock.nsecsElapsed() / 1e6;
    TagService& tags = TagService::instance();
    if (tags.busy()) {
        QEventLoop loop;
        QObject::connect(&tags, &TagService::idle, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return {scanned, clock.nsecsElapsed() / 1e6};
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void BM_TagScans(benchmark::State& state) {
    static Tree tree;
    const QString cacheFile =
        Platform::instance().paths().applicationSupportDirectory() + QStringLiteral("/tag_cache.sqlite");
    for (auto _ : state) {
        findOnce(tree.music); // the same page cache for everyone
        // Cold: no cache file, every file read.
        TagService::instance().resetForTest();
        QFile::remove(cacheFile);
        QDir(TagService::coverDirectory()).removeRecursively();
        const int readsBefore = TagReader::readCount();
        qsizetype songs = 0;
        const auto cold = scanOnce(&songs);
        const int reads = TagReader::readCount() - readsBefore;

        // Warm, first of a run: the cache loads from disk on the worker while the scan walks the
        // folders, as at start-up; then the files are only looked at.
        TagService::instance().resetForTest();
        TagService::instance().preload();
        const auto warmFirst = scanOnce(&songs);

        std::vector<double> finds, warm, warmIdle;
        for (int i = 0; i < 7; ++i) {
            finds.push_back(findOnce(tree.music));
            const auto w = scanOnce(&songs);
            warm.push_back(w.first);
            warmIdle.push_back(w.second);
        }
        state.SetIterationTime(median(warm) / 1000);
        state.counters["songs"] = double(songs);
        state.counters["files_read_cold"] = reads;
        state.counters["find_ms"] = median(finds);
        state.counters["warm_ms"] = median(warm);
        state.counters["warm_ratio"] = median(warm) / median(finds);
        state.counters["warm_checked_ms"] = median(warmIdle);
        state.counters["warm_first_ms"] = warmFirst.first;
        state.counters["warm_first_ratio"] = warmFirst.first / median(finds);
        state.counters["cold_scan_ms"] = cold.first;
        state.counters["cold_last_tag_ms"] = cold.second;
        state.counters["cold_ratio"] = cold.second / median(finds);
        state.counters["cold_ms_per_file"] = reads ? (cold.second - cold.first) / reads : 0;
        if (songs != tree.audioFiles || reads != tree.audioFiles)
            state.SkipWithError("the scan did not find and read every audio file");
    }
}
BENCHMARK(BM_TagScans)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
