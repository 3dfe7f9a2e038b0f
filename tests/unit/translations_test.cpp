// SPDX-License-Identifier: GPL-3.0-or-later
#include "services/app_language.h"
#include "services/localization.h"

#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

namespace {

// Every key the screens look up, with the named arguments each one is given.
const std::vector<std::pair<const char*, QSet<QString>>> kCatalogue = {
    // shell
    {"splash_tagline", {}},
    {"nav_library", {}},
    {"nav_studio_fx", {}},
    {"nav_profile", {}},
    {"tab_my_music", {}},
    {"tab_radio", {}},
    {"tab_podcasts", {}},
    {"tab_playlists", {}},
    {"tab_recent", {}},
    {"tab_favorites", {}},
    // library and albums
    {"tab_songs_folders", {}},
    {"tab_albums", {}},
    {"add_music_folder", {}},
    {"open_audio_files", {}},
    {"rescan_library", {}},
    {"reading_tags", {"done", "total"}},
    {"reading_tags_short", {}},
    {"no_local_music", {}},
    {"desktop_music_hint", {}},
    {"songs_count", {"count"}},
    {"back_to_folders", {}},
    {"search_songs_hint", {}},
    {"no_songs_found", {}},
    {"unknown_folder", {}},
    {"no_albums_found", {}},
    {"albums_appear_here", {}},
    {"play_album", {}},
    {"tooltip_favorite", {}},
    {"tooltip_remove", {}},
    {"tooltip_clear_search", {}},
    {"playback_position", {}},
    // player and mini player
    {"now_playing", {}},
    {"tooltip_cast_to_tv", {}},
    {"tooltip_equalizer_volume", {}},
    {"tooltip_holographic_card", {}},
    {"no_song_playing", {}},
    {"live_radio", {}},
    {"live_lyrics", {}},
    {"streaming_live", {}},
    {"tooltip_shuffle", {}},
    {"shuffle_locked_by_repeat", {}},
    {"tooltip_repeat", {}},
    {"repeat_locked_by_shuffle", {}},
    {"tooltip_previous", {}},
    {"tooltip_next", {}},
    {"tooltip_play", {}},
    {"tooltip_pause", {}},
    // favorites, history, playlists
    {"fav_folder_songs", {}},
    {"fav_folder_radio", {}},
    {"fav_folder_podcasts", {}},
    {"no_favorite_songs", {}},
    {"no_favorite_radio", {}},
    {"no_favorite_podcasts", {}},
    {"error_could_not_play", {"title"}},
    {"stream_reconnecting", {"title"}},
    {"no_recently_played", {}},
    {"no_playlists_yet", {}},
    {"delete_playlist_tooltip", {}},
    {"delete_playlist_title", {}},
    {"delete_playlist_body", {"name"}},
    {"action_cancel", {}},
    {"action_delete", {}},
    {"new_playlist", {}},
    {"playlist_name_hint", {}},
    {"action_create", {}},
    {"add_to_playlist", {}},
    {"no_playlists_short", {}},
    {"create_first_playlist", {}},
    {"create_new_playlist", {}},
    {"added_to_playlist", {"name"}},
    {"play_playlist", {}},
    {"no_songs_in_playlist", {}},
    {"add_music_to_start", {}},
    {"import_playlist", {}},
    {"export_playlist", {}},
    {"playlist_imported", {"name", "count"}},
    {"playlist_import_skipped", {"name", "songs", "skipped", "reasons"}},
    {"playlist_import_failed", {"name"}},
    {"playlist_exported", {"path"}},
    {"playlist_export_failed", {"name"}},
    {"action_back", {}},
    // radio and podcasts
    {"search_radio_hint", {}},
    {"radio_popular", {}},
    {"radio_tag_pop", {}},
    {"radio_tag_rock", {}},
    {"radio_tag_jazz", {}},
    {"radio_tag_classical", {}},
    {"radio_tag_electronic", {}},
    {"radio_tag_news", {}},
    {"radio_tag_bollywood", {}},
    {"radio_tag_hiphop", {}},
    {"no_stations_found", {}},
    {"action_retry", {}},
    {"error_load_radio", {}},
    {"error_load_tag_stations", {"tag"}},
    {"error_search_failed", {}},
    {"action_search", {}},
    {"search_podcasts_hint", {}},
    {"error_load_podcasts", {}},
    {"error_no_playable_episodes", {}},
    {"error_load_episodes", {}},
    {"episode_fallback", {}},
    // lyrics
    {"live_synced_lyrics", {}},
    {"lyrics_lang_original", {}},
    {"lyrics_lang_english", {}},
    {"lyrics_lang_romanized", {}},
    {"lyrics_language", {}},
    {"no_synced_lyrics", {}},
    {"lyrics_loading", {}},
    {"lyrics_instrumental", {}},
    {"lyrics_plain_only", {}},
    {"lyrics_load_failed", {}},
    {"lyrics_line_hint", {}},
    // effects and studio
    {"audio_fx_title", {}},
    {"volume_boost", {}},
    {"volume_50", {}},
    {"volume_100_normal", {}},
    {"volume_200_boosted", {}},
    {"eq_presets", {}},
    {"custom_eq", {}},
    {"eq_balanced", {}},
    {"eq_bass_boost", {}},
    {"eq_rock", {}},
    {"eq_pop", {}},
    {"eq_vocal", {}},
    {"eq_custom", {}},
    {"custom_equalizer", {}},
    {"custom_eq_subtitle", {}},
    {"action_reset", {}},
    {"action_done", {}},
    {"studio_fx_hub", {}},
    {"orbit_8d_title", {}},
    {"orbit_8d_active", {}},
    {"orbit_8d_inactive", {}},
    {"audio_speed_pitch", {}},
    {"preset_normal", {}},
    {"preset_slowed", {}},
    {"preset_nightcore", {}},
    {"beat_sync_lighting", {}},
    {"beat_sync_desc", {}},
    {"follow_music_title", {}},
    {"follow_music_desc", {}},
    {"reduce_motion_title", {}},
    {"reduce_motion_desc", {}},
    {"reduce_motion_desktop", {}},
    {"eq_band_gain", {"band"}},
    // Vibe DNA and share cards
    {"vibe_dna_title", {}},
    {"share_vibe_dna", {}},
    {"vibe_level", {"level", "title"}},
    {"vibe_tier_1", {}},
    {"vibe_tier_2", {}},
    {"vibe_tier_3", {}},
    {"vibe_tier_4", {}},
    {"vibe_tier_5", {}},
    {"vibe_tier_6", {}},
    {"total_listening_mins", {"mins"}},
    {"max_level", {}},
    {"percent_to_level", {"percent", "level"}},
    {"top_3_played", {}},
    {"plays_count", {"count"}},
    {"vibe_empty_hint", {}},
    {"go_to_play_store", {}},
    {"share_card_image", {}},
    {"holographic_label", {}},
    {"download_now", {}},
    {"share_copied_picture_saved", {"path"}},
    {"share_text_copied", {}},
    {"share_failed", {}},
    // account
    {"auth_enter_email_password", {}},
    {"auth_invalid_credentials", {}},
    {"auth_server_error", {"code"}},
    {"auth_failed", {}},
    {"auth_network_error", {}},
    {"auth_restore_body", {}},
    {"auth_signup_body", {}},
    {"hint_email", {}},
    {"hint_password", {}},
    {"dont_have_account", {}},
    {"already_have_account", {}},
    {"sign_in", {}},
    {"sign_up_free", {}},
    {"sign_in_or_sign_up", {}},
    // settings and about
    {"settings_title", {}},
    {"section_profile", {}},
    {"tap_avatar_to_change", {}},
    {"save_profile", {}},
    {"section_appearance", {}},
    {"theme_label", {}},
    {"language", {}},
    {"language_subtitle", {}},
    {"section_library_data", {}},
    {"clear_favorites", {}},
    {"clear_recently_played", {}},
    {"reset_profile", {}},
    {"logout", {}},
    {"privacy_policy", {}},
    {"exit_app_button", {}},
    {"profile_saved", {}},
    {"favorites_cleared", {}},
    {"listening_history_cleared", {}},
    {"reset_success", {}},
    {"logout_success", {}},
    {"reset_everything_title", {}},
    {"reset_everything_body", {}},
    {"yes_reset", {}},
    {"logout_title", {}},
    {"logout_body", {}},
    {"yes_logout", {}},
    {"exit_app_title", {}},
    {"exit_app_body", {}},
    {"action_exit", {}},
    {"choose_theme_world", {}},
    {"error_open_privacy", {}},
    {"error_open_link", {"error"}},
    {"about_title", {}},
    {"action_close", {}},
    {"about_version", {"version", "build"}},
    {"about_description", {}},
    {"about_more_title", {}},
    {"about_more_body", {}},
    {"about_visit_play", {}},
    {"error_open_play_store", {}},
    // account and settings
    {"auth_welcome_back", {}},
    {"auth_account_created", {}},
    {"auth_title_sign_in", {}},
    {"auth_title_sign_up", {}},
    {"show_password", {}},
    {"hide_password", {}},
    {"change_avatar", {}},
    {"display_name_label", {}},
    {"signed_in_as", {"email"}},
    {"theme_selected", {"theme"}},
    // The mini player's swipe and its undo
    {"queue_cleared", {}},
    {"action_undo", {}},
    // playlist files
    {"playlist_import_refused", {"name", "reasons"}},
    {"import_reason_outside_home", {}},
    {"import_reason_not_audio", {}},
    {"import_reason_address", {}},
    {"import_reason_unreadable", {}},
    {"import_reason_too_many", {}},
    {"list_separator", {}},
    {"error_file_not_found", {"title"}},
    {"playlist_files_filter", {}},
    {"audio_files_filter", {}},
    {"replace_file_title", {}},
    {"replace_file_body", {"name"}},
    {"action_replace", {}},
    {"auth_certificate_untrusted", {}},
    {"auth_address_refused", {}},
    // avatar picker; playlist rename and reorder
    {"choose_avatar", {}},
    {"avatar_boys", {}},
    {"avatar_girls", {}},
    {"avatar_number", {"number"}},
    {"rename_playlist", {}},
    {"action_rename", {}},
    {"move_up", {}},
    {"move_down", {}},
    // podcast subscriptions and listening controls
    {"podcast_my_shows", {}},
    {"podcast_refreshing", {"done", "total"}},
    {"podcast_refresh_shows", {}},
    {"podcast_new_count", {"count"}},
    {"podcast_feed_unavailable", {}},
    {"podcast_subscribe", {}},
    {"podcast_unsubscribe", {}},
    {"podcast_subscribed", {"title"}},
    {"podcast_unsubscribed", {"title"}},
    {"podcast_played", {}},
    {"podcast_resume_at", {"position"}},
    {"podcast_new", {}},
    {"podcast_show_more", {}},
    {"podcast_show_less", {}},
    {"podcast_mark_played", {}},
    {"podcast_mark_unplayed", {}},
    {"skip_back_15", {}},
    {"skip_forward_30", {}},
    {"episode_speed", {"speed"}},
    {"sleep_timer", {}},
    {"sleep_timer_off", {}},
    {"sleep_minutes", {"count"}},
    {"sleep_end_of_episode", {}},
    {"sleep_end_of_song", {}},
    {"sleep_timer_left", {"time"}},
    {"sleep_timer_at_end", {}},
    {"opml_import", {}},
    {"opml_export", {}},
    {"opml_files_filter", {}},
    {"opml_imported", {"count", "name"}},
    {"opml_nothing_new", {"name"}},
    {"opml_import_failed", {"name"}},
    {"opml_exported", {"path"}},
    {"opml_export_failed", {}},
    {"opml_drop_hint", {}},
    {"podcast_no_shows_yet", {}},
    {"radio_add_station", {}},
    {"radio_station_address_hint", {}},
    {"action_add_station", {}},
    {"radio_station_added", {"title"}},
    {"radio_station_add_failed", {}},
    {"radio_my_stations", {}},
    {"radio_remove_station", {}},
    {"recent_online_title", {}},
    {"station_details", {}},
    {"station_codec", {}},
    {"station_bitrate", {}},
    {"station_bitrate_value", {"kbps"}},
    {"station_country", {}},
    {"station_language", {}},
    {"station_tags", {}},
    {"station_homepage", {}},
    {"station_address", {}},
};

// Counted texts: each file gives a form for every category of its language ("one" and "other" in all
// six), with the same arguments as the key.
const QSet<QString> kCounted = {"songs_count",
                                "plays_count",
                                "total_listening_mins",
                                "playlist_imported",
                                "playlist_import_skipped",
                                "podcast_new_count",
                                "sleep_minutes",
                                "opml_imported"};
// Each category is joined to a key with a dot, so songs_count also needs songs_count.one and
// songs_count.other. The list is used twice, to look up the forms and to work out how many entries
// the English file must have, so a category added here is demanded of every file at once.
const QStringList kCategories = {"one", "other"};

// Texts that are the same in every language.
const QSet<QString> kNeutral = {"list_separator", "station_bitrate_value"};

// Collects the argument names that a text uses in braces. The result is a set, so order and
// repetition do not count: "{done} of {total}, {done}" gives done and total. That lets a
// translation move its arguments to where its grammar wants them.
QSet<QString> placeholders(const QString& text) {
    // Static, so the pattern is built once and not for each text. The brackets capture the name
    // without its braces. A name starts with a letter or an underscore, so {0} is not taken for an
    // argument.
    static const QRegularExpression re(QStringLiteral("\\{([A-Za-z_][A-Za-z0-9_]*)\\}"));
    QSet<QString> names;
    for (const auto& m : re.globalMatch(text))
        names.insert(m.captured(1));
    return names;
}

// Reads one language file from the resources compiled into the test, so hi becomes
// :/assets/translations/hi.json. A file that gives no texts is reported here together with the
// reader's error text, and the empty hash is still returned. EXPECT is needed because the ASSERT
// macros return without a value, which a function with a result cannot do.
QHash<QString, QString> load(const QString& code) {
    QString error;
    auto texts = Localization::readFile(QStringLiteral(":/assets/translations/%1.json").arg(code), &error);
    EXPECT_FALSE(texts.isEmpty()) << error.toStdString();
    return texts;
}

// The parameter is a language code, and every TEST_P of this suite runs once for each code listed
// in INSTANTIATE_TEST_SUITE_P below. The class is empty because each run loads what it needs by
// itself.
class TranslationFile : public ::testing::TestWithParam<const char*> {};

// Goes from the catalogue to the file and then back from the file to English. The first pass finds
// missing keys, empty texts, wrong arguments and texts left untranslated; the second finds keys
// that should not be there. GetParam() is repeated in the messages so that a failure names its
// language.
TEST_P(TranslationFile, holdsEveryKeyWithItsArgumentsInItsOwnLanguage) {
    const QString code = QString::fromLatin1(GetParam());
    const auto texts = load(code);
    // English serves as the reference for both passes. It is loaded for the run of en too, where
    // the comparison of keys holds by itself and the comparison of texts is skipped.
    const auto english = load(QStringLiteral("en"));
    for (const auto& [key, args] : kCatalogue) {
        const QString k = QString::fromLatin1(key);
        // ASSERT ends the run for this language at the first missing key, since the checks below
        // would only compare an empty text. The other languages are separate tests and still run.
        ASSERT_TRUE(texts.contains(k)) << GetParam() << " lacks " << key;
        // The plain key stays in the list beside its counted forms. An ordinary key is checked
        // once, while plays_count is checked three times: plays_count, plays_count.one and
        // plays_count.other.
        QStringList forms{k};
        if (kCounted.contains(k)) {
            for (const QString& category : kCategories)
                forms << k + QLatin1Char('.') + category;
        }
        for (const QString& form : forms) {
            // For the plain key this repeats the check above; its real work is on the forms with a
            // category, which may be missing although the key itself is there.
            ASSERT_TRUE(texts.contains(form)) << GetParam() << " lacks " << form.toStdString();
            const QString text = texts.value(form);
            EXPECT_FALSE(text.isEmpty()) << GetParam() << " " << form.toStdString();
            // A separator may rightly consist of spaces alone, so neutral texts only have to be
            // non-empty. For any other text, blanks alone would show up as an empty label.
            if (!kNeutral.contains(k)) {
                EXPECT_FALSE(text.trimmed().isEmpty()) << GetParam() << " " << form.toStdString();
            }
            // Both sides are sets, so a missing argument fails as well as an extra or misspelt
            // one. Every counted form is held to the arguments of its key: songs_count.one must
            // contain {count} too, even where a language could do without the number.
            EXPECT_EQ(placeholders(text), args)
                << GetParam() << " " << form.toStdString() << ": " << text.toStdString();
            // A text equal to the English one is taken for a line that was copied and not
            // translated. English itself is left out, since it would equal itself, and so are the
            // neutral texts. A new text that is rightly the same in another language has to be
            // added to kNeutral, or this check fails.
            if (code != QLatin1String("en") && !kNeutral.contains(k)) {
                // Compares form by form, so a translated key does not cover up an English .one or
                // .other. value() gives an empty string if English lacks the form, and the run for
                // en reports that case.
                EXPECT_NE(text, english.value(form))
                    << GetParam() << " " << form.toStdString() << " is still in English";
            }
        }
    }
    // Nothing beyond the catalogue: a key only one file has is a typo somewhere.
    for (auto it = texts.begin(); it != texts.end(); ++it)
        EXPECT_TRUE(english.contains(it.key()))
            << GetParam() << " has the unknown key " << it.key().toStdString();
    // The loop above shows that each key of this file is also in English. With equal sizes as
    // well, the two files hold exactly the same keys; the loop alone would let a file pass that
    // lacks some of them.
    EXPECT_EQ(texts.size(), english.size()) << GetParam();
}

// The codes are written out here, so a new language must be added by hand to get the full check.
// The lambda puts the code at the end of the test name, where the default would be a running
// number; gtest requires these endings to be unique.
INSTANTIATE_TEST_SUITE_P(AllLanguages, TranslationFile, ::testing::Values("en", "hi", "mr", "gu", "ur", "pa"),
                         [](const auto& test) { return std::string(test.param); });

// Takes its codes from AppLanguage instead of the list above, so a language offered by the table
// without a readable file fails here even if nobody extended that list.
TEST(TranslationFiles, oneFilePerLanguageOfTheTable) {
    // load() already reports an empty file with the reader's error; this check adds the code it
    // belongs to.
    for (const QString& code : AppLanguage::codes())
        EXPECT_FALSE(load(code).isEmpty()) << code.toStdString();
    // The plain keys are in kCatalogue already, so a counted key adds just one entry per category:
    // 8 counted keys with 2 categories make 16 entries on top of the catalogue. A text added to
    // the files but not to kCatalogue breaks the sum, and so does a row entered twice, because the
    // catalogue is a vector and counts both. Since the size of each file is compared with that of
    // English, this one sum covers the other languages too.
    EXPECT_EQ(kCatalogue.size() + kCounted.size() * kCategories.size(),
              static_cast<size_t>(load(QStringLiteral("en")).size()));
}

} // namespace
