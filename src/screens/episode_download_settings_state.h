// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

/// The settings page's limit on the room downloaded episodes take (stored in
/// "episode_download_limit_mb" at once; downloads that would pass it are refused).
class EpisodeDownloadSettingsState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    /// Megabytes, kMinMb … kMaxMb in steps of kStepMb.
    Q_PROPERTY(int limitMb READ limitMb WRITE setLimitMb NOTIFY changed)
    /// The limit as the current language writes a size.
    Q_PROPERTY(QString limitText READ limitText NOTIFY changed)

public:
    static constexpr int kMinMb = 256;
    static constexpr int kMaxMb = 51200;
    static constexpr int kStepMb = 256;

    explicit EpisodeDownloadSettingsState(QObject* parent = nullptr);
    int limitMb() const;
    void setLimitMb(int mb);
    QString limitText() const;

Q_SIGNALS:
    void changed();
};
