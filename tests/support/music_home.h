// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <chrono>

/// A private home whose Music folder holds the given songs, each a link to one generated tone (one
/// encoding however many songs). It is HOME for its lifetime; the real HOME comes back afterwards.
class MusicHome {
public:
    /// @p music is relative to the Music folder; @p elsewhere to a folder beside the home (files the
    /// library must not find, such as one opened from the command line).
    explicit MusicHome(const QStringList& music,
                       std::chrono::milliseconds toneLength = std::chrono::seconds(20),
                       const QStringList& elsewhere = {});
    ~MusicHome();
    MusicHome(const MusicHome&) = delete;
    MusicHome& operator=(const MusicHome&) = delete;

    /// Another song in the Music folder; answers its path.
    QString addSong(const QString& relative) const;
    /// The path of a file given in @p elsewhere.
    QString elsewhere(const QString& relative) const;

    QString home;
    QString tone;

private:
    QString link(const QString& path) const;

    QTemporaryDir _dir;
    QByteArray _savedHome;
};
