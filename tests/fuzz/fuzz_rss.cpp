// SPDX-License-Identifier: GPL-3.0-or-later
// Podcast RSS feeds as any server may send them, in any declared charset.
#include "fuzz_support.h"
#include "services/podcast_service.h"

#include <QUrl>

TEMBRO_FUZZ_INIT

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const QString charsets[] = {QString(), QStringLiteral("utf-8"), QStringLiteral("iso-8859-1"),
                                       QStringLiteral("utf-16")};
    const QString charset = charsets[fuzz_support::pick(data, size, 4)];
    PodcastShow show;
    show.id = QStringLiteral("1");
    show.title = QStringLiteral("Show");
    try {
        const QList<Song> episodes =
            PodcastService::parseFeed(fuzz_support::bytes(data, size), charset, show,
                                      QUrl(QStringLiteral("https://feeds.invalid/a/feed.xml")));
        if (episodes.size() > PodcastService::kMaxFeedEpisodes)
            __builtin_trap();
    } catch (const FeedFormatError&) {
        // Not XML: the documented refusal.
    }
    return 0;
}
