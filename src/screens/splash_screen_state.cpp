// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/splash_screen_state.h"

SplashScreenState::SplashScreenState(QObject* parent) : QObject(parent) {
    _timer.setSingleShot(true);
    // The timer dies with the state, so a splash that is already gone never hands over.
    connect(&_timer, &QTimer::timeout, this, [this] {
        if (_handedOver)
            return;
        _handedOver = true;
        Q_EMIT handedOverChanged();
        Q_EMIT handover();
    });
}

void SplashScreenState::start() {
    if (_handedOver || _timer.isActive())
        return;
    _timer.start(handoverDelay());
}
