// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QString>
#include <QVariantList>

#include <functional>

/// One method call a fake service received.
struct RecordedCall {
    QString path;
    QString interface;
    QString member;
    QVariantList arguments;
};

/**
 * A desktop service played on the private test bus, on a connection of its own: it owns @p service,
 * records every call under @p path (and below it), and answers the members it is given answers for;
 * any other member fails as an unknown method. Calls arrive on QtDBus's own thread, hence the lock.
 */
class FakeBusService : public QDBusVirtualObject {
public:
    using Answer = std::function<QVariantList(const RecordedCall&)>;

    FakeBusService(const QString& service, const QString& path, QHash<QString, Answer> answers = {})
        : _name(QStringLiteral("fake-") + service), _answers(std::move(answers)),
          _bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, _name)) {
        _bus.registerVirtualObject(path, this, QDBusConnection::SubPath);
        _registered = _bus.registerService(service);
        _service = service;
    }
    ~FakeBusService() override {
        _bus.unregisterService(_service);
        QDBusConnection::disconnectFromBus(_name);
    }

    bool registered() const { return _registered; }
    /// The service's own connection, to send its signals on.
    QDBusConnection connection() const { return _bus; }

    QList<RecordedCall> calls(const QString& member = {}) const {
        QMutexLocker lock(&_mutex);
        if (member.isEmpty())
            return _calls;
        QList<RecordedCall> out;
        for (const RecordedCall& c : _calls)
            if (c.member == member)
                out << c;
        return out;
    }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        const RecordedCall call{message.path(), message.interface(), message.member(), message.arguments()};
        Answer answer;
        {
            QMutexLocker lock(&_mutex);
            _calls << call;
            answer = _answers.value(call.member);
        }
        if (!answer)
            connection.send(message.createErrorReply(QDBusError::UnknownMethod, call.member));
        else
            connection.send(message.createReply(answer(call)));
        return true;
    }
    QString introspect(const QString&) const override { return {}; }

private:
    QString _name;
    QString _service;
    QHash<QString, Answer> _answers;
    QDBusConnection _bus;
    bool _registered = false;
    mutable QMutex _mutex;
    QList<RecordedCall> _calls;
};
