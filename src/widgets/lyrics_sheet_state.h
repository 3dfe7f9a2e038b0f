// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "models/lyrics.h"
#include "models/song.h"
#include "platform/latest_request.h"

#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <cstdint>
#include <optional>
#include <vector>

/// The lyrics sheet: loads a song's lyrics once, follows the playing position with the highlighted
/// line, asks the view to bring that line to the middle, switches language, and seeks to a line.
class LyricsSheetState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    /// The lyrics could not be looked for at all (no data folder).
    Q_PROPERTY(bool failed READ failed NOTIFY stateChanged)
    /// "title — artist" of the song the sheet was opened with.
    Q_PROPERTY(QString songLine READ songLine NOTIFY stateChanged)
    Q_PROPERTY(int selectedLanguage READ selectedLanguage NOTIFY stateChanged)
    Q_PROPERTY(QString selectedLanguageKey READ selectedLanguageKey NOTIFY stateChanged)
    Q_PROPERTY(bool languageButtonEnabled READ languageButtonEnabled NOTIFY stateChanged)
    /// One entry per language with lines: {language, labelKey, selected}.
    Q_PROPERTY(QVariantList languages READ languages NOTIFY stateChanged)
    /// The words of the selected language, one entry per timed line.
    Q_PROPERTY(QStringList lineTexts READ lineTexts NOTIFY stateChanged)
    Q_PROPERTY(bool hasLines READ hasLines NOTIFY stateChanged)
    /// Words without timing, shown when nothing synced was found.
    Q_PROPERTY(QString plainText READ plainText NOTIFY stateChanged)
    Q_PROPERTY(bool instrumental READ instrumental NOTIFY stateChanged)
    Q_PROPERTY(int activeIndex READ activeIndex NOTIFY activeIndexChanged)
    Q_PROPERTY(qint64 position READ position NOTIFY activeIndexChanged)
    /// Set by the view while its list is on screen; centring waits for it.
    Q_PROPERTY(bool listAttached READ listAttached WRITE setListAttached NOTIFY listAttachedChanged)

public:
    explicit LyricsSheetState(QObject* parent = nullptr);

    /// The line playing at @p position: the last whose time is at or before it, the first line before
    /// the first time; -1 for no lines. @p times are sorted.
    static int _activeIndexFor(const std::vector<int64_t>& times, int64_t position);
    /// Translation key of a language's name.
    static QString _lyricsLanguageLabel(LyricsLanguage language);

    bool loading() const { return _loading; }
    bool failed() const { return _failed; }
    QString songLine() const;
    int selectedLanguage() const { return int(_selectedLanguage); }
    QString selectedLanguageKey() const { return _lyricsLanguageLabel(_selectedLanguage); }
    bool languageButtonEnabled() const { return _bundle && !_bundle->availableLanguages().isEmpty(); }
    QVariantList languages() const;
    QStringList lineTexts() const { return _texts; }
    bool hasLines() const { return !_times.empty(); }
    QString plainText() const { return _bundle ? _bundle->plainText() : QString(); }
    bool instrumental() const { return _bundle && _bundle->instrumental(); }
    int activeIndex() const { return _activeIndex; }
    qint64 position() const { return _position; }
    bool listAttached() const { return _listAttached; }
    void setListAttached(bool attached);

    /// Opens the sheet on @p song (a Song or its JSON map) and the playing engine's position.
    Q_INVOKABLE void start(const QVariant& song);
    /// Loads again after a failure.
    Q_INVOKABLE void retry();
    /// The language selector opens: a light tap.
    Q_INVOKABLE void languageSelectorOpened();
    /// Shows @p language (a LyricsLanguage value) and centres its line at once.
    Q_INVOKABLE void selectLanguage(int language);
    /// Seeks playback to the start of line @p index of the selected language.
    Q_INVOKABLE void seekToLine(int index);
    /// One position of the engine, in milliseconds: moves the highlight.
    Q_INVOKABLE void setPosition(qint64 positionMs);
    /// Centres the active line if it is not the one centred last.
    Q_INVOKABLE void _centerActiveLine(int index);

    /// Shows @p bundle as if it had just loaded (tests and benchmarks).
    void _showBundle(const LyricsBundle& bundle);

Q_SIGNALS:
    void stateChanged();
    void activeIndexChanged();
    void listAttachedChanged();
    /// The view scrolls line @p index to the middle of the list.
    void centreRequested(int index);
    /// A seek was asked for (whole milliseconds).
    void seekRequested(qint64 positionMs);

private:
    QCoro::Task<> _loadLyrics();
    /// The song playing is the sheet's and its tags arrived: look again with them.
    void _followTags();
    void _rebuildLines();
    void _updateActive();

    std::optional<Song> _song;
    LyricsLanguage _selectedLanguage = LyricsLanguage::original;
    bool _loading = true;
    bool _failed = false;
    std::optional<LyricsBundle> _bundle;
    std::vector<int64_t> _times;
    QStringList _texts;
    int _activeIndex = -1;
    int _lastCentredIndex = -1;
    qint64 _position = 0;
    bool _listAttached = false;
    LatestRequest _load;
    QMetaObject::Connection _positionSubscription;
    QMetaObject::Connection _songSubscription;
};
