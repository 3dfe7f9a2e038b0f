// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/latest_request.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

/// The Studio page: the 8D orbit, the speed/pitch preset, beat-sync lighting, "follow the music" and
/// "reduce motion", each acting through the effects service, whose state the page shows.
class StudioScreenState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool orbit8d READ orbit8d NOTIFY orbit8dChanged)
    /// 0 normal, 1 slowed + reverb, 2 nightcore.
    Q_PROPERTY(int preset READ preset NOTIFY presetChanged)
    Q_PROPERTY(bool beatSyncLighting READ beatSyncLighting NOTIFY beatSyncLightingChanged)
    Q_PROPERTY(bool followMusic READ followMusic NOTIFY followMusicChanged)
    Q_PROPERTY(bool reduceMotion READ reduceMotion NOTIFY reduceMotionChanged)
    /// The desktop asks for less motion: the backgrounds hold still whatever the switch says.
    Q_PROPERTY(bool desktopReducesMotion READ desktopReducesMotion NOTIFY desktopReducesMotionChanged)

public:
    explicit StudioScreenState(QObject* parent = nullptr);

    bool orbit8d() const;
    int preset() const;
    bool beatSyncLighting() const;
    bool followMusic() const;
    bool reduceMotion() const;
    bool desktopReducesMotion() const;

    /// The switch and the card both flip the orbit; the service keeps the truth.
    Q_INVOKABLE void toggleOrbit();
    Q_INVOKABLE void selectPreset(int preset);
    Q_INVOKABLE void setBeatSyncLighting(bool enabled);
    Q_INVOKABLE void setFollowMusic(bool enabled);
    Q_INVOKABLE void setReduceMotion(bool enabled);
    /// A card's tap: a light haptic tap.
    Q_INVOKABLE void tapFeedback();

Q_SIGNALS:
    void orbit8dChanged();
    void presetChanged();
    void beatSyncLightingChanged();
    void followMusicChanged();
    void reduceMotionChanged();
    void desktopReducesMotionChanged();

private:
    QCoro::Task<> _setBeatSync(bool enabled);
    Lifetime _lifetime;
};
