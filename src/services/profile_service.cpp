// SPDX-License-Identifier: GPL-3.0-or-later
#include "services/profile_service.h"

#include "platform/async.h"
#include "platform/platform.h"
#include "platform/preference_keys.h"
#include "services/auth_service.h"

#include <QJSEngine>

namespace {

// The upload is started but not awaited, so a setter completes without its outcome and the local
// value stands even if the upload fails.
void syncToCloud(AuthService::ProfilePatch patch) {
    fireAndForget(AuthService::syncProfileToCloud(std::move(patch)),
                  QStringLiteral("syncProfileToCloud failed: "));
}

} // namespace

ProfileService& ProfileService::instance() {
    static ProfileService* s = new ProfileService();
    return *s;
}

// QML receives the same object that C++ gets from instance(), so a change made from either side
// reaches the listeners of both.
ProfileService* ProfileService::create(QQmlEngine*, QJSEngine*) {
    ProfileService* s = &instance();
    QJSEngine::setObjectOwnership(s, QJSEngine::CppOwnership); // lives for the whole process
    return s;
}

QStringList ProfileService::avatarSources() const {
    QStringList out;
    for (int i = 0; i < kAvatarCount; ++i)
        out.append(avatarSource(i));
    return out;
}

const QStringList& ProfileService::avatarAssets() {
    static const QStringList assets = [] {
        QStringList out;
        for (const char* kind : {"boy", "girl"}) {
            // The position in this list is the stored avatar index: "girl" with i = 3 lands at 8 +
            // 2 = 10 as girl_03.png. Reordering the entries would change the picture behind
            // indexes already saved.
            for (int i = 1; i <= 8; ++i)
                out.append(QStringLiteral("assets/avatars/%1_%2.png")
                               .arg(QLatin1String(kind))
                               .arg(i, 2, 10, QLatin1Char('0')));
        }
        return out;
    }();
    return assets;
}

QString ProfileService::avatarSource(int index) {
    const QStringList& assets = avatarAssets();
    // QList::value returns the fallback for a negative or too large index, so -1 and 16 both give
    // boy_01.png.
    return QStringLiteral("qrc:/") + assets.value(index, assets.first());
}

QCoro::Task<QString> ProfileService::getName() {
    co_return Platform::instance().preferences().getString(pref_keys::profileName).value_or(kDefaultName);
}

QCoro::Task<> ProfileService::setName(QString name, bool syncCloud) {
    const QString trimmed = name.trimmed();
    const QString stored = trimmed.isEmpty() ? kDefaultName : trimmed;
    // Refused, the old name simply stays (getName answers it); nothing is left half changed.
    (void)Platform::instance().preferences().setString(pref_keys::profileName, stored);
    Q_EMIT changed();
    if (syncCloud && !AuthService::suppressCloudSync) {
        AuthService::ProfilePatch patch;
        patch.displayName = stored;
        syncToCloud(std::move(patch));
    }
    co_return;
}

QCoro::Task<int> ProfileService::getAvatar() {
    co_return int(Platform::instance().preferences().getInt(pref_keys::profileAvatar).value_or(0));
}

// Every caller passes a picker index or a value the server got from one; the index is stored as given.
QCoro::Task<> ProfileService::setAvatar(int index, bool syncCloud) {
    // As with the name: refused, the old avatar simply stays.
    (void)Platform::instance().preferences().setInt(pref_keys::profileAvatar, index);
    Q_EMIT changed();
    if (syncCloud && !AuthService::suppressCloudSync) {
        AuthService::ProfilePatch patch;
        patch.avatarIndex = index;
        syncToCloud(std::move(patch));
    }
    co_return;
}

QCoro::Task<> ProfileService::resetProfile() {
    PreferencesStore& prefs = Platform::instance().preferences();
    // Refused, the old name and avatar simply stay, as after no reset.
    (void)prefs.remove(pref_keys::profileName);
    (void)prefs.remove(pref_keys::profileAvatar);
    Q_EMIT changed();
    co_return;
}
