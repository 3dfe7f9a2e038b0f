// SPDX-License-Identifier: GPL-3.0-or-later
// The favorites and playlists texts as stored and as restored from the account server.
#include "fuzz_support.h"
#include "services/cloud_library_sync.h"

TEMBRO_FUZZ_INIT

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const bool playlists = fuzz_support::pick(data, size, 2) == 1;
    const QString text = QString::fromUtf8(fuzz_support::bytes(data, size));
    try {
        if (playlists) {
            const QList<Playlist> read = CloudLibrarySync::decodePlaylistsJson(text);
            CloudLibrarySync::decodePlaylistsJson(CloudLibrarySync::encodePlaylistsJson(read));
            CloudLibrarySync::rematchPlaylists(read, {});
        } else {
            const QList<Song> read = CloudLibrarySync::decodeFavoritesMeta(text);
            CloudLibrarySync::decodeFavoritesMeta(CloudLibrarySync::encodeFavoritesMeta(read));
            CloudLibrarySync::rematchFavorites(read, read);
        }
    } catch (const FormatException&) {
        // Not a list of records: the documented refusal.
    }
    return 0;
}
