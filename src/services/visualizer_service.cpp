// SPDX-License-Identifier: GPL-3.0-or-later
#include "services/visualizer_service.h"

#include "platform/async.h"
#include "platform/debug_log.h"
#include "platform/platform.h"

#include <QVariantMap>

#include <algorithm>
#include <cmath>

namespace {

// Sends effect commands to the native side over one method channel and turns the numbers arriving
// on an event channel into a bass level between 0 and 1. start remembers the session id, which
// set8dOrbit sends along and setLoudnessGain falls back on. start and stop launch their call and
// return at once, while the other commands are awaited. Exceptions from the method calls are
// caught here, so a caller sees false or simply no result.
QString methodChannelName() {
    return QString::fromLatin1(VisualizerService::methodChannel);
}

/// Sends @p method and drops the answer; a failure is logged with @p prefix whenever it arrives.
QCoro::Task<> sendLogged(QString method, QVariant arguments, QString prefix) {
    // The parameters are taken by value, so the coroutine frame keeps its own copies while the
    // call is pending and the caller's temporaries are gone.
    try {
        co_await Platform::instance().channels().invokeMethod(methodChannelName(), method, arguments);
    } catch (...) {
        debugLog(prefix + errorText(std::current_exception()));
    }
}

bool isNumber(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

} // namespace

VisualizerService& VisualizerService::instance() {
    static VisualizerService* service = new VisualizerService(); // lives as long as the process
    return *service;
}

void VisualizerService::resetForTest() {
    if (_levelSubscription)
        delete _levelSubscription.data();
    _levelSubscription = nullptr;
    _sessionId.reset();
    _setBassLevel(0.0);
}

bool VisualizerService::_answerIsTrue(const QVariant& answer) {
    // toBool alone would also accept a non-zero number or the text "true"; only a real bool counts
    // as success.
    return answer.typeId() == QMetaType::Bool && answer.toBool();
}

void VisualizerService::_setBassLevel(double level) {
    if (level == _bassLevel)
        return;
    _bassLevel = level;
    Q_EMIT bassLevelChanged();
}

void VisualizerService::_ensureLevelSubscription() {
    // The QPointer reads null once the subscription is destroyed, so the next start subscribes
    // again.
    if (_levelSubscription)
        return;
    EventSubscription* sub = Platform::instance().channels().receiveBroadcastStream(
        QString::fromLatin1(eventChannel), QVariant(), this);
    connect(sub, &EventSubscription::event_, this, &VisualizerService::_onLevelEvent);
    // Errors on the stream (no native side) are ignored: the level simply stays where it is.
    _levelSubscription = sub;
}

void VisualizerService::_onLevelEvent(const QVariant& event) {
    if (!isNumber(event))
        return;
    const double level = event.toDouble();
    // std::clamp lets NaN through, and as NaN never equals itself, _setBassLevel would signal a
    // change on every such event.
    if (std::isnan(level))
        return;
    // Levels of 1.3 and then 1.8 both become 1.0, so the second raises no signal.
    _setBassLevel(std::clamp(level, 0.0, 1.0));
}

void VisualizerService::start(std::optional<int> sessionId) {
    if (!sessionId || *sessionId <= 0)
        return;
    // Stored before the call goes out, so setLoudnessGain and set8dOrbit can use the id while
    // start is still pending or after it failed.
    _sessionId = sessionId;
    _ensureLevelSubscription();
    fireAndForget(sendLogged(QStringLiteral("start"), QVariantMap{{QStringLiteral("sessionId"), *sessionId}},
                             QStringLiteral("VisualizerService start error: ")),
                  QString());
}

void VisualizerService::stop() {
    _setBassLevel(0.0);
    fireAndForget(
        sendLogged(QStringLiteral("stop"), QVariant(), QStringLiteral("VisualizerService stop error: ")),
        QString());
}

QCoro::Task<> VisualizerService::disableFx() {
    try {
        co_await Platform::instance().channels().invokeMethod(methodChannelName(),
                                                              QStringLiteral("disableFx"));
    } catch (...) {
        // No effects handler (or it failed): there are no effects left running to turn off.
    }
}

QCoro::Task<bool> VisualizerService::setEqualizerGains(QList<double> gains, int sessionId) {
    if (sessionId < 1)
        co_return false;
    QVariantList list;
    for (double g : gains)
        list << g;
    QVariantMap args;
    args.insert(QStringLiteral("sessionId"), sessionId);
    args.insert(QStringLiteral("gains"), list);
    try {
        const QVariant answer = co_await Platform::instance().channels().invokeMethod(
            methodChannelName(), QStringLiteral("setEqualizerGains"), args);
        co_return _answerIsTrue(answer);
    } catch (...) {
        debugLog(QStringLiteral("setEqualizerGains error: ") + errorText(std::current_exception()));
    }
    co_return false;
}

QCoro::Task<bool> VisualizerService::setLoudnessGain(int gainMb, std::optional<int> sessionId) {
    // An id passed in wins even when it is 0; only an absent one falls back to the stored id. With
    // neither, a gain of 600 returns false unsent, while 0 goes out with session 0.
    const int session = sessionId ? *sessionId : _sessionId.value_or(0);
    if (session < 1 && gainMb > 0)
        co_return false;
    QVariantMap args;
    args.insert(QStringLiteral("sessionId"), session);
    args.insert(QStringLiteral("gainMb"), gainMb);
    try {
        const QVariant answer = co_await Platform::instance().channels().invokeMethod(
            methodChannelName(), QStringLiteral("setLoudnessGain"), args);
        co_return _answerIsTrue(answer);
    } catch (...) {
        debugLog(QStringLiteral("setLoudnessGain error: ") + errorText(std::current_exception()));
    }
    co_return false;
}

QCoro::Task<> VisualizerService::set8dOrbit(bool enabled, double pan) {
    QVariantMap args;
    args.insert(QStringLiteral("enabled"), enabled);
    args.insert(QStringLiteral("pan"), pan);
    // Before the first accepted start the call still goes out, with session 0.
    args.insert(QStringLiteral("sessionId"), _sessionId.value_or(0));
    try {
        co_await Platform::instance().channels().invokeMethod(methodChannelName(),
                                                              QStringLiteral("set8dOrbit"), args);
    } catch (...) {
        // The orbit is only sound colour: without a handler the music plays unpanned.
    }
}
