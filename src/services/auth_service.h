// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <QCoroTask>

#include <cstdint>
#include <functional>
#include <optional>

/// The account service as the stores see it: the switch that stops uploads and the entry point of the
/// profile upload. There is no sign-in, so nothing leaves the machine.
class AuthService {
public:
    /// While true nothing is uploaded, and the stores skip their sync calls. Set while a server profile
    /// is applied locally and while all local data is reset.
    static inline bool suppressCloudSync = false;

    /// The profile fields to upload; a field left empty is not sent.
    struct ProfilePatch {
        std::optional<QString> displayName;
        std::optional<int> avatarIndex;
        std::optional<QString> playlistsJson;
        std::optional<QString> favoritesJson;
        std::optional<int64_t> vibeTotalSeconds;
        std::optional<QString> vibePlayCounts;
        bool immediate = false;
    };

    /// Queues @p patch for upload (callers start it without waiting).
    static QCoro::Task<> syncProfileToCloud(ProfilePatch patch);

    /// Sees every call of syncProfileToCloud first, so tests can tell what the stores asked to send.
    static inline std::function<void(const ProfilePatch&)> syncObserver;

    /// Posts the listening statistics (@p playCountsJson is the counts' JSON text); callers start it
    /// without waiting. Not debounced: the statistics service calls it at most every five seconds.
    static QCoro::Task<> syncDnaToCloud(int64_t totalSeconds, QString playCountsJson);

    /// Sees every call of syncDnaToCloud first.
    static inline std::function<void(int64_t, const QString&)> dnaSyncObserver;
};
