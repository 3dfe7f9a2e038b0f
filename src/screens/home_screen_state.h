// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

/// The home screen: its six tabs and the selected one.
class HomeScreenState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int currentTab READ currentTab WRITE setCurrentTab NOTIFY currentTabChanged)
    Q_PROPERTY(QVariantList tabs READ tabs CONSTANT)
    Q_PROPERTY(QString tabBarKey READ tabBarKey NOTIFY tabBarKeyChanged)

public:
    static constexpr int tabCount = 6;

    explicit HomeScreenState(QObject* parent = nullptr);

    int currentTab() const { return _currentTab; }
    /// Selects tab @p index (0 … 5); other indexes are ignored.
    void setCurrentTab(int index);
    /// Each tab's object name, icon, label key, screen and view address (empty until built), in order.
    QVariantList tabs() const;
    /// "home_tabs_" and the language code: a new key rebuilds the tab bar from scratch.
    QString tabBarKey() const;

Q_SIGNALS:
    void currentTabChanged();
    void tabBarKeyChanged();

private:
    int _currentTab = 0;
};
