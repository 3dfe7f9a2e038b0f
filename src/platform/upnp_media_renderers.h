// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/media_renderers.h"

#include <QHostAddress>

#include <memory>

/// The media renderers of the local network through GUPnP. GUPnP runs on the GLib main context, which
/// is the GUI thread's event loop under Qt on Linux: every call into it stays on that thread.
///
/// Nothing is sent before the first search(). It then keeps one control point per active network
/// interface (or per interface named in @p interfaces), which hears devices arrive and leave; later
/// searches only send a new SSDP search. A device is kept only when its address, its control and event
/// addresses and its icon are on the interface's own subnet of a private, link-local or loopback range.
/// Device descriptions are fetched and parsed by GUPnP (libxml2 without network access); every SOAP
/// call and HTTP fetch has a time-out.
class UpnpMediaRenderers : public MediaRenderers {
    Q_OBJECT
public:
    static constexpr int kCallTimeoutMs = 8000;
    static inline const QString kRendererType = QStringLiteral("urn:schemas-upnp-org:device:MediaRenderer:1");

    explicit UpnpMediaRenderers(QStringList interfaces = {}, QObject* parent = nullptr);
    ~UpnpMediaRenderers() override;

    QList<MediaRendererInfo> renderers() const override;
    void search() override;
    QCoro::Task<QStringList> invoke(QString udn, QString service, QString action, Arguments arguments,
                                    QStringList outputs) override;
    void watch(const QString& udn, const QString& service) override;
    void unwatch(const QString& udn, const QString& service) override;

    /// Whether @p address is one of the local network's own: private, link-local or loopback, and inside
    /// the subnet @p subnet / @p prefixLength of the interface the device was heard on.
    static bool isLocalNetworkAddress(const QHostAddress& address, const QHostAddress& subnet,
                                      int prefixLength);

    struct Impl;

private:
    std::unique_ptr<Impl> _d;
};

/// Tells a coroutine that a GLib callback has finished.
class UpnpCallNotifier : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void finished();
};
