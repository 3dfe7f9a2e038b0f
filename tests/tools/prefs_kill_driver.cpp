// SPDX-License-Identifier: GPL-3.0-or-later
// Writes preferences through the player's own services until killed: toggles favorites, changes the
// theme, records podcast positions. Before each write it prints "try <what> <key> <value>", and once
// the write is durable "ok <what> <key> <value>", so a test that kills it knows which values must have
// survived (every "ok") and which one may or may not have landed (a trailing "try").
// The store lives in the data folder (TEMBRO_DATA_DIR), exactly where the player keeps it.
#include "models/song.h"
#include "platform/platform.h"
#include "platform/preferences_store.h"
#include "services/episode_resume_store.h"
#include "services/favorites_service.h"
#include "theme/theme_controller.h"
#include "theme/theme_type.h"

#include <QCoreApplication>
#include <QCoroTask>

#include <chrono>
#include <cstdio>

namespace {

void say(const char* stage, const char* what, const QString& key, const QString& value) {
    std::printf("%s %s %s %s\n", stage, what, qPrintable(key), qPrintable(value));
    std::fflush(stdout);
}

Song favoriteCandidate(int64_t id) {
    return Song{.id = id,
                .title = QStringLiteral("Song %1").arg(id),
                .artist = QStringLiteral("Artist"),
                .duration = 180000,
                .data = QStringLiteral("/music/song%1.mp3").arg(id)};
}

Song episode(int64_t id) {
    Song s{.id = id,
           .title = QStringLiteral("Episode %1").arg(-id),
           .artist = QStringLiteral("Show"),
           .duration = 3600000,
           .data = QStringLiteral("https://feeds.invalid/ep%1.mp3").arg(-id)};
    s.sourceKind = SongSourceKind::podcast;
    return s;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    auto* store = new SqlitePreferencesStore(SqlitePreferencesStore::defaultPath());
    Platform::instance().preferencesImpl.reset(store);
    const QList<AppThemeType> themes = allAppThemeTypes();
    // As at start-up: the stored theme becomes the current one, so each change below is a real write.
    QCoro::waitFor(ThemeController::instance().load());
    // A write counts as stored only when nothing is left waiting in memory for the file.
    auto durable = [store] { return !store->hasUnsavedChanges(); };

    for (int64_t round = 0;; ++round) {
        const int64_t songId = 1 + round % 5;
        const Song song = favoriteCandidate(songId);
        const bool wasFavorite = QCoro::waitFor(FavoritesService::instance().isFavorite(song));
        const QString key = QString::number(songId);
        say("try", "fav", key, wasFavorite ? QStringLiteral("0") : QStringLiteral("1"));
        const bool nowFavorite = QCoro::waitFor(FavoritesService::instance().toggleFavorite(song));
        if (durable())
            say("ok", "fav", key, nowFavorite ? QStringLiteral("1") : QStringLiteral("0"));

        const AppThemeType theme =
            themes[(themes.indexOf(ThemeController::instance().current()) + 1) % themes.size()];
        say("try", "theme", QStringLiteral("selected_theme"), appThemeTypeName(theme));
        ThemeController::instance().setCurrent(theme);
        if (durable())
            say("ok", "theme", QStringLiteral("selected_theme"), appThemeTypeName(theme));

        const int64_t episodeId = -(1 + round % 3);
        const auto position = std::chrono::milliseconds(31000 + round * 1000);
        say("try", "pos", QString::number(episodeId), QString::number(position.count()));
        EpisodeResumeStore::instance().record(episode(episodeId), position,
                                              std::chrono::milliseconds(3600000));
        if (durable())
            say("ok", "pos", QString::number(episodeId), QString::number(position.count()));
    }
}
