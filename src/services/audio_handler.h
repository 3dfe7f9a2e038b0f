// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

/// The media-session audio handler: owns the queue and the audio engine.
class KorvaneAudioHandler : public QObject {
    Q_OBJECT
public:
    explicit KorvaneAudioHandler(QObject* parent = nullptr);
};
