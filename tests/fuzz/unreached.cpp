// SPDX-License-Identifier: GPL-3.0-or-later
// The parsers never reach the platform layer or the library scan; after the linker drops what no
// parser calls, a few service functions that do (the lyrics cache, network fetches, the scan that
// fills the library) still name them. These stand in so the fuzz targets link without the whole
// player. Reaching one would be a fault of the target.
#include "platform/platform.h"
#include "services/discoverer_tags.h"
#include "services/local_music_service.h"

Platform& Platform::instance() {
    __builtin_trap();
}

PathProvider& Platform::paths() {
    __builtin_trap();
}

HttpClient& Platform::http() {
    __builtin_trap();
}

PreferencesStore& Platform::preferences() {
    __builtin_trap();
}

FilePicker& Platform::filePicker() {
    __builtin_trap();
}

QCoro::Task<QList<Song>> LocalMusicService::_fetchDesktopSongs() {
    __builtin_trap();
}

// The fuzz targets do not start GStreamer, and without it the discoverer finds nothing, as in a
// player that has not initialised it: the tag reader's last resort is not what they exercise.
std::optional<AudioTags> discoverer_tags::read(const QString&, bool, int) {
    return std::nullopt;
}
