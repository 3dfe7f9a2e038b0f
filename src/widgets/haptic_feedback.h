// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

/// Haptic feedback for QML views (no motor on desktops: the platform counts the requests).
class HapticFeedback : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    explicit HapticFeedback(QObject* parent = nullptr) : QObject(parent) {}
    Q_INVOKABLE void lightImpact();
    Q_INVOKABLE void selectionClick();
};
