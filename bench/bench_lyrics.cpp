// SPDX-License-Identifier: GPL-3.0-or-later
// Synced lyrics: parsing a long LRC text, and what one position update of the highlight costs, in the
// sheet's state alone and with the sheet's list on screen.
#include "platform/platform.h"
#include "services/lyrics_service.h"
#include "widgets/lyrics_sheet_state.h"

#include <QApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtQml/QQmlExtensionPlugin>

#include <benchmark/benchmark.h>

Q_IMPORT_QML_PLUGIN(TembroPlugin)

namespace {

/// 5,000 lines as lyric files have them: a few metadata tags, mostly one tag a line, every tenth line
/// a chorus line with two tags, some blank timed lines, Windows line ends in half of them.
QString longLrc() {
    QString text = QStringLiteral("[ar:Bench]\n[ti:Five thousand lines]\n[offset:0]\n");
    for (int i = 0; i < 5000; ++i) {
        const int ms = i * 2300;
        const auto tag = [](int t) {
            return QStringLiteral("[%1:%2.%3]")
                .arg(t / 60000, 2, 10, QChar(u'0'))
                .arg(t / 1000 % 60, 2, 10, QChar(u'0'))
                .arg(t / 10 % 100, 2, 10, QChar(u'0'));
        };
        QString line = tag(ms);
        if (i % 10 == 0)
            line += tag(ms + 600000);
        line += i % 37 == 0 ? QString() : QStringLiteral(" line %1 of the long song, la la la").arg(i);
        text += line + (i % 2 ? QStringLiteral("\r\n") : QStringLiteral("\n"));
    }
    return text;
}

LyricsBundle longBundle() {
    return LyricsBundle({{LyricsLanguage::original, LyricsService::parseLrc(longLrc())}});
}

void BM_ParseLrc5000Lines(benchmark::State& state) {
    const QString text = longLrc();
    for (auto _ : state) {
        QList<TimedLyricLine> lines = LyricsService::parseLrc(text);
        benchmark::DoNotOptimize(lines);
    }
}

/// The state alone: the binary search, the changed index and the centring request.
void BM_PositionUpdateState(benchmark::State& state) {
    const LyricsBundle bundle = longBundle();
    const QList<TimedLyricLine> lines = bundle.linesFor(LyricsLanguage::original);
    LyricsSheetState sheet;
    sheet._showBundle(bundle);
    sheet.setListAttached(true);
    int centred = 0;
    QObject::connect(&sheet, &LyricsSheetState::centreRequested, [&](int) { ++centred; });
    qsizetype i = 0;
    for (auto _ : state) {
        // Every update starts a new line: the most work one update can cause.
        sheet.setPosition(lines[i].time.count() + 5);
        i = (i + 1) % lines.size();
    }
    benchmark::DoNotOptimize(centred);
}

/// The sheet's content on screen (offscreen platform): the update, the bindings of the lines shown,
/// and the list's layout for the next frame.
void BM_PositionUpdateOnScreen(benchmark::State& state) {
    QTemporaryDir dir;
    Platform::instance().pathsImpl = std::make_unique<FixedPathProvider>(dir.path());
    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    engine.loadData(R"(
import QtQuick
import Tembro
Window {
    width: 480; height: 720; visible: true
    LyricsSheetContent { objectName: "content"; anchors.fill: parent }
}
)");
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().value(0));
    if (!window) {
        state.SkipWithError("the sheet did not load");
        return;
    }
    // Items declared in a Window are children of its content item, not QObject children.
    QQuickItem* content = nullptr;
    for (QQuickItem* child : window->contentItem()->childItems()) {
        if (child->objectName() == QStringLiteral("content"))
            content = child;
    }
    if (!content) {
        state.SkipWithError("no sheet content");
        return;
    }
    auto* sheet = qobject_cast<LyricsSheetState*>(content->property("sheetState").value<QObject*>());
    const LyricsBundle bundle = longBundle();
    const QList<TimedLyricLine> lines = bundle.linesFor(LyricsLanguage::original);
    QCoreApplication::processEvents();
    sheet->_showBundle(bundle);
    QCoreApplication::processEvents();
    qsizetype i = 0;
    for (auto _ : state) {
        sheet->setPosition(lines[i].time.count() + 5);
        QCoreApplication::sendPostedEvents();
        QQuickItem* list = content->findChild<QQuickItem*>(QStringLiteral("lyricsList"));
        if (list)
            list->polish();
        QCoreApplication::processEvents();
        i = (i + 1) % lines.size();
    }
}

BENCHMARK(BM_ParseLrc5000Lines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PositionUpdateState)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PositionUpdateOnScreen)->Unit(benchmark::kMicrosecond);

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
