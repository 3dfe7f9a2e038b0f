// SPDX-License-Identifier: GPL-3.0-or-later
// Moving the profile between the device and the account server: the restore after a sign-in and the
// full upload after a sign-up.
#include "platform/async.h"
#include "platform/platform.h"
#include "platform/preference_keys.h"
#include "services/auth_service.h"
#include "services/cloud_library_sync.h"
#include "services/favorites_service.h"
#include "services/local_music_service.h"
#include "services/playlist_service.h"
#include "services/profile_service.h"
#include "services/vibe_dna_service.h"

#include <cmath>
#include <stdexcept>

namespace {

/// The field's text form, or none when it is absent or null.
std::optional<QString> textField(const OrderedJson& payload, const char* key) {
    const auto it = payload.find(key);
    if (it == payload.end() || it->is_null())
        return std::nullopt;
    return json_util::anyToText(*it);
}

/// The field as a whole number (a fraction is dropped), or none when it is absent or null. Any other
/// type is a malformed answer.
std::optional<int64_t> numberField(const OrderedJson& payload, const char* key) {
    const auto it = payload.find(key);
    if (it == payload.end() || it->is_null())
        return std::nullopt;
    if (it->is_number_integer())
        return it->get<int64_t>();
    if (it->is_number_float()) {
        const double value = it->get<double>();
        if (std::isfinite(value))
            return int64_t(std::trunc(value));
    }
    throw std::runtime_error(std::string("the answer's ") + key + " is not a number");
}

/// Resets the suppression flag however the restore ends.
struct SuppressionScope {
    SuppressionScope() { AuthService::suppressCloudSync = true; }
    ~SuppressionScope() { AuthService::suppressCloudSync = false; }
};

QCoro::Task<QList<Song>> deviceSongs() {
    LocalMusicService scanner;
    co_return co_await scanner.fetchLocalSongs();
}

} // namespace

QCoro::Task<> AuthService::_restoreFromServerPayload(OrderedJson payload) {
    SuppressionScope suppress;
    PreferencesStore& prefs = Platform::instance().preferences();
    // The server keeps these figures: one the store refuses comes back with the next restore.
    (void)prefs.setInt(pref_keys::vibeTotalSeconds, numberField(payload, "vibe_total_seconds").value_or(0));
    (void)prefs.setString(pref_keys::vibePlayCounts,
                          textField(payload, "vibe_play_counts").value_or(QStringLiteral("{}")));
    co_await VibeDnaService::instance().reloadFromPrefs();

    const std::optional<QString> name = textField(payload, "display_name");
    if (name && !name->trimmed().isEmpty())
        co_await ProfileService::instance().setName(name->trimmed(), false);
    if (const std::optional<int64_t> avatar = numberField(payload, "avatar_index")) {
        // Only indices the client once posted are expected; anything else keeps the local avatar
        // rather than storing a picture that does not exist.
        if (*avatar >= 0 && *avatar < ProfileService::kAvatarCount)
            co_await ProfileService::instance().setAvatar(int(*avatar), false);
    }

    co_await _restoreLibrary(textField(payload, "favorites_json").value_or(QStringLiteral("[]")),
                             textField(payload, "playlists_json").value_or(QStringLiteral("[]")));
}

QCoro::Task<> AuthService::_restoreLibrary(QString favoritesJson, QString playlistsJson) {
    const QList<Song> localSongs = co_await deviceSongs();
    const QList<Playlist> playlists =
        CloudLibrarySync::rematchPlaylists(CloudLibrarySync::decodePlaylistsJson(playlistsJson), localSongs);
    co_await PlaylistService::instance().replaceAll(playlists);
    const QList<Song> favorites =
        CloudLibrarySync::rematchFavorites(CloudLibrarySync::decodeFavoritesMeta(favoritesJson), localSongs);
    co_await FavoritesService::instance().replaceAll(favorites);
}

QCoro::Task<> AuthService::uploadFullLocalProfileToCloud() {
    ProfileService& profile = ProfileService::instance();
    const QString name = co_await profile.getName();
    const int avatar = co_await profile.getAvatar();

    PlaylistService& playlists = PlaylistService::instance();
    co_await playlists.loadPlaylists();
    const QString playlistsJson = CloudLibrarySync::encodePlaylistsJson(playlists.playlists());

    QList<Song> localSongs;
    try {
        localSongs = co_await deviceSongs();
    } catch (...) {
        // Without the device's songs the favorites go up as stored.
    }
    const QString favoritesJson = co_await FavoritesService::instance().encodeFavoritesForCloud(localSongs);

    PreferencesStore& prefs = Platform::instance().preferences();
    ProfilePatch patch;
    patch.displayName = name;
    patch.avatarIndex = avatar;
    patch.playlistsJson = playlistsJson;
    patch.favoritesJson = favoritesJson;
    patch.vibeTotalSeconds = prefs.getInt(pref_keys::vibeTotalSeconds).value_or(0);
    patch.vibePlayCounts = prefs.getString(pref_keys::vibePlayCounts).value_or(QStringLiteral("{}"));
    patch.immediate = true;
    co_await syncProfileToCloud(std::move(patch));
}
