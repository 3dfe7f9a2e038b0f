// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "models/song.h"

#include <chrono>
#include <cstdint>
#include <optional>

/**
 * @brief Where each podcast episode was left, so playing it again continues there.
 *
 * An episode is remembered once it has played past its first 30 seconds and forgotten once it has
 * played to within 30 seconds of its end. The newest 500 episodes are kept, in the preferences store
 * (key "podcast_resume_positions", a list of "id=milliseconds", newest first). Local songs and
 * stations are never recorded.
 */
class EpisodeResumeStore {
public:
    using Ms = std::chrono::milliseconds;
    static constexpr int kMaxEpisodes = 500;
    static constexpr Ms kMargin{30000};

    static EpisodeResumeStore& instance();

    /// Where @p episodeId was left; none when it was not, or was finished.
    std::optional<Ms> positionFor(int64_t episodeId) const;
    /// Notes that @p song is at @p position of @p duration (the engine's, when it knows it).
    void record(const Song& song, Ms position, std::optional<Ms> duration);
    void forget(int64_t episodeId);

    /// Episodes the listener finished or marked as played (key "podcast_played_episodes", newest
    /// first, at most kMaxPlayed).
    static constexpr int kMaxPlayed = 5000;
    bool isPlayed(int64_t episodeId) const;
    /// Marks @p episodeId played (its resume point is dropped) or not played.
    void setPlayed(int64_t episodeId, bool played);

private:
    EpisodeResumeStore() = default;
};
