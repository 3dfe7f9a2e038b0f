// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/latest_request.h"
#include "screens/playback_view_state.h"

#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <optional>

/// The full-screen player: the current song, the progress slider with its drag, the transport and the
/// shuffle and repeat toggles, which lock each other. The screen holds no playback state of its own.
class PlayerScreenState : public PlaybackViewState {
    Q_OBJECT
    QML_ELEMENT
    /// Radio, and any song of unknown length that is not local: "streaming_live" instead of a slider.
    Q_PROPERTY(bool streaming READ streaming NOTIFY progressValuesChanged)
    /// D: the engine's duration, else the song's, in milliseconds.
    Q_PROPERTY(qint64 duration READ duration NOTIFY progressValuesChanged)
    Q_PROPERTY(double sliderMax READ sliderMax NOTIFY progressValuesChanged)
    Q_PROPERTY(double sliderValue READ sliderValue NOTIFY progressValuesChanged)
    Q_PROPERTY(bool dragging READ dragging NOTIFY progressValuesChanged)
    Q_PROPERTY(QString dragText READ dragText NOTIFY progressValuesChanged)
    Q_PROPERTY(QString positionText READ positionText NOTIFY progressValuesChanged)
    Q_PROPERTY(QString durationText READ durationText NOTIFY progressValuesChanged)
    Q_PROPERTY(bool showLyricsButton READ isLocal NOTIFY songChanged)

    Q_PROPERTY(bool shuffleEnabled READ shuffleEnabled NOTIFY modesChanged)
    /// 0 off, 1 all, 2 one.
    Q_PROPERTY(int repeatMode READ repeatMode NOTIFY modesChanged)
    Q_PROPERTY(bool shuffleLocked READ shuffleLocked NOTIFY modesChanged)
    Q_PROPERTY(bool repeatLocked READ repeatLocked NOTIFY modesChanged)
    Q_PROPERTY(QString shuffleTooltipKey READ shuffleTooltipKey NOTIFY modesChanged)
    Q_PROPERTY(QString repeatTooltipKey READ repeatTooltipKey NOTIFY modesChanged)

public:
    /// What the progress area shows for one set of inputs.
    struct Progress {
        bool streaming = false;
        int64_t duration = 0; ///< D in milliseconds
        double max = 1;
        double value = 0;
        bool operator==(const Progress&) const = default;
    };

    explicit PlayerScreenState(QObject* parent = nullptr);

    /// mm:ss from whole minutes and seconds, each modulo 60 (hours are not shown).
    static QString _formatDuration(int64_t milliseconds);
    /// The progress area for @p song at engine position @p position, with the engine's duration if it
    /// knows one and the drag position while the user drags.
    static Progress _progressFor(const Song& song, std::optional<int64_t> engineDuration, int64_t position,
                                 std::optional<double> drag);

    bool streaming() const { return _progress.streaming; }
    qint64 duration() const { return _progress.duration; }
    double sliderMax() const { return _progress.max; }
    double sliderValue() const { return _progress.value; }
    bool dragging() const { return _dragPosition.has_value(); }
    QString dragText() const { return _dragPosition ? _formatDuration(int64_t(*_dragPosition)) : QString(); }
    QString positionText() const { return _formatDuration(position()); }
    QString durationText() const { return _formatDuration(_progress.duration); }

    bool shuffleEnabled() const;
    int repeatMode() const;
    bool shuffleLocked() const { return repeatMode() != 0; }
    bool repeatLocked() const { return shuffleEnabled(); }
    QString shuffleTooltipKey() const;
    QString repeatTooltipKey() const;

    /// The slider: drag start and move remember the value, drag end seeks there (whole milliseconds).
    Q_INVOKABLE void dragStarted(double value);
    Q_INVOKABLE void dragMoved(double value);
    Q_INVOKABLE void dragEnded(double value);
    /// A seek without a drag (the arrow keys on the slider), clamped to the song.
    Q_INVOKABLE void seekTo(double value);

    Q_INVOKABLE void toggleShuffle();
    Q_INVOKABLE void cycleRepeatMode();

    /// The app-bar actions and the lyrics pill. The sheets, the card and the cast bridge connect to the
    /// signals below; cast and card need a current song.
    Q_INVOKABLE void castToTv();
    /// Casts the current song to the renderer @p udn chosen in the cast sheet.
    Q_INVOKABLE void castTo(const QString& udn);
    Q_INVOKABLE void showAudioFxSheet();
    Q_INVOKABLE void showHolographicCard();
    Q_INVOKABLE void showLyricsSheet();

Q_SIGNALS:
    void progressValuesChanged();
    void modesChanged();
    /// Requests for the views: the effects sheet, the share card and the lyrics sheet. The cast button
    /// casts at once and shows the answer in a snack bar; castRequested only tells that it was pressed.
    void castRequested(QVariantMap song);
    /// The current song is a web stream: the view opens the sheet of TVs and speakers.
    void castSheetRequested();
    void audioFxSheetRequested();
    void holographicCardRequested(QVariantMap song);
    void lyricsSheetRequested(QVariantMap song);
    /// A seek was asked for (whole milliseconds).
    void seekRequested(qint64 positionMs);

protected:
    void _onAttached(KorvaneAudioHandler* handler) override;

private:
    void _recompute();
    void _cast(const Song& song);

    std::optional<double> _dragPosition;
    Progress _progress;
    QMetaObject::Connection _songStream;
    Lifetime _lifetime;
};
