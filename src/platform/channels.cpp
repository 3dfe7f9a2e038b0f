// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/channels.h"

#include <QTimer>

// Links callers to native handlers and event sources by channel name. A stream begins in
// receiveBroadcastStream, which hands the subscription to the source's onListen; events return
// through its signals, and cancelling or deleting it reaches the source's onCancel through the
// stored closure. That closure captures the registry, which must outlive the subscription.
EventSubscription::~EventSubscription() {
    cancel();
}

void EventSubscription::cancel() {
    // The member is emptied before the call, so a second cancel, from inside the closure or from
    // the destructor, finds nothing to run.
    if (auto c = std::move(onCancel)) {
        onCancel = nullptr;
        c();
    }
}

void ChannelRegistry::setMethodHandler(const QString& channel, MethodHandler handler) {
    if (handler)
        _methods.insert(channel, std::move(handler));
    else
        _methods.remove(channel);
}

void ChannelRegistry::setEventSource(const QString& channel, EventSource* source) {
    if (source)
        _sources.insert(channel, source);
    else
        _sources.remove(channel);
}

QCoro::Task<QVariant> ChannelRegistry::invokeMethod(QString channel, QString method, QVariant arguments) {
    auto it = _methods.find(channel);
    if (it == _methods.end())
        throw MissingPluginException(QStringLiteral("No implementation found for method ") + method +
                                     QStringLiteral(" on channel ") + channel);
    // Copy: the handler may unregister itself while it runs.
    MethodHandler handler = *it;
    // Awaiting here, not passing the handler's task on, keeps the copied handler and its captures
    // alive until the answer arrives.
    co_return co_await handler(std::move(method), std::move(arguments));
}

EventSubscription* ChannelRegistry::receiveBroadcastStream(const QString& channel, const QVariant& arguments,
                                                           QObject* parent) {
    auto* sub = new EventSubscription(parent);
    sub->channel = channel;
    sub->arguments = arguments;
    EventSource* source = _sources.value(channel);
    if (!source) {
        // Delivered after the caller has connected, like the platform's answer would be.
        QPointer<EventSubscription> guard(sub);
        QTimer::singleShot(0, sub, [guard, channel]() {
            if (guard)
                guard->error(QStringLiteral("MissingPluginException"),
                             QStringLiteral("No implementation found for listen on channel ") + channel);
        });
        return sub;
    }
    // Set before onListen, so a source that cancels at once is still told. The lookup at cancel
    // time skips a source unregistered meanwhile.
    sub->onCancel = [this, channel, sub]() {
        if (EventSource* s = _sources.value(channel))
            s->onCancel(sub);
    };
    source->onListen(sub);
    return sub;
}
