// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QPointer>
#include <QVariantMap>

#include <functional>
#include <optional>

// Maps the desktop's D-Bus traffic onto one handler. Qt routes property reads to the accessors,
// property writes to the setters and method calls to the slots, matching them by name. In the
// other direction notifyChanges, snapshot and _lastSent turn new state into change signals, while
// jumps in the position go out through Seeked. The introspection text, the Q_PROPERTY list and the
// slots describe the same interface, so a change to one must be made in the others too.
class BaseAudioHandler;

/// org.mpris.MediaPlayer2.Player: follows the handler's published queue, media item and playback
/// state, and forwards the desktop's commands to the handler.
class MprisPlayerAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    // Written out so that Position can say it never sends PropertiesChanged (clients poll it and follow
    // Seeked instead); Qt generates no annotations of its own.
    Q_CLASSINFO(
        "D-Bus Introspection",
        "  <interface name=\"org.mpris.MediaPlayer2.Player\">\n"
        "    <method name=\"Next\"/>\n"
        "    <method name=\"Previous\"/>\n"
        "    <method name=\"Pause\"/>\n"
        "    <method name=\"PlayPause\"/>\n"
        "    <method name=\"Stop\"/>\n"
        "    <method name=\"Play\"/>\n"
        "    <method name=\"Seek\">\n"
        "      <arg name=\"Offset\" type=\"x\" direction=\"in\"/>\n"
        "    </method>\n"
        "    <method name=\"SetPosition\">\n"
        "      <arg name=\"TrackId\" type=\"o\" direction=\"in\"/>\n"
        "      <arg name=\"Position\" type=\"x\" direction=\"in\"/>\n"
        "    </method>\n"
        "    <method name=\"OpenUri\">\n"
        "      <arg name=\"Uri\" type=\"s\" direction=\"in\"/>\n"
        "    </method>\n"
        "    <signal name=\"Seeked\">\n"
        "      <arg name=\"Position\" type=\"x\"/>\n"
        "    </signal>\n"
        "    <property name=\"PlaybackStatus\" type=\"s\" access=\"read\"/>\n"
        "    <property name=\"LoopStatus\" type=\"s\" access=\"readwrite\"/>\n"
        "    <property name=\"Rate\" type=\"d\" access=\"readwrite\"/>\n"
        "    <property name=\"Shuffle\" type=\"b\" access=\"readwrite\"/>\n"
        "    <property name=\"Metadata\" type=\"a{sv}\" access=\"read\">\n"
        "      <annotation name=\"org.qtproject.QtDBus.QtTypeName\" value=\"QVariantMap\"/>\n"
        "    </property>\n"
        "    <property name=\"Volume\" type=\"d\" access=\"readwrite\"/>\n"
        "    <property name=\"Position\" type=\"x\" access=\"read\">\n"
        "      <annotation name=\"org.freedesktop.DBus.Property.EmitsChangedSignal\" value=\"false\"/>\n"
        "    </property>\n"
        "    <property name=\"MinimumRate\" type=\"d\" access=\"read\"/>\n"
        "    <property name=\"MaximumRate\" type=\"d\" access=\"read\"/>\n"
        "    <property name=\"CanGoNext\" type=\"b\" access=\"read\"/>\n"
        "    <property name=\"CanGoPrevious\" type=\"b\" access=\"read\"/>\n"
        "    <property name=\"CanPlay\" type=\"b\" access=\"read\"/>\n"
        "    <property name=\"CanPause\" type=\"b\" access=\"read\"/>\n"
        "    <property name=\"CanSeek\" type=\"b\" access=\"read\"/>\n"
        "    <property name=\"CanControl\" type=\"b\" access=\"read\">\n"
        "      <annotation name=\"org.freedesktop.DBus.Property.EmitsChangedSignal\" value=\"false\"/>\n"
        "    </property>\n"
        "  </interface>\n")
    Q_PROPERTY(QString PlaybackStatus READ playbackStatus)
    Q_PROPERTY(QString LoopStatus READ loopStatus WRITE setLoopStatus)
    Q_PROPERTY(double Rate READ rate WRITE setRate)
    Q_PROPERTY(bool Shuffle READ shuffle WRITE setShuffle)
    Q_PROPERTY(QVariantMap Metadata READ metadata)
    Q_PROPERTY(double Volume READ volume WRITE setVolume)
    Q_PROPERTY(qlonglong Position READ position)
    Q_PROPERTY(double MinimumRate READ minimumRate)
    Q_PROPERTY(double MaximumRate READ maximumRate)
    Q_PROPERTY(bool CanGoNext READ canGoNext)
    Q_PROPERTY(bool CanGoPrevious READ canGoPrevious)
    Q_PROPERTY(bool CanPlay READ canPlay)
    Q_PROPERTY(bool CanPause READ canPause)
    Q_PROPERTY(bool CanSeek READ canSeek)
    Q_PROPERTY(bool CanControl READ canControl)
public:
    // The parent must be the object registered on the bus, because Qt looks for adaptors among its
    // direct children. The bus and path are passed in as well, since PropertiesChanged belongs to
    // another D-Bus interface and is not a signal of this class.
    MprisPlayerAdaptor(QObject* parent, BaseAudioHandler* handler, QDBusConnection bus,
                       const QString& objectPath);

    // MPRIS clients understand only Playing, Paused and Stopped here.
    QString playbackStatus() const;
    QString loopStatus() const;
    // Reached when a client writes the property. The D-Bus type is a plain string, so text other
    // than MPRIS's None, Track and Playlist can arrive.
    void setLoopStatus(const QString& status);
    double rate() const;
    void setRate(double rate);
    bool shuffle() const;
    void setShuffle(bool shuffle);
    // QVariantMap travels as a{sv}, the type the introspection text promises.
    QVariantMap metadata() const;
    double volume() const;
    void setVolume(double volume);
    // In microseconds, as MPRIS counts time: 90 seconds into a track is 90000000.
    qlonglong position() const;
    // The two bounds are constants around 1.0, normal speed, so clients need no change signal for
    // them.
    double minimumRate() const { return 0.5; }
    double maximumRate() const { return 2.0; }
    // Clients enable or grey out their buttons from these answers. The introspection text does not
    // exempt them from change signals, so a new value has to be announced.
    bool canGoNext() const;
    bool canGoPrevious() const;
    bool canPlay() const;
    bool canPause() const;
    bool canSeek() const;
    // Fixed at true, which fits its annotation that no change is ever signalled; MPRIS clients
    // disregard the other Can properties when this one is false.
    bool canControl() const { return true; }

    /// The object path naming the current track, or the "no track" path.
    QDBusObjectPath currentTrackId() const;

    /// What the application knows of the current item beyond the media item (xesam:url,
    /// xesam:trackNumber, xesam:albumArtist ...): merged into Metadata, never replacing its own keys.
    using MetadataExtras = std::function<QVariantMap()>;
    void setMetadataExtras(MetadataExtras extras);
    /// Sends PropertiesChanged for every property whose value differs from the last one sent.
    void notifyChanges();

public Q_SLOTS:
    // Slot names are the D-Bus method names, hence the capitals; renaming one breaks the clients
    // that call it.
    void Next();
    void Previous();
    void Pause();
    void PlayPause();
    void Stop();
    void Play();
    // Relative and signed, in microseconds: -5000000 asks for five seconds back.
    void Seek(qlonglong offset);
    // Absolute, unlike Seek. The caller names the track it means, so a late request for an earlier
    // track can be told apart by comparing with currentTrackId.
    void SetPosition(const QDBusObjectPath& trackId, qlonglong position);
    void OpenUri(const QString& uri);

Q_SIGNALS:
    // Qt relays an adaptor's signals to the bus by itself, so emitting this is enough to send it.
    void Seeked(qlonglong Position);

private:
    QVariantMap snapshot() const;
    /// The current item's length in microseconds; none when nobody knows it yet.
    std::optional<qlonglong> lengthUs() const;

    QPointer<BaseAudioHandler> _handler;
    QDBusConnection _bus;
    QString _objectPath;
    QVariantMap _lastSent;
    MetadataExtras _extras;
};
