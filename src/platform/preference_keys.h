// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

/// Every key of the preferences store in one table: its text (stored on users' disks, so never
/// renamed), the type of its value and the class that reads and writes it.
namespace pref_keys {

enum class Type { text, integer, boolean, real, textList };

struct Key {
    const char* name;
    Type type;
    const char* owner;

    QString text() const { return QString::fromLatin1(name); }
    operator QString() const { return text(); }
};

// clang-format off
inline constexpr Key selectedTheme        {"selected_theme",           Type::text,     "ThemeController"};
inline constexpr Key localeCode           {"app_locale_code",          Type::text,     "LocaleService"};
inline constexpr Key playerVolume         {"player_volume",            Type::real,     "KorvaneAudioHandler"};
inline constexpr Key shuffleEnabled       {"player_shuffle_enabled",   Type::boolean,  "KorvaneAudioHandler"};
inline constexpr Key repeatMode           {"player_repeat_mode",       Type::integer,  "KorvaneAudioHandler"};
inline constexpr Key lastSongId           {"last_played_song_id",      Type::integer,  "PlayerService"};
inline constexpr Key lastPosition         {"last_played_position",     Type::integer,  "PlayerService"};
// The last song's whole record, so a file played from outside the library folders (the command
// line, "Open with", the desktop's OpenUri) can be restored too.
inline constexpr Key lastSongRecord       {"last_played_song",         Type::text,     "PlayerService"};
inline constexpr Key beatSyncLighting     {"beatSyncLighting",         Type::boolean,  "PlayerFXService"};
inline constexpr Key customEqualizerGains {"custom_equalizer_gains",   Type::textList, "PlayerFXService"};
inline constexpr Key beatSyncFollowMusic  {"beat_sync_follow_music",   Type::boolean,  "PlayerFXService"};
inline constexpr Key reduceMotion         {"reduce_motion",            Type::boolean,  "PlayerFXService"};
inline constexpr Key recentlyPlayed       {"recently_played",          Type::textList, "HistoryService"};
inline constexpr Key playCounts           {"play_counts",              Type::text,     "HistoryService"};
inline constexpr Key favoriteIds          {"favorite_song_ids",        Type::textList, "FavoritesService"};
inline constexpr Key favoriteMeta         {"favorite_song_meta",       Type::text,     "FavoritesService"};
inline constexpr Key playlists            {"playlists",                Type::text,     "PlaylistService"};
inline constexpr Key playlistsUnreadable  {"playlists_unreadable",     Type::text,     "PlaylistService"};
inline constexpr Key musicFolders         {"desktop_music_folders",    Type::textList, "LocalMusicService"};
inline constexpr Key musicFiles           {"desktop_music_files",      Type::textList, "LocalMusicService"};
inline constexpr Key episodeResume        {"podcast_resume_positions", Type::textList, "episode_resume_store"};
inline constexpr Key vibeTotalSeconds     {"vibe_total_seconds",       Type::integer,  "VibeDnaService"};
inline constexpr Key vibePlayCounts       {"vibe_play_counts",         Type::text,     "VibeDnaService"};
inline constexpr Key profileName          {"profile_name",             Type::text,     "ProfileService"};
inline constexpr Key profileAvatar        {"profile_avatar",           Type::integer,  "ProfileService"};
inline constexpr Key savedUserEmail       {"saved_user_email",         Type::text,     "AuthService"};
inline constexpr Key savedUserId          {"saved_user_id",            Type::integer,  "AuthService"};
inline constexpr Key savedUserToken       {"saved_user_token",         Type::text,     "AuthService"};
// ReplayGain: 0 off, 1 track, 2 album, 3 automatic (album gain while an album plays in order); the
// pre-amp in dB; the limiter against clipping.
inline constexpr Key replayGainMode       {"replaygain_mode",          Type::integer,  "KorvaneAudioHandler"};
inline constexpr Key replayGainPreamp     {"replaygain_preamp_db",     Type::real,     "KorvaneAudioHandler"};
inline constexpr Key replayGainLimiter    {"replaygain_limiter",       Type::boolean,  "KorvaneAudioHandler"};
// Seconds of overlap between consecutive local songs, 0 (off) … 10.
inline constexpr Key crossfadeSeconds     {"crossfade_seconds",        Type::integer,  "KorvaneAudioHandler"};
inline constexpr Key librarySongSort      {"library_song_sort",        Type::integer,  "LibraryScreenState"};
inline constexpr Key playerQueue          {"player_queue",             Type::text,     "PlayerService"};
inline constexpr Key songNotifications    {"desktop_song_notifications", Type::boolean, "DesktopSettings"};
inline constexpr Key keepAwake            {"desktop_keep_awake",       Type::boolean,  "DesktopSettings"};
inline constexpr Key trayIcon             {"desktop_tray_icon",        Type::boolean,  "DesktopSettings"};
inline constexpr Key closeToTray          {"desktop_close_to_tray",    Type::boolean,  "DesktopSettings"};
// "x,y,width,height,maximised" of the main window's normal geometry.
inline constexpr Key windowState          {"desktop_window_state",     Type::text,     "DesktopIntegration"};
// Podcast listening: subscriptions ("My shows"), the episode speed, episodes marked played.
inline constexpr Key podcastSubscriptions {"podcast_subscriptions",    Type::text,     "PodcastSubscriptions"};
inline constexpr Key podcastEpisodeSpeed  {"podcast_playback_speed",   Type::real,     "ListeningControls"};
inline constexpr Key podcastPlayed        {"podcast_played_episodes",  Type::textList, "episode_resume_store"};
inline constexpr Key radioCustomStations  {"radio_custom_stations",    Type::textList, "CustomStations"};
inline constexpr Key recentOnline         {"recent_online_played",     Type::textList, "RecentOnline"};
// Whether local songs without ReplayGain tags are measured (EBU R128) in the background; off by default.
inline constexpr Key replayGainMeasure    {"replaygain_measure_untagged", Type::boolean, "LoudnessService"};
// The most the downloaded episodes may take on disk, in megabytes.
inline constexpr Key episodeDownloadLimit {"episode_download_limit_mb", Type::integer, "EpisodeDownloads"};

inline constexpr Key all[] = {
    selectedTheme, localeCode, playerVolume, shuffleEnabled, repeatMode, lastSongId, lastPosition,
    lastSongRecord, beatSyncLighting, customEqualizerGains, beatSyncFollowMusic, reduceMotion,
    recentlyPlayed, playCounts, favoriteIds, favoriteMeta, playlists, playlistsUnreadable, musicFolders,
    musicFiles, episodeResume, vibeTotalSeconds, vibePlayCounts, profileName, profileAvatar,
    savedUserEmail, savedUserId,
    savedUserToken,
    replayGainMode, replayGainPreamp, replayGainLimiter, crossfadeSeconds,
    librarySongSort, playerQueue,
    songNotifications, keepAwake, trayIcon, closeToTray, windowState,
    podcastSubscriptions, podcastEpisodeSpeed, podcastPlayed, radioCustomStations,
    recentOnline,
    replayGainMeasure,
    episodeDownloadLimit,
};
// clang-format on

} // namespace pref_keys
