// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFont>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

/**
 * @brief One notifier for "the theme or the language changed"; every themed, translated view follows it.
 *
 * It also carries what the root derives from the language: the font family and the layout direction.
 */
class AppUiListenable : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(AppUi)
    QML_SINGLETON
    Q_PROPERTY(int revision READ revision NOTIFY changed)
    Q_PROPERTY(QString fontFamily READ fontFamily NOTIFY changed)
    Q_PROPERTY(bool layoutMirrored READ layoutMirrored NOTIFY changed)
    Q_PROPERTY(double lineHeight READ lineHeight NOTIFY changed)
    Q_PROPERTY(QString languageCode READ languageCode NOTIFY changed)

public:
    /// The process-wide notifier; QML's AppUi is the same object.
    static AppUiListenable& instance();
    static AppUiListenable* create(QQmlEngine*, QJSEngine*);

    /// Counts the notifications so far; bindings that read it re-evaluate on every one.
    int revision() const { return _revision; }
    QString languageCode() const;
    /// The text font of the current language (the root's text theme).
    QString fontFamily() const;
    /// The proportional line height of wrapped text in the current language.
    double lineHeight() const;
    /// Right-to-left languages mirror the whole layout.
    bool layoutMirrored() const;
    /// How far a one-line label moves down (up when negative) so that its ink is centred where its line
    /// box is: `label.height / 2 - label.baselineOffset` is the box's centre below the baseline.
    Q_INVOKABLE qreal inkShift(const QFont& font, const QString& text, qreal boxCentreBelowBaseline) const;
    /// How far the ink of a one-line text reaches above its baseline.
    Q_INVOKABLE qreal inkAboveBaseline(const QFont& font, const QString& text) const;

Q_SIGNALS:
    void changed();

private:
    AppUiListenable();
    void _notify();
    int _revision = 0;
};
