// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "models/song.h"
#include "platform/platform_interfaces.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <optional>

class KorvaneAudioHandler;

/// What every view of "now playing" shows: the current song's fields, the engine's playing flag, its
/// position and duration, all as the player service passes them on, also when its handler is attached
/// after the view was made. The mini player and the player screen build on it.
class PlaybackViewState : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool hasSong READ hasSong NOTIFY songChanged)
    /// The song's JSON fields (empty without a song), for the heart and the sheets.
    Q_PROPERTY(QVariantMap song READ songMap NOTIFY songChanged)
    Q_PROPERTY(qint64 songId READ songId NOTIFY songChanged)
    Q_PROPERTY(QString title READ title NOTIFY songChanged)
    Q_PROPERTY(QString artist READ artist NOTIFY songChanged)
    Q_PROPERTY(QString artworkUrl READ artworkUrl NOTIFY songChanged)
    Q_PROPERTY(bool isRadio READ isRadio NOTIFY songChanged)
    Q_PROPERTY(bool isPodcast READ isPodcast NOTIFY songChanged)
    Q_PROPERTY(bool isLocal READ isLocal NOTIFY songChanged)
    /// The placeholder icon of the artwork slot: "radio", "podcasts" or "note".
    Q_PROPERTY(QString placeholderIcon READ placeholderIcon NOTIFY songChanged)
    /// What a radio station says is on air now; empty otherwise.
    Q_PROPERTY(QString streamTitle READ streamTitle NOTIFY streamTitleChanged)
    Q_PROPERTY(bool playing READ playing NOTIFY playingChanged)
    /// Engine position in milliseconds (0 before the first event).
    Q_PROPERTY(qint64 position READ position NOTIFY progressChanged)
    /// Engine duration in milliseconds, -1 while the engine knows none.
    Q_PROPERTY(qint64 engineDuration READ engineDuration NOTIFY progressChanged)

public:
    explicit PlaybackViewState(QObject* parent = nullptr);

    bool hasSong() const { return _song.has_value(); }
    const std::optional<Song>& currentSong() const { return _song; }
    QVariantMap songMap() const;
    qint64 songId() const { return _song ? _song->id : 0; }
    QString title() const { return _song ? _song->title : QString(); }
    /// The artist as the views show it (a missing one in the user's language).
    QString artist() const;
    QString artworkUrl() const { return _song ? _song->artworkUrl.value_or(QString()) : QString(); }
    bool isRadio() const { return _song && _song->sourceKind == SongSourceKind::radio; }
    bool isPodcast() const { return _song && _song->sourceKind == SongSourceKind::podcast; }
    bool isLocal() const { return _song && _song->sourceKind == SongSourceKind::local; }
    QString placeholderIcon() const;
    QString streamTitle() const;
    bool playing() const { return _playing; }
    qint64 position() const { return _position; }
    qint64 engineDuration() const { return _engineDuration ? *_engineDuration : -1; }
    std::optional<qint64> engineDurationOrNone() const { return _engineDuration; }

    /// Transport commands through the player service, each with its tap feedback.
    Q_INVOKABLE void previous();
    Q_INVOKABLE void togglePlayPause();
    Q_INVOKABLE void next();

Q_SIGNALS:
    void songChanged();
    void streamTitleChanged();
    void playingChanged();
    void progressChanged();

protected:
    /// Shows @p song (none: nothing is playing); repeats of the same song only refresh its fields.
    void _setSong(std::optional<Song> song);
    /// Reads the current song again from the handler.
    void _refreshSong();
    /// Called once the player service has a handler (at once when it already has one).
    virtual void _onAttached(KorvaneAudioHandler* handler);
    /// The tap feedback of play/pause (the mini player's is a selection click).
    Haptics::Kind _playPauseHaptic = Haptics::Kind::selection;

private:
    void _follow();
    void _setPlaying(bool playing);
    /// A cast is on and its device answers: play/pause and the playing flag are the device's.
    static bool _castControlsTransport();
    bool _effectivePlaying() const;
    void _setProgress(qint64 position, std::optional<qint64> duration);

    std::optional<Song> _song;
    bool _playing = false;
    qint64 _position = 0;
    std::optional<qint64> _engineDuration;
    bool _attached = false;
};
