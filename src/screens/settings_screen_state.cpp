// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/settings_screen_state.h"

#include "platform/app_settings.h"
#include "platform/async.h"
#include "platform/platform.h"
#include "services/audio_handler.h"
#include "services/auth_service.h"
#include "services/favorites_service.h"
#include "services/history_service.h"
#include "services/locale_service.h"
#include "services/localization.h"
#include "services/player_service.h"
#include "services/playlist_service.h"
#include "services/profile_service.h"
#include "services/vibe_dna_service.h"
#include "theme/app_theme_manager.h"
#include "widgets/snack_bar_service.h"

#include <QPointer>

namespace {

// Backs the settings page: it reads the profile and the account into fields that QML binds to, and
// hands each user action to the service in charge. Actions that wait run as detached coroutines
// with a log prefix for their errors. _load alone fills the name, email and signed-in fields, so
// saving, signing in, logging out and resetting all come back to it. The page can be destroyed
// during a wait, so coroutines that use its members afterwards take a ticket from _lifetime first
// and test it before going on.
QString text(const QString& key, const QVariantMap& args = {}) {
    return Localization::instance().tr(key, args);
}

void snack(const QString& key, int tone = SnackBarService::Neutral) {
    SnackBarService::instance().show(text(key), tone);
}

/// Clears the suppression however the reset ends.
struct SuppressionScope {
    // The flag is one static, and the destructor writes false rather than the value found here, so
    // two of these scopes must not overlap: the first to end would lift the suppression for both.
    SuppressionScope() { AuthService::suppressCloudSync = true; }
    ~SuppressionScope() { AuthService::suppressCloudSync = false; }
};

} // namespace

SettingsScreenState::SettingsScreenState(QObject* parent) : QObject(parent) {
    load();
}

void SettingsScreenState::setAvatarIndex(int index) {
    // Valid indices run from 0 to kAvatarCount - 1; others are ignored. Leaving on an equal value
    // also spares the bindings a needless change signal. Nothing is stored here: saveProfile does
    // that.
    if (index == _avatarIndex || index < 0 || index >= ProfileService::kAvatarCount)
        return;
    _avatarIndex = index;
    Q_EMIT changed();
}

QString SettingsScreenState::versionName() const {
    return Platform::instance().packageInfo().version();
}

QString SettingsScreenState::buildNumber() const {
    return Platform::instance().packageInfo().buildNumber();
}

void SettingsScreenState::load() {
    fireAndForget(_load(), QStringLiteral("Settings load error: "));
}

QCoro::Task<> SettingsScreenState::_load() {
    const RequestTicket alive = _lifetime.ticket();
    ProfileService& profile = ProfileService::instance();
    QString name = co_await profile.getName();
    // Older builds stored the app's own name as the user's; it is no name the user chose.
    if (name.isEmpty() || name == QLatin1String("Tembro Player") || name == QLatin1String("Korvane Player")) {
        name = ProfileService::kDefaultName;
        // Written back so that the next load finds a proper name; false keeps the replacement off
        // the server.
        co_await profile.setName(name, false);
    }
    const int avatar = co_await profile.getAvatar();
    const std::optional<QString> email = AuthService::savedEmail();
    // Results stay in locals up to this test, because writing a member after the page is gone
    // would touch freed memory. The fields then change together under one signal, so no view sees
    // a new name beside an old email.
    if (!alive)
        co_return;
    _name = name;
    _avatarIndex = avatar;
    _signedIn = email.has_value();
    _email = email.value_or(QString());
    Q_EMIT changed();
}

void SettingsScreenState::saveProfile(const QString& name) {
    fireAndForget(_saveProfile(name), QStringLiteral("Profile save error: "));
}

// The name is taken by value: the coroutine outlives the call that started it, and a reference
// could dangle after the first wait.
QCoro::Task<> SettingsScreenState::_saveProfile(QString name) {
    const RequestTicket alive = _lifetime.ticket();
    Platform::instance().haptics().lightImpact();
    // Copied before the first wait, so the avatar shown when the user pressed save is the one
    // stored. With 3 shown and 5 tapped while the name is being written, 3 is saved.
    const int avatar = _avatarIndex;
    co_await ProfileService::instance().setName(name, true);
    co_await ProfileService::instance().setAvatar(avatar, true);
    // Needs only singletons, so the message appears even when the page has been closed meanwhile;
    // the reload below does need the page.
    snack(QStringLiteral("profile_saved"));
    if (alive)
        co_await _load();
}

void SettingsScreenState::clearFavorites() {
    Platform::instance().haptics().lightImpact();
    fireAndForget(
        [](QPointer<SettingsScreenState>) -> QCoro::Task<> {
            co_await FavoritesService::instance().clearFavorites();
            snack(QStringLiteral("favorites_cleared"));
        }(this),
        QStringLiteral("Clear favorites error: "));
}

void SettingsScreenState::clearRecentlyPlayed() {
    Platform::instance().haptics().lightImpact();
    fireAndForget(
        []() -> QCoro::Task<> {
            co_await HistoryService::instance().clearHistory();
            snack(QStringLiteral("listening_history_cleared"));
        }(),
        QStringLiteral("Clear history error: "));
}

void SettingsScreenState::resetEverything() {
    Platform::instance().haptics().mediumImpact();
    // The page goes in as a parameter, not a capture: parameters are copied into the coroutine's
    // frame, while captures live in the lambda object, which is destroyed at the end of this
    // statement.
    fireAndForget(
        [](QPointer<SettingsScreenState> self) -> QCoro::Task<> {
            if (self)
                co_await self->_resetEverything();
        }(this),
        QStringLiteral("Reset error: "));
}

QCoro::Task<bool> SettingsScreenState::_resetEverything() {
    const RequestTicket alive = _lifetime.ticket();
    {
        // Nothing of the clearing below may reach the server as single patches; the default profile
        // goes up once, afterwards.
        SuppressionScope suppress;
        try {
            co_await FavoritesService::instance().clearFavorites(false);
            co_await PlaylistService::instance().clearAll();
            co_await HistoryService::instance().clearHistory();
            co_await ProfileService::instance().resetProfile();
            co_await VibeDnaService::instance().resetVibeDna();
        } catch (...) {
            // A failing step ends the reset: steps already done are not undone, later ones and the
            // server reset are skipped, and no success message appears. Leaving the block lifts
            // the suppression here too.
            debugLog(QStringLiteral("Reset error: ") + errorText(std::current_exception()));
            co_return false;
        }
    }
    // Stands after the inner block so that cloud sync is allowed again when the default profile is
    // sent. An exception from here skips the reload and the success message.
    co_await AuthService::resetCloudProfile();
    if (alive)
        co_await _load();
    snack(QStringLiteral("reset_success"), SnackBarService::Success);
    co_return true;
}

void SettingsScreenState::logout() {
    Platform::instance().haptics().mediumImpact();
    // Must come before load(), which derives the signed-in flag from the saved email and could
    // otherwise show the old account again.
    AuthService::logout();
    load();
    snack(QStringLiteral("logout_success"));
}

void SettingsScreenState::openPrivacyPolicy() {
    Platform::instance().haptics().selectionClick();
    fireAndForget(_openPrivacyPolicy(), QStringLiteral("Privacy page error: "));
}

QCoro::Task<> SettingsScreenState::_openPrivacyPolicy() {
    const QUrl url(AppSettings::instance().value(QStringLiteral("privacy_url")));
    try {
        // A launcher that answers false and one that throws give different messages; only the
        // second carries an error text.
        if (!co_await Platform::instance().urlLauncher().launchUrl(url))
            snack(QStringLiteral("error_open_privacy"));
    } catch (...) {
        SnackBarService::instance().show(
            text(QStringLiteral("error_open_link"),
                 {{QStringLiteral("error"), errorText(std::current_exception())}}));
    }
}

void SettingsScreenState::exitApp() {
    fireAndForget(_exitApp(), QStringLiteral("Exit error: "));
}

QCoro::Task<> SettingsScreenState::_exitApp() {
    const RequestTicket alive = _lifetime.ticket();
    Platform::instance().haptics().mediumImpact();
    try {
        // Playback ends with a pause, not a stop: a stop rewinds to 0 and the save made as the program
        // quits would then store 0, losing the position the next start should resume at. The pause
        // stores the song and its position, and the quit-time save stores the same again.
        PlayerService& player = PlayerService::instance();
        if (player.isAttached() && player.audioHandler() && player.playing())
            co_await player.audioHandler()->pause();
    } catch (...) {
        // A failed pause is only logged, so it cannot keep the app from closing.
        debugLog(QStringLiteral("Exit error: ") + errorText(std::current_exception()));
    }
    if (alive)
        Platform::instance().windowCloser().requestClose();
}

void SettingsScreenState::authenticate(const QString& email, const QString& password, bool signIn) {
    // The coroutine raises this flag before its first wait, so a second press during a request is
    // dropped, without an authFinished of its own.
    if (_authBusy)
        return;
    fireAndForget(_authenticate(email.trimmed(), password.trimmed(), signIn),
                  QStringLiteral("Network Error: "));
}

QCoro::Task<> SettingsScreenState::_authenticate(QString email, QString password, bool signIn) {
    const RequestTicket alive = _lifetime.ticket();
    Platform::instance().haptics().mediumImpact();
    _authBusy = true;
    Q_EMIT authBusyChanged();
    const AuthResult result = co_await AuthService::authenticate(email, signIn, password);
    if (!alive)
        co_return;
    _authBusy = false;
    Q_EMIT authBusyChanged();
    if (result.success) {
        // The reload comes before authFinished so that its listeners already read the new email
        // and signed-in flag. It is a wait of its own, hence the second test of the ticket.
        co_await _load();
        if (!alive)
            co_return;
        SnackBarService::instance().show(result.message, SnackBarService::Success);
    } else {
        SnackBarService::instance().show(result.message, SnackBarService::Error);
    }
    Q_EMIT authFinished(result.success, result.message);
}

void SettingsScreenState::chooseTheme(const QString& name) {
    Platform::instance().haptics().selectionClick();
    AppThemeManager::instance().changeThemeByName(name);
}

void SettingsScreenState::chooseLanguage(const QString& code) {
    Platform::instance().haptics().selectionClick();
    LocaleService::instance().selectLanguage(code);
}
