// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/channels.h"
#include "platform/media_renderers.h"
#include "services/remote_transport.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTimer>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <optional>

class QQmlEngine;
class QJSEngine;

/// The desktop's native side of the cast channel: sends radio stations and podcast episodes to a UPnP/
/// DLNA media renderer of the local network and follows what the renderer does. The cast sheet lists
/// the renderers and chooses one; "castMedia" then plays the stream there and pauses local playback.
class RendererCastService : public QObject, public RemoteTransport {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    /// The renderers found: maps of udn, name, model and icon.
    Q_PROPERTY(QVariantList renderers READ renderers NOTIFY renderersChanged)
    /// The sheet is open and no renderer has answered yet.
    Q_PROPERTY(bool searching READ searching NOTIFY searchChanged)
    /// The sheet has looked for a while and found none.
    Q_PROPERTY(bool nothingFound READ nothingFound NOTIFY searchChanged)
    /// A cast is on (from the first request until stopped or handed back).
    Q_PROPERTY(bool active READ active NOTIFY stateChanged)
    /// "connecting", "playing", "paused", "buffering", "stopped" or "lost"; empty while not casting.
    Q_PROPERTY(QString state READ stateName NOTIFY stateChanged)
    Q_PROPERTY(bool playing READ playing NOTIFY stateChanged)
    Q_PROPERTY(QString deviceName READ deviceName NOTIFY stateChanged)
    /// The translated line that says where the sound plays ("Playing on Living Room TV").
    Q_PROPERTY(QString statusText READ statusText NOTIFY stateChanged)
    /// The renderer's volume 0 … 100; -1 while unknown.
    Q_PROPERTY(int volume READ volume NOTIFY volumeChanged)

public:
    enum class State { idle, connecting, playing, paused, buffering, stopped, lost };

    static constexpr int kNothingFoundMs = 5000;
    static constexpr int kPollMs = 4000;
    /// How long a stream's server may take to tell its type before a cast goes ahead without it.
    static constexpr int kProbeTimeoutMs = 1000;
    static constexpr int kMaxLastChangeBytes = 64 * 1024;

    static RendererCastService& instance();
    static RendererCastService* create(QQmlEngine*, QJSEngine*);
    /// Installs the handler of the cast channel.
    static void registerOn(ChannelRegistry& registry);

    /// The DIDL-Lite description of one item, as SetAVTransportURI sends it.
    static QString _didlFor(const QString& url, const QString& title, const QString& artist,
                            const QString& artworkUrl, bool isLive, const QString& mimeType);
    /// The type to announce for @p url from its file name; empty when it tells nothing.
    static QString _mimeTypeFromName(const QString& url);
    /// One value of instance 0 in a LastChange document ("TransportState", "Volume" of the Master
    /// channel); none when absent or the document is not readable or too large.
    static std::optional<QString> _lastChangeValue(const QString& xml, const QString& name);

    QVariantList renderers() const;
    bool searching() const { return _sheetOpen && _listed().isEmpty() && !_waitedLongEnough; }
    bool nothingFound() const { return _sheetOpen && _listed().isEmpty() && _waitedLongEnough; }
    bool active() const { return _state != State::idle; }
    State state() const { return _state; }
    QString stateName() const;
    bool playing() const { return _state == State::playing || _state == State::buffering; }
    QString deviceName() const { return _deviceName; }
    QString statusText() const;
    int volume() const { return _volume; }
    QString selectedUdn() const { return _selected; }

    /// The sheet opened: look for renderers now. The list follows devices until sheetClosed().
    Q_INVOKABLE void sheetOpened();
    Q_INVOKABLE void sheetClosed();
    /// The renderer the next "castMedia" plays on.
    Q_INVOKABLE void choose(const QString& udn);

    Q_INVOKABLE void togglePlayPause();
    Q_INVOKABLE void stopCasting();
    Q_INVOKABLE void setVolume(int volume);
    /// Ends the cast and plays on this computer again.
    Q_INVOKABLE void playHere();

    // While a cast is on, the player's transport is the renderer's.
    bool takesTransport() const override { return active() && _state != State::lost; }
    bool remotePlaying() const override { return playing(); }
    void remotePlay() override;
    void remotePause() override;

    /// The "castMedia" method: plays the stream on the chosen renderer and answers the text to show.
    QCoro::Task<QVariant> castMedia(QVariantMap arguments);
    QCoro::Task<> togglePlayPauseAsync();
    QCoro::Task<> stopCastingAsync();
    QCoro::Task<> setVolumeAsync(int volume);

Q_SIGNALS:
    void renderersChanged();
    void searchChanged();
    void stateChanged();
    void volumeChanged();
    /// A renderer error the user should read (the snack bar shows it).
    void castFailed(const QString& message);

private:
    RendererCastService();
    QList<MediaRendererInfo> _renderersNow() const;
    /// The renderers the sheet shows: those known, but for any that did not answer this opening's check.
    QList<MediaRendererInfo> _listed() const;
    QCoro::Task<> _check(QString udn, quint64 round);
    MediaRenderers& _renderers();
    void _setState(State state);
    void _onLastChange(const QString& udn, const QString& service, const QString& xml);
    void _onRenderersChanged();
    void _lose();
    QCoro::Task<> _poll();
    QCoro::Task<> _stopOn(QString udn);
    /// Reads the device's volume; throws MediaRendererError as the call does.
    QCoro::Task<> _readVolume(quint64 generation);
    static QCoro::Task<QVariant> _handle(QString method, QVariant arguments);
    QString _errorText(const std::exception_ptr& error) const;
    void _endSession();
    void _onCurrentSongChanged();
    QCoro::Task<> _follow(QVariantMap arguments);

    QString _selected;
    QString _udn;
    QString _deviceName;
    QString _castUrl;          ///< the address the device was given last
    QSet<QString> _unanswered; ///< renderers that did not answer the check of this sheet opening
    quint64 _checkRound = 0;
    QSet<QString> _rewatched; ///< services whose lost subscription was asked for again this cast
    State _state = State::idle;
    int _volume = -1;
    bool _sheetOpen = false;
    bool _waitedLongEnough = false;
    bool _polling = false;
    quint64 _volumeWrites = 0;    ///< volume changes sent from here, so a read from before one is dropped
    int _volumeWritesSending = 0; ///< of those, the ones the device has not answered yet
    quint64 _generation = 0;
    QTimer _searchTimer;
    QTimer _pollTimer;
    QPointer<QObject> _connected;
    QHash<QString, QString> _probedTypes; ///< stream address → type told by its server ("" unknown)
};
