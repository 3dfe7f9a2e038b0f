// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "models/json.h"
#include "platform/http_client.h"

#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <cstdint>
#include <functional>
#include <optional>

class QTimer;

/// The outcome of a sign-in or sign-up, as the account dialog shows it.
struct AuthResult {
    bool success = false;
    /// Already translated, or the server's own text.
    QString message;
};

/**
 * @brief The account on the account server and the server's copy of the user's profile.
 *
 * Sign-in replaces the local statistics, playlists and favorites with the server's copy (name and avatar
 * only when the server has them); sign-up pushes the local profile up. Later local changes travel as
 * small patches gathered for one second; statistics are posted as they are saved.
 *
 * Static operations only. The signed-in e-mail in the preferences store is the one test of being
 * signed in. Passwords and request bodies are never written to the log.
 */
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

    /// Signs in (@p isLogin) or up with the trimmed @p email and @p password.
    static QCoro::Task<AuthResult> authenticate(QString email, bool isLogin, QString password);
    /// The signed-in e-mail; none when signed out.
    static std::optional<QString> savedEmail();
    /// Stores the session; @p token is the server's sign-in token (kept only when the server sent one,
    /// so a server without tokens leaves none behind).
    static void _saveSession(const QString& email, std::optional<int64_t> userId,
                             std::optional<QString> token = std::nullopt);
    /// Forgets the account and its token (a waiting patch is dropped unsent); local data stay.
    static void logout();

    /// Queues @p patch for upload (callers start it without waiting).
    static QCoro::Task<> syncProfileToCloud(ProfilePatch patch);
    /// Posts the waiting patch, if any; @p interactive when someone waits for it (the upload after a
    /// sign-up), which keeps it off the connections of the background posts.
    static QCoro::Task<> _flushProfileSync(bool interactive = false);
    /// Posts the listening statistics (@p playCountsJson is the counts' JSON text); callers start it
    /// without waiting. Not debounced (the statistics service calls it at most every five seconds), but
    /// one post at a time: totals saved while a post is under way wait in one slot, the newest winning.
    static QCoro::Task<> syncDnaToCloud(int64_t totalSeconds, QString playCountsJson);
    /// Pushes the whole local profile at once (after a sign-up).
    static QCoro::Task<> uploadFullLocalProfileToCloud();
    /// Applies a sign-in answer to the local stores without syncing anything back.
    static QCoro::Task<> _restoreFromServerPayload(OrderedJson payload);
    /// Rebuilds favorites and playlists from their synced texts against the songs on this device.
    static QCoro::Task<> _restoreLibrary(QString favoritesJson, QString playlistsJson);
    /// Overwrites the server's profile with the defaults (the reset of all data).
    static QCoro::Task<> resetCloudProfile();

    /// The address of @p path on the account server. Throws when the "account_base_url" setting is not
    /// https (plain http only for a loopback address): passwords must not cross a network in the clear.
    static QUrl endpoint(const QString& path);
    /// Whether a profile patch is waiting for its timer (tests).
    static bool hasPendingProfilePatch() { return _pendingProfilePatch.has_value(); }
    /// Test hook: no waiting patch or statistics post, no suppression.
    static void resetForTest() {
        _cancelPendingPatch();
        _waitingDnaBody.reset();
        suppressCloudSync = false;
        syncTimeoutMs = 30000;
    }
    /// The time-out of the profile, statistics and reset posts (long: nobody waits for them, but a
    /// hung server must not keep them, and their connections, for ever).
    static inline int syncTimeoutMs = 30000;

    /// See every call of syncProfileToCloud and syncDnaToCloud first, so tests can tell what the stores
    /// asked to send.
    static inline std::function<void(const ProfilePatch&)> syncObserver;
    static inline std::function<void(int64_t, const QString&)> dnaSyncObserver;

private:
    static void _cancelPendingPatch();
    static QCoro::Task<HttpResponse> _send(QString path, OrderedJson body, int timeoutMs, bool interactive);
    static QCoro::Task<> _post(QString path, OrderedJson body, bool interactive = false);

    static inline QTimer* _profileSyncTimer = nullptr;
    static inline std::optional<OrderedJson> _pendingProfilePatch;
    static inline bool _dnaPostUnderWay = false;
    /// The newest statistics body waiting for the post under way; older ones are dropped.
    static inline std::optional<OrderedJson> _waitingDnaBody;
};
