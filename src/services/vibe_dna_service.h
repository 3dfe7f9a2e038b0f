// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "models/song.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QTimer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <cstdint>
#include <functional>

class QJSEngine;
class QQmlEngine;
class PreferencesStore;

/// One level of the listening statistics: from minMinutes (inclusive) to maxMinutes.
struct VibeTier {
    int level = 1;
    int minMinutes = 0;
    int maxMinutes = 200;
    bool operator==(const VibeTier&) const = default;
};

/**
 * @brief The listening statistics ("Vibe DNA"): seconds of listening and how often each song, station
 * and episode was started, with the level, the progress to the next level and the three most played.
 *
 * The counts are keyed by a category name (a local song's title, "Radio · " or "Podcast · " and the
 * title), so songs of one kind and title share a count. Both values live in the preferences store; a
 * one-second listening clock adds the seconds while the engine plays.
 */
class VibeDnaService : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    /// Raised by one after every change the cards should show.
    Q_PROPERTY(int revision READ revision NOTIFY revisionChanged)
    Q_PROPERTY(qint64 totalSeconds READ totalSeconds NOTIFY revisionChanged)
    /// totalSeconds in whole minutes.
    Q_PROPERTY(qint64 minutes READ minutes NOTIFY revisionChanged)
    Q_PROPERTY(int level READ level NOTIFY revisionChanged)
    Q_PROPERTY(double progress READ getProgressToNextLevel NOTIFY revisionChanged)
    /// The progress in whole percent, cut (0.995 shows 99).
    Q_PROPERTY(int progressPercent READ progressPercent NOTIFY revisionChanged)
    /// The top list for the views: maps with "name" and "count".
    Q_PROPERTY(QVariantList topSongs READ topSongsForView NOTIFY revisionChanged)

public:
    static VibeDnaService& instance();
    static VibeDnaService* create(QQmlEngine*, QJSEngine*);

    static const QList<VibeTier>& tiers();
    /// The key a song is counted under.
    static QString categoryName(const Song& song);

    /// Loads the statistics and starts the listening clock. Throws when the store cannot be had.
    QCoro::Task<> init();
    /// Counts one start of @p song. Throws when the counts cannot be written; revision then stays.
    QCoro::Task<> recordPlay(Song song);
    VibeTier getCurrentTier() const;
    double getProgressToNextLevel() const;
    /// At most three (name, count) pairs, highest count first.
    QList<QPair<QString, int64_t>> getTopSongs() const;
    /// Re-reads both keys (a sign-in wrote the server's statistics into the store).
    QCoro::Task<> reloadFromPrefs();
    /// Forgets everything; the account server is not told here.
    QCoro::Task<> resetVibeDna();

    int revision() const { return _revision; }
    int64_t totalSeconds() const { return _totalSeconds; }
    int64_t minutes() const { return _totalSeconds / 60; }
    int level() const { return getCurrentTier().level; }
    int progressPercent() const { return int(getProgressToNextLevel() * 100); }
    QList<QPair<QString, int64_t>> playCounts() const { return _playCounts; }
    QVariantList topSongsForView() const;
    bool clockRunning() const { return _clock.isActive(); }

    /// One tick of the listening clock (the timer calls it every second).
    void _tick();
    /// Whether the engine plays; the player's engine unless a test replaces it.
    std::function<bool()> isPlaying;
    /// Back to the first-run state: nothing counted, no store, clock stopped (tests).
    void resetForTest();

Q_SIGNALS:
    void revisionChanged();

private:
    VibeDnaService();
    void _raiseRevision();
    void _readStore();
    QString _countsJson() const;

    PreferencesStore* _prefs = nullptr;
    int64_t _totalSeconds = 0;
    /// In insertion order: a new name goes to the end.
    QList<QPair<QString, int64_t>> _playCounts;
    int _revision = 0;
    QTimer _clock;
};
