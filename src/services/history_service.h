// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "models/song.h"

#include <QList>
#include <QObject>

#include <QCoroTask>

/// Which local songs were played most recently, and how often each was played. Everything lives in
/// the preferences store; nothing is held in memory.
class HistoryService : public QObject {
    Q_OBJECT
public:
    static HistoryService& instance();

    static constexpr int kMaxRecent = 100;

    /// Records one play of the local song @p songId. Throws FormatException when the stored counts are
    /// damaged (the recent list is stored all the same, and the counts stay as they were).
    QCoro::Task<> recordPlay(int64_t songId);
    /// The remembered songs that are in @p localSongs, most recent first, at most 100.
    QCoro::Task<QList<Song>> getRecentlyPlayed(QList<Song> localSongs);
    /// Forgets all plays.
    QCoro::Task<> clearHistory();

    /// The stored count of plays of @p songId (0 when none or unreadable).
    int64_t playCount(int64_t songId) const;

Q_SIGNALS:
    /// The recent list or the counts changed.
    void changed();

private:
    HistoryService() = default;
};
