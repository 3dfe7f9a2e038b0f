// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/episode_download_settings_state.h"

#include "platform/platform.h"
#include "platform/preference_keys.h"
#include "platform/preferences_store.h"
#include "services/episode_downloads.h"
#include "services/localization.h"

#include <QLocale>

#include <algorithm>

// Shows the limit on downloaded episodes as megabytes and as text in the current language. Both
// are computed from EpisodeDownloads on each call and nothing is kept here, so a language change
// only needs to emit changed. setLimitMb clamps, skips an equal value, and emits only once the
// store has taken the number.
EpisodeDownloadSettingsState::EpisodeDownloadSettingsState(QObject* parent) : QObject(parent) {
    connect(&Localization::instance(), &Localization::localeChanged, this,
            &EpisodeDownloadSettingsState::changed);
}

int EpisodeDownloadSettingsState::limitMb() const {
    // Division rounds down to whole megabytes: 300000000 bytes give 286.
    return int(EpisodeDownloads::instance().limitBytes() / (1024 * 1024));
}

void EpisodeDownloadSettingsState::setLimitMb(int mb) {
    mb = std::clamp(mb, kMinMb, kMaxMb);
    if (mb == limitMb())
        return;
    if (!Platform::instance().preferences().setInt(pref_keys::episodeDownloadLimit, mb))
        return;
    Q_EMIT changed();
}

QString EpisodeDownloadSettingsState::limitText() const {
    return QLocale(Localization::instance().locale())
        .formattedDataSize(EpisodeDownloads::instance().limitBytes());
}
