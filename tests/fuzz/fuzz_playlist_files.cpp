// SPDX-License-Identifier: GPL-3.0-or-later
// Imported playlist files: M3U, M3U8, PLS and XSPF, with relative entries anchored in a folder.
#include "fuzz_support.h"
#include "services/playlist_files.h"

TEMBRO_FUZZ_INIT

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const QString names[] = {
        QStringLiteral("/music/lists/mix.m3u"), QStringLiteral("/music/lists/mix.m3u8"),
        QStringLiteral("/music/lists/mix.pls"), QStringLiteral("/music/lists/mix.xspf")};
    const QString& name = names[fuzz_support::pick(data, size, 4)];
    Song known;
    known.id = 7;
    known.title = QStringLiteral("Known");
    known.data = QStringLiteral("/music/known.mp3");
    const PlaylistImport got = PlaylistFiles::parse(fuzz_support::bytes(data, size), name, {known});
    if (got.songs.size() > PlaylistFiles::kMaxEntries || got.skipped < 0)
        __builtin_trap();
    return 0;
}
