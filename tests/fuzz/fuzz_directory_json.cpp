// SPDX-License-Identifier: GPL-3.0-or-later
// The podcast directory's answers: show searches and episode lookups.
#include "fuzz_support.h"
#include "services/podcast_service.h"

TEMBRO_FUZZ_INIT

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const bool lookup = fuzz_support::pick(data, size, 2) == 1;
    const QString body = QString::fromUtf8(fuzz_support::bytes(data, size));
    try {
        if (lookup)
            PodcastService::parseLookup(body);
        else
            PodcastService::parseSearch(body);
    } catch (const FormatException&) {
        // A malformed answer: the documented refusal.
    }
    return 0;
}
