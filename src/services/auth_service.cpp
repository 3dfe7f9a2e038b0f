// SPDX-License-Identifier: GPL-3.0-or-later
#include "services/auth_service.h"

#include "platform/app_settings.h"
#include "platform/async.h"
#include "platform/debug_log.h"
#include "platform/platform.h"
#include "platform/preference_keys.h"
#include "services/localization.h"

#include <QHostAddress>
#include <QTimer>

#include <stdexcept>

namespace {

constexpr int kAuthTimeoutMs = 10000;
constexpr int kDebounceMs = 1000;

/// The account address, or a redirect target, breaks the https-or-loopback rule.
class AddressRefused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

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

/// The sign-in token of the answer: a non-blank text of printable ASCII (it travels in a header), else none.
std::optional<QString> tokenOf(const OrderedJson& answer) {
    const auto it = answer.find("token");
    if (it == answer.end() || !it->is_string())
        return std::nullopt;
    const QString token = json_util::toQString(it->get<std::string>()).trimmed();
    if (token.isEmpty() || token.size() > 4096)
        return std::nullopt;
    for (const QChar c : token)
        if (c.unicode() < 0x21 || c.unicode() > 0x7e)
            return std::nullopt;
    return token;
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

/// https anywhere, plain http only to a loopback address: the e-mail and password travel in these bodies.
bool isAllowedAddress(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() &&
           (scheme == QLatin1String("https") || (scheme == QLatin1String("http") && isLoopback(url.host())));
}

int effectivePort(const QUrl& url) {
    return url.port(url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80);
}

/// The account requests follow a redirect only within the origin they were sent to, and only to an
/// address that passes the same rule as the configured one.
std::function<bool(const QUrl&)> redirectRule(const QUrl& origin) {
    return [origin](const QUrl& target) {
        return isAllowedAddress(target) &&
               target.scheme().compare(origin.scheme(), Qt::CaseInsensitive) == 0 &&
               target.host().compare(origin.host(), Qt::CaseInsensitive) == 0 &&
               effectivePort(target) == effectivePort(origin);
    };
}

/// What the user is told when a sign-in got no usable answer.
QString networkFailureText(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const AddressRefused&) {
        return tr(QStringLiteral("auth_address_refused"));
    } catch (const HttpException& e) {
        if (e.kind == HttpException::Kind::untrustedCertificate)
            return tr(QStringLiteral("auth_certificate_untrusted"));
        if (e.kind == HttpException::Kind::redirectRefused)
            return tr(QStringLiteral("auth_address_refused"));
    } catch (...) {
        // Any other failure reads as the network error below.
    }
    return tr(QStringLiteral("auth_network_error"));
}

} // namespace

QUrl AuthService::endpoint(const QString& path) {
    const QString base = AppSettings::instance().value(QStringLiteral("account_base_url")).trimmed();
    const QUrl url(base);
    if (!isAllowedAddress(url)) {
        // The e-mail and password travel in these bodies; they must not cross a network in the clear.
        static QString reported;
        const QString shown = url.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery);
        if (reported != base) {
            reported = base;
            debugLog(QStringLiteral("Account server address refused: ") + shown +
                     QStringLiteral(" (the account_base_url setting must be https; plain http is accepted "
                                    "only for 127.0.0.0/8 and ::1)"));
        }
        throw AddressRefused(("account server address refused, https required: " + shown).toStdString());
    }
    QUrl full = url;
    QString basePath = url.path();
    while (basePath.endsWith(QLatin1Char('/')))
        basePath.chop(1);
    full.setPath(basePath + path);
    return full;
}

QCoro::Task<HttpResponse> AuthService::_send(QString path, OrderedJson body, int timeoutMs,
                                             bool interactive) {
    HttpRequest request;
    request.method = "POST";
    request.url = endpoint(path);
    request.headers = jsonHeaders();
    // The updates carry the token of the sign-in, when the server gave one (never written to the log).
    const bool signIn =
        path == QLatin1String("/player_api/login.php") || path == QLatin1String("/player_api/signup.php");
    if (!signIn) {
        const std::optional<QString> token =
            Platform::instance().preferences().getString(pref_keys::savedUserToken);
        if (token && !token->isEmpty())
            request.headers.append({QByteArrayLiteral("Authorization"), "Bearer " + token->toLatin1()});
    }
    request.body = QByteArray::fromStdString(json_util::dump(body));
    request.timeoutMs = timeoutMs;
    request.redirectAllowed = redirectRule(request.url);
    request.interactive = interactive;
    co_return co_await Platform::instance().http().send(std::move(request));
}

QCoro::Task<> AuthService::_post(QString path, OrderedJson body, bool interactive) {
    // The answers of the sync posts are not read; a failed post shows up only as an exception.
    co_await _send(std::move(path), std::move(body), syncTimeoutMs, interactive);
}

std::optional<QString> AuthService::savedEmail() {
    const std::optional<QString> email =
        Platform::instance().preferences().getString(pref_keys::savedUserEmail);
    if (!email || email->isEmpty())
        return std::nullopt;
    return email;
}

void AuthService::_saveSession(const QString& email, std::optional<int64_t> userId,
                               std::optional<QString> token) {
    PreferencesStore& prefs = Platform::instance().preferences();
    // An unsaved session only means that the next start asks for a sign-in again.
    (void)prefs.setString(pref_keys::savedUserEmail, email.trimmed());
    if (userId)
        (void)prefs.setInt(pref_keys::savedUserId, *userId);
    // A token of an earlier account never travels with this one's updates.
    if (token)
        (void)prefs.setString(pref_keys::savedUserToken, *token);
    else
        (void)prefs.remove(pref_keys::savedUserToken);
}

void AuthService::_cancelPendingPatch() {
    // The timer does not exist until the first profile change has been queued.
    if (_profileSyncTimer)
        _profileSyncTimer->stop();
    _pendingProfilePatch.reset();
}

void AuthService::logout() {
    _cancelPendingPatch();
    _waitingDnaBody.reset();
    PreferencesStore& prefs = Platform::instance().preferences();
    // Signed out for this run either way; refused, the next start finds the old session again.
    (void)prefs.remove(pref_keys::savedUserEmail);
    (void)prefs.remove(pref_keys::savedUserId);
    (void)prefs.remove(pref_keys::savedUserToken);
}

QCoro::Task<AuthResult> AuthService::authenticate(QString email, bool isLogin, QString password) {
    if (email.isEmpty() || password.isEmpty())
        co_return failure(tr(QStringLiteral("auth_enter_email_password")));
    // Four characters is the whole password rule the server and the other clients share.
    if (!email.contains(QLatin1Char('@')) || password.size() < 4)
        co_return failure(tr(QStringLiteral("auth_invalid_credentials")));

    const QString trimmedEmail = email.trimmed();
    QString message;
    try {
        OrderedJson body = OrderedJson::object();
        body["email"] = json_util::toStd(trimmedEmail);
        body["password"] = json_util::toStd(password);
        // On connections of its own: background posts stuck on a hung server must not hold the sign-in.
        const HttpResponse response = co_await _send(isLogin ? QStringLiteral("/player_api/login.php")
                                                             : QStringLiteral("/player_api/signup.php"),
                                                     std::move(body), kAuthTimeoutMs, true);
        if (response.status != 200)
            co_return failure(serverErrorText(response.status));

        OrderedJson answer;
        try {
            answer = OrderedJson::parse(response.body.toStdString());
        } catch (const OrderedJson::exception&) {
            // The parser's own message quotes the body; the log gets the fact only.
            throw std::runtime_error("the answer is not JSON");
        }
        if (!answer.is_object())
            throw std::runtime_error("the answer is not a JSON object");
        const auto status = answer.find("status");
        if (status == answer.end() || !status->is_string() || status->get<std::string>() != "success") {
            // A server that limits sign-in attempts says how long to wait; the user reads it in their
            // own language rather than in the server's.
            const auto wait = answer.find("retry_after");
            if (wait != answer.end() && wait->is_number_integer() && wait->get<int64_t>() > 0) {
                const qint64 seconds = wait->get<int64_t>();
                co_return failure(Localization::instance().plural(
                    QStringLiteral("auth_wait_seconds"), seconds, {{QStringLiteral("count"), seconds}}));
            }
            co_return failure(serverMessage(answer).value_or(tr(QStringLiteral("auth_failed"))));
        }

        _saveSession(trimmedEmail, userIdOf(answer), tokenOf(answer));
        if (isLogin)
            co_await _restoreFromServerPayload(answer);
        else
            co_await uploadFullLocalProfileToCloud();
        co_return AuthResult{
            true, serverMessage(answer).value_or(tr(isLogin ? QStringLiteral("auth_welcome_back")
                                                            : QStringLiteral("auth_account_created")))};
    } catch (...) {
        debugLog(QStringLiteral("Network Error: ") + errorText(std::current_exception()));
        message = networkFailureText(std::current_exception());
    }
    co_return failure(message);
}

QCoro::Task<> AuthService::syncProfileToCloud(ProfilePatch patch) {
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
    _profileSyncTimer->stop();
    if (patch.immediate)
        co_await _flushProfileSync(true);
    else
        _profileSyncTimer->start();
}

QCoro::Task<> AuthService::_flushProfileSync(bool interactive) {
    // Taken before the post is awaited: a change made meanwhile starts a new patch and a later post.
    std::optional<OrderedJson> patch = std::exchange(_pendingProfilePatch, std::nullopt);
    if (!patch || patch->empty())
        co_return;
    try {
        co_await _post(QStringLiteral("/player_api/update_profile.php"), std::move(*patch), interactive);
    } catch (...) {
        debugLog(QStringLiteral("syncProfileToCloud failed: ") + errorText(std::current_exception()));
    }
}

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
    // One post at a time, and at most one waiting behind it: the newest totals replace older ones, so
    // a hung server never collects a queue of statistics posts.
    if (_dnaPostUnderWay) {
        _waitingDnaBody = std::move(body);
        co_return;
    }
    _dnaPostUnderWay = true;
    std::optional<OrderedJson> next = std::move(body);
    while (next) {
        try {
            co_await _post(QStringLiteral("/player_api/update_dna.php"), std::move(*next));
        } catch (...) {
            // The next save of the statistics posts the newer totals anyway.
        }
        next = std::exchange(_waitingDnaBody, std::nullopt);
        if (suppressCloudSync)
            next.reset(); // a waiting post never goes out while uploads are held back
    }
    _dnaPostUnderWay = false;
}

QCoro::Task<> AuthService::resetCloudProfile() {
    const std::optional<QString> email = savedEmail();
    if (!email)
        co_return;
    OrderedJson body = OrderedJson::object();
    body["email"] = json_util::toStd(*email);
    body["display_name"] = "Tembro User";
    body["avatar_index"] = 0;
    body["playlists_json"] = "[]";
    body["favorites_json"] = "[]";
    body["vibe_total_seconds"] = 0;
    body["vibe_play_counts"] = "{}";
    try {
        co_await _post(QStringLiteral("/player_api/update_profile.php"), std::move(body));
    } catch (...) {
        debugLog(QStringLiteral("resetCloudProfile failed: ") + errorText(std::current_exception()));
    }
}
