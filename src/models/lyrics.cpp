// SPDX-License-Identifier: GPL-3.0-or-later
#include "models/lyrics.h"

// Gives the lyric languages their names and order, and keeps one list of lines per language. The
// order of allLyricsLanguages decides the order of availableLanguages.
QString lyricsLanguageName(LyricsLanguage language) {
    switch (language) {
    case LyricsLanguage::original:
        return QStringLiteral("original");
    case LyricsLanguage::english:
        return QStringLiteral("english");
    case LyricsLanguage::romanized:
        return QStringLiteral("romanized");
    }
    // Reached only by a value outside the enum, such as one cast from an integer.
    return QStringLiteral("original");
}

const QList<LyricsLanguage>& allLyricsLanguages() {
    // Built once on first use and kept until the program ends, so the returned reference stays
    // valid.
    static const QList<LyricsLanguage> all = {LyricsLanguage::original, LyricsLanguage::english,
                                              LyricsLanguage::romanized};
    return all;
}

LyricsBundle::LyricsBundle(const QMap<LyricsLanguage, QList<TimedLyricLine>>& lines, QString plainText,
                           bool instrumental)
    : _plainText(std::move(plainText)), _instrumental(instrumental) {
    // QMap keeps its keys sorted, which is the order original, english, romanized.
    for (auto it = lines.begin(); it != lines.end(); ++it) {
        QList<TimedLyricLine> copy = it.value();
        // Copying a QList only shares its data; detach makes this copy separate at once.
        copy.detach();
        _lines.insert(it.key(), copy);
    }
}

QList<TimedLyricLine> LyricsBundle::linesFor(LyricsLanguage language) const {
    // A missing language gives an empty list and adds no entry to the map.
    return _lines.value(language);
}

QList<LyricsLanguage> LyricsBundle::availableLanguages() const {
    QList<LyricsLanguage> out;
    for (LyricsLanguage language : allLyricsLanguages()) {
        // A language stored with an empty list is left out, just like a missing one.
        if (!_lines.value(language).isEmpty())
            out.append(language);
    }
    return out;
}
