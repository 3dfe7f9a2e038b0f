// SPDX-License-Identifier: GPL-3.0-or-later
#include "services/auth_service.h"

#include "platform/app_settings.h"
#include "platform/async.h"
#include "platform/debug_log.h"
#include "platform/platform.h"
#include "services/localization.h"

#include <QHostAddress>
#include <QTimer>

#include <stdexcept>

namespace {

// Signs the user in or up against the configured account server and posts profile changes to it.
// The stored e-mail address is what marks a user as signed in: authenticate saves it, the sync
// methods return without posting when it is absent, and logout removes it. Profile changes collect
// in one pending patch that a single-shot timer or an immediate request flushes, while listening
// statistics and the profile reset are posted directly. The requests take their address from
// endpoint, which throws for an address it does not accept, so callers need to handle exceptions.
const QString kEmailKey = QStringLiteral("saved_user_email");
const QString kUserIdKey = QStringLiteral("saved_user_id");
// Applies to login and signup only; the sync posts pass 0 instead.
constexpr int kAuthTimeoutMs = 10000;
// Counted from the latest change, since each new patch restarts the timer.
constexpr int kDebounceMs = 1000;

QString tr(const QString& key, const QVariantMap& args = {}) {
    return Localization::instance().tr(key, args);
}

AuthResult failure(const QString& message) {
    return AuthResult{false, message};
}

/// The server's "message" when it is a text that is not blank.
std::optional<QString> serverMessage(const OrderedJson& answer) {
    const auto it = answer.find("message");
    if (it == answer.end() || !it->is_string())
        return std::nullopt;
    const QString text = json_util::toQString(it->get<std::string>());
    // Trimming serves the blank test only; a usable message is returned with its spacing intact.
    if (text.trimmed().isEmpty())
        return std::nullopt;
    return text;
}

/// "user_id" as a JSON integer, or the decimal number its text form reads as.
std::optional<int64_t> userIdOf(const OrderedJson& answer) {
    const auto it = answer.find("user_id");
    if (it == answer.end())
        return std::nullopt;
    if (it->is_number_integer())
        return it->get<int64_t>();
    bool ok = false;
    // Text such as " 42 " gives 42. Text like "42x", or a number too large for 64 bits, clears ok
    // and counts as no id.
    const qlonglong id = json_util::anyToText(*it).trimmed().toLongLong(&ok);
    return ok ? std::optional<int64_t>(id) : std::nullopt;
}

HttpHeaders jsonHeaders() {
    return {{QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json; charset=utf-8")}};
}

QString serverErrorText(int status) {
    QVariantMap args;
    args.insert(QStringLiteral("code"), status);
    return tr(QStringLiteral("auth_server_error"), args);
}

bool isLoopback(const QString& host) {
    // Only address literals parse here, and no name is looked up, so "localhost" does not count as
    // loopback.
    QHostAddress address;
    // QUrl keeps IPv6 literals without their brackets.
    return address.setAddress(host) && address.isLoopback();
}

} // namespace

// Joins the configured base address and a path that starts with a slash. Throws std::runtime_error
// when the base is not acceptable.
QUrl AuthService::endpoint(const QString& path) {
    const QString base = AppSettings::instance().value(QStringLiteral("account_base_url")).trimmed();
    const QUrl url(base);
    const QString scheme = url.scheme().toLower();
    // A setting without a scheme or host fails this test as well, so an unset address is refused
    // like a plain http one.
    const bool allowed =
        url.isValid() && !url.host().isEmpty() &&
        (scheme == QLatin1String("https") || (scheme == QLatin1String("http") && isLoopback(url.host())));
    if (!allowed) {
        // The e-mail and password travel in these bodies; they must not cross a network in the clear.
        static QString reported;
        // User info and query can carry credentials, so they are cut before the address reaches
        // the log or the exception text.
        const QString shown = url.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery);
        // Repeated requests with the same refused setting log it once; a different refused setting
        // is logged again. The exception is thrown each time.
        if (reported != base) {
            reported = base;
            debugLog(QStringLiteral("Account server address refused: ") + shown +
                     QStringLiteral(" (the account_base_url setting must be https; plain http is accepted "
                                    "only for 127.0.0.0/8 and ::1)"));
        }
        throw std::runtime_error(("account server address refused, https required: " + shown).toStdString());
    }
    QUrl full = url;
    QString basePath = url.path();
    // Trailing slashes go because the path brings its own: "/app/" and "/player_api/login.php"
    // give "/app/player_api/login.php", without a double slash.
    while (basePath.endsWith(QLatin1Char('/')))
        basePath.chop(1);
    full.setPath(basePath + path);
    return full;
}

// Path and body are taken by value because the coroutine may still be suspended after the caller's
// own objects are gone. A refused address surfaces as an exception when the task is awaited.
QCoro::Task<> AuthService::_post(QString path, OrderedJson body, int timeoutMs) {
    const QUrl url = endpoint(path);
    const HttpHeaders headers = jsonHeaders();
    // The answers of the sync posts are not read; a failed post shows up only as an exception.
    co_await Platform::instance().http().post(url, QByteArray::fromStdString(json_util::dump(body)), headers,
                                              timeoutMs);
}

std::optional<QString> AuthService::savedEmail() {
    const std::optional<QString> email = Platform::instance().preferences().getString(kEmailKey);
    // An empty stored address counts as signed out, just like a missing one.
    if (!email || email->isEmpty())
        return std::nullopt;
    return email;
}

void AuthService::_saveSession(const QString& email, std::optional<int64_t> userId) {
    PreferencesStore& prefs = Platform::instance().preferences();
    prefs.setString(kEmailKey, email.trimmed());
    if (userId)
        prefs.setInt(kUserIdKey, *userId);
}

void AuthService::_cancelPendingPatch() {
    // The timer does not exist until the first profile change has been queued.
    if (_profileSyncTimer)
        _profileSyncTimer->stop();
    _pendingProfilePatch.reset();
}

void AuthService::logout() {
    // Without this, the timer could still post the queued changes up to a second after the logout.
    _cancelPendingPatch();
    PreferencesStore& prefs = Platform::instance().preferences();
    prefs.remove(kEmailKey);
    prefs.remove(kUserIdKey);
}

// Reports every expected failure as an AuthResult with a translated text: bad input before any
// request is sent, then a status other than 200, then a refusal by the server. Exceptions,
// including a refused server address or an unreadable answer, become the network error text.
QCoro::Task<AuthResult> AuthService::authenticate(QString email, bool isLogin, QString password) {
    if (email.isEmpty() || password.isEmpty())
        co_return failure(tr(QStringLiteral("auth_enter_email_password")));
    // Four characters is the whole password rule the server and the other clients share.
    if (!email.contains(QLatin1Char('@')) || password.size() < 4)
        co_return failure(tr(QStringLiteral("auth_invalid_credentials")));

    const QString trimmedEmail = email.trimmed();
    try {
        OrderedJson body = OrderedJson::object();
        body["email"] = json_util::toStd(trimmedEmail);
        body["password"] = json_util::toStd(password);
        const QUrl url = endpoint(isLogin ? QStringLiteral("/player_api/login.php")
                                          : QStringLiteral("/player_api/signup.php"));
        const HttpHeaders headers = jsonHeaders();
        const HttpResponse response = co_await Platform::instance().http().post(
            url, QByteArray::fromStdString(json_util::dump(body)), headers, kAuthTimeoutMs);
        if (response.status != 200)
            co_return failure(serverErrorText(response.status));

        OrderedJson answer;
        try {
            answer = OrderedJson::parse(response.body.toStdString());
        } catch (const OrderedJson::exception&) {
            // The parser's own message quotes the body; the log gets the fact only.
            throw std::runtime_error("the answer is not JSON");
        }
        // Valid JSON can also be an array or a bare value. That is treated as a broken answer, not
        // as a refusal of the credentials.
        if (!answer.is_object())
            throw std::runtime_error("the answer is not a JSON object");
        const auto status = answer.find("status");
        // Only the exact text "success" counts. For anything else the user sees the server's own
        // message, or the general failure text when it sent none.
        if (status == answer.end() || !status->is_string() || status->get<std::string>() != "success")
            co_return failure(serverMessage(answer).value_or(tr(QStringLiteral("auth_failed"))));

        // Saved before the profile is exchanged, because the sync methods read the address from
        // the preferences and do nothing without it.
        _saveSession(trimmedEmail, userIdOf(answer));
        // A login takes over the profile from the server's answer, while a new account is filled
        // from the local one.
        if (isLogin)
            co_await _restoreFromServerPayload(answer);
        else
            co_await uploadFullLocalProfileToCloud();
        co_return AuthResult{
            true, serverMessage(answer).value_or(tr(isLogin ? QStringLiteral("auth_welcome_back")
                                                            : QStringLiteral("auth_account_created")))};
    } catch (...) {
        debugLog(QStringLiteral("Network Error: ") + errorText(std::current_exception()));
    }
    co_return failure(tr(QStringLiteral("auth_network_error")));
}

QCoro::Task<> AuthService::syncProfileToCloud(ProfilePatch patch) {
    // The observer is told first, so it also sees patches that are then suppressed or dropped
    // because nobody is signed in.
    if (syncObserver)
        syncObserver(patch);
    if (suppressCloudSync)
        co_return;
    const std::optional<QString> email = savedEmail();
    if (!email)
        co_return;

    OrderedJson next = OrderedJson::object();
    next["email"] = json_util::toStd(*email);
    if (_pendingProfilePatch) {
        for (auto it = _pendingProfilePatch->begin(); it != _pendingProfilePatch->end(); ++it)
            next[it.key()] = it.value();
    }
    // Fields set in the new patch are written over the queued ones, and unset fields leave them
    // alone. A queued total of 100 seconds followed by a patch with 160 is posted as 160, along
    // with a display name queued earlier.
    if (patch.displayName)
        next["display_name"] = json_util::toStd(*patch.displayName);
    if (patch.avatarIndex)
        next["avatar_index"] = *patch.avatarIndex;
    if (patch.playlistsJson)
        next["playlists_json"] = json_util::toStd(*patch.playlistsJson);
    if (patch.favoritesJson)
        next["favorites_json"] = json_util::toStd(*patch.favoritesJson);
    if (patch.vibeTotalSeconds)
        next["vibe_total_seconds"] = *patch.vibeTotalSeconds;
    if (patch.vibePlayCounts)
        next["vibe_play_counts"] = json_util::toStd(*patch.vibePlayCounts);
    _pendingProfilePatch = std::move(next);

    if (!_profileSyncTimer) {
        _profileSyncTimer = new QTimer(); // lives as long as the process
        _profileSyncTimer->setSingleShot(true);
        _profileSyncTimer->setInterval(kDebounceMs);
        QObject::connect(_profileSyncTimer, &QTimer::timeout, [] {
            fireAndForget(_flushProfileSync(), QStringLiteral("syncProfileToCloud failed: "));
        });
    }
    // Restarting the wait joins a burst into one post: changes at 0, 400 and 900 ms go out
    // together at about 1900 ms. An immediate patch takes the queued fields along, and the stopped
    // timer then has nothing left to send.
    _profileSyncTimer->stop();
    if (patch.immediate)
        co_await _flushProfileSync();
    else
        _profileSyncTimer->start();
}

QCoro::Task<> AuthService::_flushProfileSync() {
    // Taken before the post is awaited: a change made meanwhile starts a new patch and a later post.
    std::optional<OrderedJson> patch = std::exchange(_pendingProfilePatch, std::nullopt);
    if (!patch || patch->empty())
        co_return;
    try {
        co_await _post(QStringLiteral("/player_api/update_profile.php"), std::move(*patch), 0);
    } catch (...) {
        // The failure ends here, so awaiting an immediate sync does not throw when the post fails.
        debugLog(QStringLiteral("syncProfileToCloud failed: ") + errorText(std::current_exception()));
    }
}

// Posts both totals at once, without the pending patch or its timer. As with the profile, the
// observer is called before the checks that can end the call.
QCoro::Task<> AuthService::syncDnaToCloud(int64_t totalSeconds, QString playCountsJson) {
    if (dnaSyncObserver)
        dnaSyncObserver(totalSeconds, playCountsJson);
    if (suppressCloudSync)
        co_return;
    const std::optional<QString> email = savedEmail();
    if (!email)
        co_return;
    OrderedJson body = OrderedJson::object();
    body["email"] = json_util::toStd(*email);
    body["vibe_total_seconds"] = totalSeconds;
    body["vibe_play_counts"] = json_util::toStd(playCountsJson);
    try {
        co_await _post(QStringLiteral("/player_api/update_dna.php"), std::move(body), 0);
    } catch (...) {
        // The next save of the statistics posts the newer totals anyway.
    }
}

// Sets each field that syncProfileToCloud can send back to its default. A field added to the patch
// needs its default here too, or a reset would leave the server's value in place.
QCoro::Task<> AuthService::resetCloudProfile() {
    const std::optional<QString> email = savedEmail();
    if (!email)
        co_return;
    OrderedJson body = OrderedJson::object();
    body["email"] = json_util::toStd(*email);
    body["display_name"] = "Tembro User";
    body["avatar_index"] = 0;
    // Playlists, favorites and play counts travel as JSON text inside the JSON body, so their
    // empty values are the strings "[]" and "{}", not an array or object.
    body["playlists_json"] = "[]";
    body["favorites_json"] = "[]";
    body["vibe_total_seconds"] = 0;
    body["vibe_play_counts"] = "{}";
    try {
        co_await _post(QStringLiteral("/player_api/update_profile.php"), std::move(body), 0);
    } catch (...) {
        debugLog(QStringLiteral("resetCloudProfile failed: ") + errorText(std::current_exception()));
    }
}
