// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

/// Stand-in for the translation lookup until the language service is wired in: answers the English
/// text of the keys the shared components use (the key itself for any other). Every component looks
/// its texts up through here, so switching to the real lookup is a change in one place.
class EnglishTexts : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    explicit EnglishTexts(QObject* parent = nullptr) : QObject(parent) {}
    Q_INVOKABLE QString text(const QString& key) const;
};
