// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/latest_request.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

/// The about dialog's behaviour: the version it shows and the store card's button.
class AboutDialogState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    /// Empty while the package info has not answered; the dialog then shows "…".
    Q_PROPERTY(QString versionName READ versionName CONSTANT)
    Q_PROPERTY(QString buildNumber READ buildNumber CONSTANT)

public:
    explicit AboutDialogState(QObject* parent = nullptr) : QObject(parent) {}
    QString versionName() const;
    QString buildNumber() const;

    /// Opens the maker's store page; tells the user when that failed and the dialog is still there.
    Q_INVOKABLE void visitStore();
    QCoro::Task<bool> _visitStore();

private:
    Lifetime _lifetime;
};
