// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QMap>
#include <QString>

#include <chrono>
#include <cstdint>

/// The three lyric languages, in the order they are offered. Their names appear in cache file names.
enum class LyricsLanguage { original = 0, english = 1, romanized = 2 };

/// "original", "english" or "romanized".
QString lyricsLanguageName(LyricsLanguage language);
/// All three, in order.
const QList<LyricsLanguage>& allLyricsLanguages();

/// One line of synced lyrics: when it starts and its words (trimmed, never empty).
struct TimedLyricLine {
    std::chrono::milliseconds time{0};
    QString text;
    bool operator==(const TimedLyricLine&) const = default;
};

/// The lyrics of one song in up to three languages. Immutable; owned by whoever loaded it.
class LyricsBundle {
public:
    LyricsBundle() = default;
    /// Copies every list; a language that is missing counts as empty.
    explicit LyricsBundle(const QMap<LyricsLanguage, QList<TimedLyricLine>>& lines, QString plainText = {},
                          bool instrumental = false);

    /// The lines of @p language, earliest first; empty when it has none.
    QList<TimedLyricLine> linesFor(LyricsLanguage language) const;
    /// The languages that have at least one line, in the order original, english, romanized.
    QList<LyricsLanguage> availableLanguages() const;

    /// Words without timing for the original language (from the file's tags or the lyrics service),
    /// kept only when no synced source had any line for it. Empty otherwise.
    const QString& plainText() const { return _plainText; }
    /// The lyrics service said the song has no words.
    bool instrumental() const { return _instrumental; }

private:
    QMap<LyricsLanguage, QList<TimedLyricLine>> _lines;
    QString _plainText;
    bool _instrumental = false;
};
