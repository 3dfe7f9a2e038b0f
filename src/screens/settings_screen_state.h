// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/latest_request.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

/**
 * @brief The settings page: profile, account, appearance, library data, about and exit.
 *
 * The avatar shown may differ from the stored one until "save profile"; the signed-in flag changes only
 * through load (after a sign-in or sign-up, a logout or a reset).
 */
class SettingsScreenState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString name READ name NOTIFY changed)
    Q_PROPERTY(int avatarIndex READ avatarIndex WRITE setAvatarIndex NOTIFY changed)
    Q_PROPERTY(bool signedIn READ signedIn NOTIFY changed)
    Q_PROPERTY(QString email READ email NOTIFY changed)
    /// Empty until the package info answered.
    Q_PROPERTY(QString versionName READ versionName CONSTANT)
    Q_PROPERTY(QString buildNumber READ buildNumber CONSTANT)
    /// A sign-in or sign-up is under way.
    Q_PROPERTY(bool authBusy READ authBusy NOTIFY authBusyChanged)

public:
    explicit SettingsScreenState(QObject* parent = nullptr);

    QString name() const { return _name; }
    int avatarIndex() const { return _avatarIndex; }
    void setAvatarIndex(int index);
    bool signedIn() const { return _signedIn; }
    QString email() const { return _email; }
    QString versionName() const;
    QString buildNumber() const;
    bool authBusy() const { return _authBusy; }

    /// Reads the profile and the account state. A stored name that is empty or one of the product's
    /// own names is replaced by the default user name, locally only.
    QCoro::Task<> _load();
    Q_INVOKABLE void load();
    /// Stores @p name and the shown avatar, both synced.
    Q_INVOKABLE void saveProfile(const QString& name);
    Q_INVOKABLE void clearFavorites();
    Q_INVOKABLE void clearRecentlyPlayed();
    /// After the confirmation: clears all local data, then the server's copy; stays signed in.
    Q_INVOKABLE void resetEverything();
    QCoro::Task<bool> _resetEverything();
    Q_INVOKABLE void logout();
    Q_INVOKABLE void openPrivacyPolicy();
    /// After the confirmation: stops playback (keeping the position) and closes the app.
    Q_INVOKABLE void exitApp();
    QCoro::Task<> _exitApp();
    /// Signs in (@p signIn) or up; answers through authFinished.
    Q_INVOKABLE void authenticate(const QString& email, const QString& password, bool signIn);
    Q_INVOKABLE void chooseTheme(const QString& name);
    Q_INVOKABLE void chooseLanguage(const QString& code);

Q_SIGNALS:
    void changed();
    void authBusyChanged();
    void authFinished(bool success, const QString& message);

private:
    QCoro::Task<> _saveProfile(QString name);
    QCoro::Task<> _authenticate(QString email, QString password, bool signIn);
    QCoro::Task<> _openPrivacyPolicy();

    QString _name;
    int _avatarIndex = 0;
    bool _signedIn = false;
    QString _email;
    bool _authBusy = false;
    Lifetime _lifetime;
};
