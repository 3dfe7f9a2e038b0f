// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "theme/theme_type.h"

#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

class QQmlEngine;
class QJSEngine;

/// Holds and stores the chosen theme type under "selected_theme". Process-wide, created on first use.
class ThemeController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString currentName READ currentName WRITE setCurrentName NOTIFY changed)
    Q_PROPERTY(QStringList themeNames READ themeNames CONSTANT)

public:
    static ThemeController& instance();
    static ThemeController* create(QQmlEngine*, QJSEngine*);

    /**
     * @brief Reads the stored choice: a type name, or the legacy index which is rewritten as a name.
     *
     * Does not notify: it runs before the UI exists.
     */
    QCoro::Task<> load();

    AppThemeType current() const { return _current; }
    /// Stores the new type's name and notifies; choosing the current type again does nothing.
    void setCurrent(AppThemeType type);

    QString currentName() const { return appThemeTypeName(_current); }
    /// QML's way to pick a theme; unknown names are ignored.
    void setCurrentName(const QString& name);
    QStringList themeNames() const { return appThemeTypeNames(); }

    /// Test hook: back to the first-run state without notifying.
    void resetForTest() { _current = AppThemeType::sakura; }

Q_SIGNALS:
    void changed();

private:
    ThemeController() = default;
    AppThemeType _current = AppThemeType::sakura;
};
