// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/upnp_media_renderers.h"

#include "platform/debug_log.h"

#include <QAbstractEventDispatcher>
#include <QCoroSignal>
#include <QHash>
#include <QNetworkInterface>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <libgupnp/gupnp.h>

namespace {

// Finds UPnP media renderers and carries calls and events between them and the MediaRenderers
// interface. The first search() creates the context manager, whose signals add a control point per
// network context; the control points' signals in turn fill and empty the device list that
// renderers() copies. invoke() and watch() look a service up in that list by udn and take a
// reference of their own. GLib callbacks get raw pointers as their data, so they have to be
// detached before that data is freed.
constexpr guint kHttpTimeoutSeconds = 10;

// A null pointer gives a null QString, so getters without a value need no check at the call.
QString fromUtf8(const char* text) {
    return text ? QString::fromUtf8(text) : QString();
}

/// Frees a g_malloc'ed text after reading it.
QString takeUtf8(char* text) {
    QString s = fromUtf8(text);
    g_free(text);
    return s;
}

bool isPrivateOrLocal(const QHostAddress& a) {
    if (a.isLoopback() || a.isLinkLocal())
        return true;
    if (a.protocol() == QAbstractSocket::IPv4Protocol) {
        const quint32 v = a.toIPv4Address();
        return (v >> 24) == 10 || (v >> 20) == ((172u << 4) | 1u) || (v >> 16) == ((192u << 8) | 168u);
    }
    return a.isUniqueLocalUnicast();
}

} // namespace

bool UpnpMediaRenderers::isLocalNetworkAddress(const QHostAddress& address, const QHostAddress& subnet,
                                               int prefixLength) {
    if (address.isNull() || !isPrivateOrLocal(address))
        return false;
    // A loopback device is this machine itself, whatever interface heard it.
    if (address.isLoopback())
        return subnet.isLoopback();
    return address.isInSubnet(subnet, prefixLength);
}

struct UpnpMediaRenderers::Impl {
    struct Device {
        GUPnPDeviceProxy* proxy = nullptr; // one reference
        // Borrowed from points: the devices of a control point must be erased before it is
        // released.
        GUPnPControlPoint* point = nullptr;
        MediaRendererInfo info;
    };
    // Callback data of one event subscription. GLib holds its address, so it lives on the heap
    // until dropWatch() deletes it.
    struct Watch {
        Impl* impl;
        QString udn;
        QString service;
        GUPnPServiceProxy* proxy = nullptr; // one reference
        gulong lostHandler = 0;
    };

    UpnpMediaRenderers* q = nullptr;
    QStringList interfaces;
    GUPnPContextManager* manager = nullptr;
    QList<GUPnPControlPoint*> points; // one reference each
    QList<Device> devices;
    QHash<QString, Watch*> watches; // "udn|service"

    // Releases what depends on something else first: subscriptions, devices, control points, then
    // the manager. Handlers are disconnected before each unref because other references may keep
    // the GLib object alive, and it would then call into a destroyed Impl.
    ~Impl() {
        // dropWatch() deletes the Watch but leaves the hash alone, so this loop can walk it;
        // clear() then discards the dangling pointers.
        for (Watch* w : std::as_const(watches))
            dropWatch(w);
        watches.clear();
        for (Device& d : devices)
            g_object_unref(d.proxy);
        devices.clear();
        for (GUPnPControlPoint* cp : std::as_const(points)) {
            g_signal_handlers_disconnect_by_data(cp, this);
            gssdp_resource_browser_set_active(GSSDP_RESOURCE_BROWSER(cp), FALSE);
            g_object_unref(cp);
        }
        points.clear();
        if (manager) {
            g_signal_handlers_disconnect_by_data(manager, this);
            g_object_unref(manager);
        }
    }

    // Runs while manager is still null, as search() checks. Without named interfaces the filter is
    // left as it is.
    void start() {
        manager = gupnp_context_manager_create_full(GSSDP_UDA_VERSION_1_0, G_SOCKET_FAMILY_IPV4, 0);
        if (!interfaces.isEmpty()) {
            // The filter belongs to the manager and is not released here.
            GUPnPContextFilter* filter = gupnp_context_manager_get_context_filter(manager);
            for (const QString& name : std::as_const(interfaces))
                gupnp_context_filter_add_entry(filter, name.toUtf8().constData());
            gupnp_context_filter_set_enabled(filter, TRUE);
        }
        g_signal_connect(manager, "context-available", G_CALLBACK(&Impl::onContextAvailable), this);
        g_signal_connect(manager, "context-unavailable", G_CALLBACK(&Impl::onContextUnavailable), this);
    }

    static void onContextAvailable(GUPnPContextManager* manager, GUPnPContext* context, Impl* self) {
        // Description fetches and event subscriptions go through this session: none waits forever.
        g_object_set(gupnp_context_get_session(context), "timeout", kHttpTimeoutSeconds, "idle-timeout",
                     kHttpTimeoutSeconds, nullptr);
        GUPnPControlPoint* cp = gupnp_control_point_new(context, kRendererType.toUtf8().constData());
        g_signal_connect(cp, "device-proxy-available", G_CALLBACK(&Impl::onDeviceAvailable), self);
        g_signal_connect(cp, "device-proxy-unavailable", G_CALLBACK(&Impl::onDeviceUnavailable), self);
        // The manager takes a reference of its own, so the one from gupnp_control_point_new()
        // stays with points and has to be released from there.
        gupnp_context_manager_manage_control_point(manager, cp);
        self->points << cp;
        // Activated last: the handlers are connected by now, so no early answer is missed.
        gssdp_resource_browser_set_active(GSSDP_RESOURCE_BROWSER(cp), TRUE);
        debugLog(QStringLiteral("cast: looking for renderers on ") +
                 fromUtf8(gssdp_client_get_interface(GSSDP_CLIENT(context))));
    }

    // Devices go first, because each is matched through its control point, which the second loop
    // may free. The signal follows once both lists agree, a single time however many devices went.
    static void onContextUnavailable(GUPnPContextManager*, GUPnPContext* context, Impl* self) {
        bool changed = false;
        for (auto it = self->devices.begin(); it != self->devices.end();) {
            if (gupnp_control_point_get_context(it->point) == context) {
                g_object_unref(it->proxy);
                it = self->devices.erase(it);
                changed = true;
            } else {
                ++it;
            }
        }
        for (auto it = self->points.begin(); it != self->points.end();) {
            if (gupnp_control_point_get_context(*it) == context) {
                g_signal_handlers_disconnect_by_data(*it, self);
                g_object_unref(*it);
                it = self->points.erase(it);
            } else {
                ++it;
            }
        }
        if (changed)
            Q_EMIT self->q->renderersChanged();
    }

    /// The subnet of the interface @p context listens on.
    static std::optional<QNetworkAddressEntry> subnetOf(GUPnPContext* context) {
        GSSDPClient* client = GSSDP_CLIENT(context);
        const QHostAddress own(fromUtf8(gssdp_client_get_host_ip(client)));
        const QNetworkInterface iface =
            QNetworkInterface::interfaceFromName(fromUtf8(gssdp_client_get_interface(client)));
        // An interface can have several addresses; the entry matching the client's own address
        // supplies the right prefix length.
        for (const QNetworkAddressEntry& e : iface.addressEntries())
            if (e.ip() == own)
                return e;
        // Without a matching entry onSubnet() refuses every address, so a device heard there is
        // ignored.
        return std::nullopt;
    }

    static bool onSubnet(const QString& url, const std::optional<QNetworkAddressEntry>& subnet,
                         QString host) {
        const QUrl u(url);
        if (!u.isValid() || u.scheme() != QLatin1String("http") || !subnet)
            return false;
        if (!host.isEmpty() && u.host() != host)
            return false;
        return isLocalNetworkAddress(QHostAddress(u.host()), subnet->ip(), subnet->prefixLength());
    }

    // Checks the description address, the services and duplicates before anything is stored. The
    // proxy is only borrowed until then, so the early returns have no device reference to release.
    static void onDeviceAvailable(GUPnPControlPoint* cp, GUPnPDeviceProxy* proxy, Impl* self) {
        auto* info = GUPNP_DEVICE_INFO(proxy);
        const QString udn = fromUtf8(gupnp_device_info_get_udn(info));
        const QString location = fromUtf8(gupnp_device_info_get_location(info));
        const auto subnet = subnetOf(gupnp_control_point_get_context(cp));
        if (!onSubnet(location, subnet, {})) {
            debugLog(QStringLiteral("cast: ignored a renderer outside the local network at ") + location);
            return;
        }
        const QString host = QUrl(location).host();
        // Its actions and events must go to the device itself, never elsewhere.
        for (const QString& type : {kAVTransport, kRenderingControl}) {
            GUPnPServiceInfo* service = gupnp_device_info_get_service(info, type.toUtf8().constData());
            if (!service) {
                // AVTransport is required; a renderer without RenderingControl is still listed.
                if (type == kAVTransport) {
                    debugLog(QStringLiteral("cast: ignored a renderer without AVTransport at ") + location);
                    return;
                }
                continue;
            }
            // Both addresses have to pass, and a missing one fails because an empty QUrl is
            // invalid. If the first fails, the second is not fetched, so there is no text left to
            // free.
            const bool ok =
                onSubnet(takeUtf8(gupnp_service_info_get_control_url(service)), subnet, host) &&
                onSubnet(takeUtf8(gupnp_service_info_get_event_subscription_url(service)), subnet, host);
            g_object_unref(service);
            if (!ok) {
                debugLog(QStringLiteral("cast: ignored a renderer whose services point elsewhere: ") +
                         location);
                return;
            }
        }
        for (const Device& d : std::as_const(self->devices))
            if (d.info.udn == udn)
                return; // heard on a second interface: the first one serves

        Device d;
        // This reference outlives the signal; it is released when the device or its context
        // leaves, or in ~Impl().
        d.proxy = GUPNP_DEVICE_PROXY(g_object_ref(proxy));
        d.point = cp;
        d.info.udn = udn;
        d.info.host = host;
        // Names come from the device: simplified() folds line breaks and runs of blanks into
        // single spaces, and left() bounds the length.
        d.info.friendlyName = takeUtf8(gupnp_device_info_get_friendly_name(info)).simplified().left(120);
        d.info.modelName = takeUtf8(gupnp_device_info_get_model_name(info)).simplified().left(120);
        // The name shown is never empty: the last fallback is the host, which onSubnet() has
        // already accepted.
        if (d.info.friendlyName.isEmpty())
            d.info.friendlyName = d.info.modelName.isEmpty() ? host : d.info.modelName;
        // Any image type and depth will do; the size asked for is 64 by 64, with a bigger icon
        // preferred to a smaller one.
        const QString icon = takeUtf8(gupnp_device_info_get_icon_url(info, nullptr, -1, 64, 64, TRUE, nullptr,
                                                                     nullptr, nullptr, nullptr));
        // An icon hosted elsewhere is left out, but the renderer stays.
        if (onSubnet(icon, subnet, host))
            d.info.iconUrl = icon;
        self->devices << d;
        debugLog(QStringLiteral("cast: found renderer ") + d.info.friendlyName + QStringLiteral(" at ") +
                 host);
        Q_EMIT self->q->renderersChanged();
    }

    // Matched by proxy, not by udn: a device ignored as a duplicate on a second interface has
    // another proxy there, so its leaving does not remove the listed entry.
    static void onDeviceUnavailable(GUPnPControlPoint*, GUPnPDeviceProxy* proxy, Impl* self) {
        for (auto it = self->devices.begin(); it != self->devices.end(); ++it) {
            if (it->proxy == proxy) {
                debugLog(QStringLiteral("cast: renderer left: ") + it->info.friendlyName);
                g_object_unref(it->proxy);
                self->devices.erase(it);
                Q_EMIT self->q->renderersChanged();
                return;
            }
        }
    }

    /// The service @p type of renderer @p udn (one new reference), or null.
    GUPnPServiceProxy* service(const QString& udn, const QString& type) const {
        for (const Device& d : devices)
            if (d.info.udn == udn)
                return GUPNP_SERVICE_PROXY(
                    gupnp_device_info_get_service(GUPNP_DEVICE_INFO(d.proxy), type.toUtf8().constData()));
        return nullptr;
    }

    // The Watch is still valid here because dropWatch() removes this callback before deleting it.
    // The event text is passed on unparsed.
    static void onNotify(GUPnPServiceProxy*, const char*, GValue* value, gpointer data) {
        auto* w = static_cast<Watch*>(data);
        if (!G_VALUE_HOLDS_STRING(value))
            return;
        Q_EMIT w->impl->q->lastChange(w->udn, w->service, fromUtf8(g_value_get_string(value)));
    }

    // The Watch stays registered after the loss, so watch() with the same key does nothing until
    // unwatch() has removed it.
    static void onSubscriptionLost(GUPnPServiceProxy*, GError* error, Watch* w) {
        debugLog(QStringLiteral("cast: events lost: ") + fromUtf8(error ? error->message : nullptr));
        Q_EMIT w->impl->q->watchLost(w->udn, w->service);
    }

    // Undoes watch(). Both callbacks are detached before the subscription ends and the reference
    // goes, so neither can run with a deleted Watch. The caller takes the pointer out of the hash.
    void dropWatch(Watch* w) {
        if (w->proxy) {
            g_signal_handler_disconnect(w->proxy, w->lostHandler);
            // Name, function and data must be the same as those given to add_notify, or the
            // callback is not found.
            gupnp_service_proxy_remove_notify(w->proxy, "LastChange", &Impl::onNotify, w);
            gupnp_service_proxy_set_subscribed(w->proxy, FALSE);
            g_object_unref(w->proxy);
        }
        delete w;
    }
};

// Blank names are dropped, so a list of nothing but blanks counts as empty and start() does not
// enable the filter.
UpnpMediaRenderers::UpnpMediaRenderers(QStringList interfaces, QObject* parent)
    : MediaRenderers(parent), _d(std::make_unique<Impl>()) {
    _d->q = this;
    for (const QString& name : interfaces)
        if (!name.trimmed().isEmpty())
            _d->interfaces << name.trimmed();
}

// Defined here because unique_ptr needs the complete Impl to delete it.
UpnpMediaRenderers::~UpnpMediaRenderers() = default;

QList<MediaRendererInfo> UpnpMediaRenderers::renderers() const {
    QList<MediaRendererInfo> list;
    for (const auto& d : _d->devices)
        list << d.info;
    return list;
}

// The first call starts discovery, later ones rescan. If the event loop does not fit, manager
// stays null and the next call checks again.
void UpnpMediaRenderers::search() {
    if (!_d->manager) {
        // GUPnP's sockets and timers are GLib sources: they run only when Qt's loop is GLib's.
        const QAbstractEventDispatcher* loop = QAbstractEventDispatcher::instance();
        // Qt's GLib dispatchers are recognised by class name, such as QEventDispatcherGlib.
        if (!loop || !QString::fromLatin1(loop->metaObject()->className()).contains(QLatin1String("Glib"))) {
            debugLog(
                QStringLiteral("cast error: the event loop does not run GLib sources (is QT_NO_GLIB set?)"));
            return;
        }
        _d->start(); // each new interface's control point searches as it starts
        return;
    }
    for (GUPnPControlPoint* cp : std::as_const(_d->points))
        gssdp_resource_browser_rescan(GSSDP_RESOURCE_BROWSER(cp));
}

namespace {

// Shared by invoke() and onCallFinished(), and freed by whichever lets go last. A coroutine
// destroyed while waiting thus leaves the callback a valid state to write to.
struct CallState {
    UpnpCallNotifier notifier;
    bool done = false;
    GUPnPServiceProxyAction* action = nullptr; // the finished action, one reference
    GError* error = nullptr;
    ~CallState() {
        if (action)
            gupnp_service_proxy_action_unref(action);
        if (error)
            g_error_free(error);
    }
};

// Frees the heap holder made by invoke(). The local copy keeps the state alive while finished()
// resumes the coroutine, which may drop its own.
void onCallFinished(GObject* source, GAsyncResult* result, gpointer data) {
    auto* holder = static_cast<std::shared_ptr<CallState>*>(data);
    std::shared_ptr<CallState> state = *holder;
    delete holder;
    state->action =
        gupnp_service_proxy_call_action_finish(GUPNP_SERVICE_PROXY(source), result, &state->error);
    // The finish call hands over no reference, so one is taken for ~CallState() to release.
    if (state->action)
        gupnp_service_proxy_action_ref(state->action);
    // Set before the signal, since invoke() skips the wait when it finds this true.
    state->done = true;
    Q_EMIT state->notifier.finished();
}

// The time-out is tested first because a cancelled call also ends with a GError, which would
// otherwise read as unreachable. A control error means the device answered with a fault, so its
// code is kept. With no error at all, "Play" gives "Play: no answer".
MediaRendererError errorFrom(const GError* error, bool timedOut, const QString& what) {
    using Kind = MediaRendererError::Kind;
    if (timedOut)
        return {Kind::timeout, what + QStringLiteral(": no answer in time")};
    const QString text = fromUtf8(error ? error->message : nullptr);
    if (error && error->domain == GUPNP_CONTROL_ERROR)
        return {Kind::fault, text.isEmpty() ? what + QStringLiteral(" was refused") : text, error->code};
    return {Kind::unreachable,
            what + QStringLiteral(": ") + (text.isEmpty() ? QStringLiteral("no answer") : text)};
}

} // namespace

// Returns one string per name in outputs, in that order, or throws MediaRendererError. Parameters
// are taken by value because the coroutine outlives the caller's expression once it suspends.
QCoro::Task<QStringList> UpnpMediaRenderers::invoke(QString udn, QString service, QString action,
                                                    Arguments arguments, QStringList outputs) {
    GUPnPServiceProxy* proxy = _d->service(udn, service);
    if (!proxy)
        throw MediaRendererError(MediaRendererError::Kind::unknown,
                                 QStringLiteral("the renderer is no longer on the network"));

    // GUPnP keeps the names it is given; the values are copied.
    QList<QByteArray> names;
    for (const auto& [name, value] : arguments)
        names << name.toUtf8();
    GList* inNames = nullptr;
    GList* inValues = nullptr;
    for (int i = 0; i < arguments.size(); ++i) {
        // Points into names, which lives in the coroutine frame and so stays valid across the
        // wait.
        inNames = g_list_append(inNames, names[i].data());
        auto* v = g_new0(GValue, 1);
        g_value_init(v, G_TYPE_STRING);
        g_value_set_string(v, arguments[i].second.toUtf8().constData());
        inValues = g_list_append(inValues, v);
    }
    GUPnPServiceProxyAction* call =
        gupnp_service_proxy_action_new_from_list(action.toUtf8().constData(), inNames, inValues);
    // Only the list nodes are freed here, as the texts belong to names; the value list below also
    // frees its GValues.
    g_list_free(inNames);
    g_list_free_full(inValues, [](gpointer v) {
        g_value_unset(static_cast<GValue*>(v));
        g_free(v);
    });

    auto state = std::make_shared<CallState>();
    GCancellable* cancellable = g_cancellable_new();
    bool timedOut = false;
    QTimer limit;
    limit.setSingleShot(true);
    // The timer shares a frame with timedOut, so the lambda cannot outlive the flag. Cancelling
    // ends the call through onCallFinished(), which wakes the coroutine as a normal answer would.
    QObject::connect(&limit, &QTimer::timeout, &state->notifier, [&timedOut, cancellable] {
        timedOut = true;
        g_cancellable_cancel(cancellable);
    });
    // At 8 seconds against the HTTP session's 10, this limit is reached first by a silent device,
    // which is then reported as a time-out.
    limit.start(kCallTimeoutMs);
    // The callback carries just a raw pointer, so a heap copy of the shared_ptr goes along;
    // onCallFinished() deletes it.
    gupnp_service_proxy_call_action_async(proxy, call, cancellable, &onCallFinished,
                                          new std::shared_ptr<CallState>(state));
    gupnp_service_proxy_action_unref(call);
    // A finished() sent before this point would be missed, and waiting for it would not end.
    if (!state->done)
        co_await qCoro(&state->notifier, &UpnpCallNotifier::finished);
    // Stopped before the cancellable is released, because the lambda holds a bare pointer to it.
    limit.stop();
    g_object_unref(cancellable);
    g_object_unref(proxy);

    const QString what = action;
    if (!state->action)
        throw errorFrom(state->error, timedOut, what);

    GList* outNames = nullptr;
    GList* outTypes = nullptr;
    QList<QByteArray> outNameBytes;
    for (const QString& name : outputs)
        outNameBytes << name.toUtf8();
    for (QByteArray& name : outNameBytes) {
        outNames = g_list_append(outNames, name.data());
        // The GType itself is packed into the pointer, so there is nothing to free but the list.
        outTypes = g_list_append(outTypes, GSIZE_TO_POINTER(G_TYPE_STRING));
    }
    GList* outValues = nullptr;
    GError* error = nullptr;
    const gboolean ok =
        gupnp_service_proxy_action_get_result_list(state->action, outNames, outTypes, &outValues, &error);
    g_list_free(outNames);
    g_list_free(outTypes);
    QStringList values;
    // Values are read out and freed before ok is tested, so a failure leaks none. A value that is
    // not a string becomes a null string and keeps its position.
    for (GList* l = outValues; l; l = l->next) {
        auto* v = static_cast<GValue*>(l->data);
        values << (G_VALUE_HOLDS_STRING(v) ? fromUtf8(g_value_get_string(v)) : QString());
        g_value_unset(v);
        g_free(v);
    }
    g_list_free(outValues);
    if (!ok) {
        // Converted before the GError is freed, as errorFrom() reads its message.
        const MediaRendererError e = errorFrom(error, false, what);
        if (error)
            g_error_free(error);
        throw e;
    }
    // Callers can index by position: two outputs asked for and one received give that value and a
    // null string.
    while (values.size() < outputs.size())
        values << QString();
    co_return values;
}

void UpnpMediaRenderers::watch(const QString& udn, const QString& service) {
    const QString key = udn + QLatin1Char('|') + service;
    if (_d->watches.contains(key))
        return;
    GUPnPServiceProxy* proxy = _d->service(udn, service);
    if (!proxy)
        return;
    // The reference from service() passes to the Watch, and dropWatch() releases it.
    auto* w = new Impl::Watch{_d.get(), udn, service, proxy, 0};
    w->lostHandler = g_signal_connect(proxy, "subscription-lost", G_CALLBACK(&Impl::onSubscriptionLost), w);
    gupnp_service_proxy_add_notify(proxy, "LastChange", G_TYPE_STRING, &Impl::onNotify, w);
    // Subscribed last, when both callbacks are in place to hear the first event.
    gupnp_service_proxy_set_subscribed(proxy, TRUE);
    _d->watches.insert(key, w);
}

// take() removes the key before the Watch is deleted, and gives null for an unknown key, which is
// then ignored.
void UpnpMediaRenderers::unwatch(const QString& udn, const QString& service) {
    if (Impl::Watch* w = _d->watches.take(udn + QLatin1Char('|') + service))
        _d->dropWatch(w);
}
