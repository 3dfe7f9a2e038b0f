// SPDX-License-Identifier: GPL-3.0-or-later
// LRC texts: sidecar files next to audio files, cached copies and the lyrics service's synced text.
#include "fuzz_support.h"
#include "services/lyrics_service.h"

TEMBRO_FUZZ_INIT

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(fuzz_support::bytes(data, size));
    const QList<TimedLyricLine> lines = LyricsService::parseLrc(text);
    // Earliest first and bounded in number: anything else is a parser fault worth stopping for.
    if (lines.size() > LyricsService::kMaxLines)
        __builtin_trap();
    for (qsizetype i = 1; i < lines.size(); ++i)
        if (lines[i].time < lines[i - 1].time)
            __builtin_trap();
    return 0;
}
