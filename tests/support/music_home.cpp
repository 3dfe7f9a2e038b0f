// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/music_home.h"

#include "support/audio_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

// Builds a throwaway directory tree and points HOME at it until destruction. The constructor makes
// the tone first, then the Music folder and the links to that tone, and changes the environment
// last, once the old HOME has been saved.
MusicHome::MusicHome(const QStringList& music, std::chrono::milliseconds toneLength,
                     const QStringList& elsewhere) {
    home = _dir.path() + QStringLiteral("/home");
    tone = _dir.path() + QStringLiteral("/tone.wav");
    test_audio::makeTone(tone, QStringLiteral("wavenc"), int(toneLength.count()));
    QDir().mkpath(home + QStringLiteral("/Music"));
    for (const QString& relative : music)
        addSong(relative);
    for (const QString& relative : elsewhere)
        link(this->elsewhere(relative));
    _savedHome = qgetenv("HOME");
    qputenv("HOME", home.toUtf8());
    qunsetenv("USERPROFILE");
}

MusicHome::~MusicHome() {
    qputenv("HOME", _savedHome);
}

QString MusicHome::addSong(const QString& relative) const {
    return link(home + QStringLiteral("/Music/") + relative);
}

QString MusicHome::elsewhere(const QString& relative) const {
    return _dir.path() + QStringLiteral("/elsewhere/") + relative;
}

QString MusicHome::link(const QString& path) const {
    QDir().mkpath(QFileInfo(path).path());
    // Linking does not replace an existing file, so a duplicate name keeps its first link and its
    // path is still returned.
    QFile::link(tone, path);
    return path;
}
