// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

class QJSEngine;
class QQmlEngine;

/// The user's small local profile: a display name and one of sixteen avatar pictures, kept in the
/// preferences store. Changes are handed to the account service unless the caller says otherwise.
class ProfileService : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    /// The Qt resource addresses of the sixteen avatars, in index order.
    Q_PROPERTY(QStringList avatarSources READ avatarSources CONSTANT)
public:
    static ProfileService& instance();
    static ProfileService* create(QQmlEngine*, QJSEngine*);
    QStringList avatarSources() const;

    static inline const QString kDefaultName = QStringLiteral("Tembro User");
    static constexpr int kAvatarCount = 16;

    /// The sixteen avatar assets, indexed 0 to 15: boys 01–08, then girls 01–08.
    static const QStringList& avatarAssets();
    /// The Qt resource address of avatar @p index ("qrc:/assets/avatars/…"); index 0's when out of range.
    static QString avatarSource(int index);

    QCoro::Task<QString> getName();
    /// Stores the trimmed name, or the default name when nothing is left after trimming.
    QCoro::Task<> setName(QString name, bool syncCloud = true);
    QCoro::Task<int> getAvatar();
    QCoro::Task<> setAvatar(int index, bool syncCloud = true);
    /// Forgets name and avatar locally; nothing is sent.
    QCoro::Task<> resetProfile();

Q_SIGNALS:
    /// The stored name or avatar changed.
    void changed();

private:
    ProfileService() = default;
};
