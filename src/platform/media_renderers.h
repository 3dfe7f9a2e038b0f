// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <stdexcept>

/// One UPnP/DLNA media renderer (a TV, receiver or network speaker) found on the local network.
struct MediaRendererInfo {
    QString udn;          ///< the device's unique id ("uuid:…")
    QString friendlyName; ///< as the device names itself
    QString modelName;    ///< may be empty
    QString iconUrl;      ///< an http address on the device itself, or empty
    QString host;         ///< the device's address
    bool operator==(const MediaRendererInfo&) const = default;
};

/// A renderer call that did not succeed.
class MediaRendererError : public std::runtime_error {
public:
    enum class Kind {
        fault,       ///< the device answered with a UPnP fault (it refused the action)
        unreachable, ///< no answer: the device is gone, off or refused the connection
        timeout,     ///< no answer in time
        unknown,     ///< no such device (never found, or it left)
    };
    MediaRendererError(Kind failure, QString text, int faultCode = 0)
        : std::runtime_error(text.toStdString()), kind(failure), code(faultCode), message(std::move(text)) {}
    Kind kind;
    int code;        ///< the UPnP error code of a fault, else 0
    QString message; ///< the device's own description, or ours
};

/// The media renderers of the local network and the actions they offer. Discovery is quiet until the
/// first search(); from then on the list follows devices that come and go.
class MediaRenderers : public QObject {
    Q_OBJECT
public:
    using Arguments = QList<QPair<QString, QString>>;

    static inline const QString kAVTransport = QStringLiteral("urn:schemas-upnp-org:service:AVTransport:1");
    static inline const QString kRenderingControl =
        QStringLiteral("urn:schemas-upnp-org:service:RenderingControl:1");
    static inline const QString kConnectionManager =
        QStringLiteral("urn:schemas-upnp-org:service:ConnectionManager:1");

    using QObject::QObject;
    ~MediaRenderers() override = default;

    /// The renderers known now, in the order they were found.
    virtual QList<MediaRendererInfo> renderers() const = 0;
    /// Sends a search now (and starts listening for devices, the first time).
    virtual void search() = 0;
    /// Calls @p action of @p service on renderer @p udn with text arguments, in order, and answers
    /// the values of @p outputs, in order. Throws MediaRendererError; never waits without a limit.
    virtual QCoro::Task<QStringList> invoke(QString udn, QString service, QString action, Arguments arguments,
                                            QStringList outputs) = 0;
    /// Follows the LastChange events of @p service on @p udn (lastChange) until unwatch().
    virtual void watch(const QString& udn, const QString& service) = 0;
    virtual void unwatch(const QString& udn, const QString& service) = 0;

Q_SIGNALS:
    void renderersChanged();
    /// The LastChange document a renderer sent for @p service (outside input: parse with care).
    void lastChange(const QString& udn, const QString& service, const QString& xml);
    /// The renderer stopped answering event renewals.
    void watchLost(const QString& udn, const QString& service);
};

/// No network: no renderers, and every call fails as with an unknown device.
class NoMediaRenderers : public MediaRenderers {
    Q_OBJECT
public:
    using MediaRenderers::MediaRenderers;
    QList<MediaRendererInfo> renderers() const override { return {}; }
    void search() override {}
    QCoro::Task<QStringList> invoke(QString udn, QString, QString, Arguments, QStringList) override;
    void watch(const QString&, const QString&) override {}
    void unwatch(const QString&, const QString&) override {}
};
