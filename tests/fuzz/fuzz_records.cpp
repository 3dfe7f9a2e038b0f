// SPDX-License-Identifier: GPL-3.0-or-later
// Stored Song and Playlist records (the play queue, the last song, playlists): decoding any JSON must
// either give a record or throw FormatException, and a decoded record must survive its own round trip.
#include "fuzz_support.h"
#include "models/json.h"
#include "models/playlist.h"
#include "models/song.h"

TEMBRO_FUZZ_INIT

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const bool playlist = fuzz_support::pick(data, size, 2) == 1;
    const QString text = QString::fromUtf8(fuzz_support::bytes(data, size));
    try {
        const OrderedJson map = json_util::parse(text);
        if (playlist) {
            const Playlist p = Playlist::fromJson(map);
            const Playlist again = Playlist::fromJson(p.toJson());
            if (again.toJson() != p.toJson())
                __builtin_trap();
        } else {
            const Song s = Song::fromMap(map);
            const Song again = Song::fromMap(s.toJson());
            if (again.toJson() != s.toJson())
                __builtin_trap();
        }
    } catch (const FormatException&) {
        // Not a record: the documented refusal.
    }
    return 0;
}
