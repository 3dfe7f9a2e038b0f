// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "models/song.h"

#include <QList>
#include <QObject>

/**
 * @brief The stations and episodes played last, newest first, each once (at most kMax), kept under
 * "recent_online_played" as song records. The local Recent list stays local; this is its online
 * neighbour.
 */
class RecentOnline : public QObject {
    Q_OBJECT
public:
    static constexpr int kMax = 30;
    static RecentOnline& instance();

    QList<Song> items() const;
    /// Notes a play of @p song when it is a station or an episode.
    void record(const Song& song);

Q_SIGNALS:
    void changed();

private:
    RecentOnline() = default;
};
