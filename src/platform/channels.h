// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <stdexcept>

/// The names of the channels between the program and native code. Both sides use them: the services
/// that call, and the native side that answers (on the desktop, our own handlers in src/audio/).
namespace channel_names {

/// The native effects engine: equalizer, loudness gain, 8D pan, disableFx (methods).
inline constexpr const char* effects = "com.tembrolabs.tembroplayer/haptic_bass";
/// The effects engine's bass-level events.
inline constexpr const char* effectsEvents = "com.tembrolabs.tembroplayer/haptic_bass_data";

} // namespace channel_names

/// A call to a channel that has no native side on this platform.
class MissingPluginException : public std::runtime_error {
public:
    explicit MissingPluginException(const QString& message)
        : std::runtime_error(("MissingPluginException(" + message + ")").toStdString()) {}
};

/// An error answered by the native side of a channel.
class PlatformException : public std::runtime_error {
public:
    PlatformException(QString errorCode, QString errorMessage, QVariant errorDetails = {})
        : std::runtime_error(("PlatformException(" + errorCode + ", " + errorMessage + ")").toStdString()),
          code(std::move(errorCode)), message(std::move(errorMessage)), details(std::move(errorDetails)) {}
    QString code;
    QString message;
    QVariant details;
};

/// The native side of a method channel: answers a method with its arguments, or throws.
using MethodHandler = std::function<QCoro::Task<QVariant>(QString method, QVariant arguments)>;

/// One listener of an event channel. The native side sends through success/error/endOfStream; the
/// listener connects to the signals. Deleting it (or cancel()) stops the stream.
class EventSubscription : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~EventSubscription() override;

    void success(const QVariant& event) { Q_EMIT event_(event); }
    void error(const QString& code, const QString& message) { Q_EMIT error_(code, message); }
    void endOfStream() { Q_EMIT done(); }
    void cancel();

    QString channel;
    QVariant arguments;
    std::function<void()> onCancel;

Q_SIGNALS:
    void event_(const QVariant& event);
    void error_(const QString& code, const QString& message);
    void done();
};

/// The native side of an event channel: told when a listener starts and stops.
class EventSource {
public:
    virtual ~EventSource() = default;
    virtual void onListen(EventSubscription* subscription) = 0;
    virtual void onCancel(EventSubscription* subscription) = 0;
};

/// Method and event channels by name. A name without a registered native side behaves like a missing
/// plugin: calls fail with MissingPluginException and listeners get one error.
class ChannelRegistry {
public:
    void setMethodHandler(const QString& channel, MethodHandler handler);
    void setEventSource(const QString& channel, EventSource* source);
    bool hasMethodHandler(const QString& channel) const { return _methods.contains(channel); }

    QCoro::Task<QVariant> invokeMethod(QString channel, QString method, QVariant arguments = {});
    /// Starts listening; the stream's events arrive on the returned object (owned by @p parent).
    EventSubscription* receiveBroadcastStream(const QString& channel, const QVariant& arguments,
                                              QObject* parent);

private:
    QHash<QString, MethodHandler> _methods;
    QHash<QString, EventSource*> _sources;
};
