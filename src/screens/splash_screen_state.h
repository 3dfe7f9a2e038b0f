// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

/// The splash's clock: it asks for the hand-over to the main navigation once, after the delay.
class SplashScreenState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int handoverDelay READ handoverDelay CONSTANT)
    Q_PROPERTY(int masterDuration READ masterDuration CONSTANT)
    Q_PROPERTY(int glowDuration READ glowDuration CONSTANT)
    Q_PROPERTY(int crossFadeDuration READ crossFadeDuration CONSTANT)
    Q_PROPERTY(bool handedOver READ handedOver NOTIFY handedOverChanged)

public:
    explicit SplashScreenState(QObject* parent = nullptr);

    int handoverDelay() const { return 1480; }
    int masterDuration() const { return 1800; }
    int glowDuration() const { return 2200; }
    int crossFadeDuration() const { return 500; }
    bool handedOver() const { return _handedOver; }

    /// Called when the splash is first shown; starts the hand-over clock once.
    Q_INVOKABLE void start();

Q_SIGNALS:
    /// The splash should now be replaced by the main navigation.
    void handover();
    void handedOverChanged();

private:
    QTimer _timer;
    bool _handedOver = false;
};
