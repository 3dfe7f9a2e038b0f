// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "theme/app_theme.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

class QQmlEngine;
class QJSEngine;

/// Holds the theme object of the controller's type; every screen reads its colours here.
class AppThemeManager : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(AppTheme* current READ current NOTIFY changed)

public:
    static AppThemeManager& instance();
    static AppThemeManager* create(QQmlEngine*, QJSEngine*);

    AppTheme* current() const { return _current; }

    /// Picks @p type through the controller (which stores it), then publishes it again.
    QCoro::Task<> changeTheme(AppThemeType type);
    /// QML's form of changeTheme; unknown names are ignored.
    Q_INVOKABLE void changeThemeByName(const QString& name);

Q_SIGNALS:
    void changed();

private:
    AppThemeManager();
    void _onThemeChanged();
    AppTheme* _current = nullptr;
};
