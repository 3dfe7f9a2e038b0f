// SPDX-License-Identifier: GPL-3.0-or-later
// Answers of the online lyrics service, and the LRC text they carry.
#include "fuzz_support.h"
#include "services/lyrics_service.h"

TEMBRO_FUZZ_INIT

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    LyricsService::LoadedLanguage result;
    if (const auto lrc = LyricsService::_readOnlineAnswer(fuzz_support::bytes(data, size), result))
        result.lines = LyricsService::parseLrc(*lrc);
    return 0;
}
