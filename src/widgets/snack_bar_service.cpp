// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/snack_bar_service.h"

#include <QJSEngine>

#include <utility>

// Keeps the current message in plain fields and later ones in a queue, in one object that C++ and
// QML share. showWithAction queues a message, and _showNext takes it out at once when the bar is
// idle, fills the fields and starts the timer. A timeout, dismiss or triggerAction ends the
// message and leads back to _showNext, which shows the next one or resets the fields.
SnackBarService& SnackBarService::instance() {
    // Never deleted, so its timer is not torn down among the statics at exit.
    static SnackBarService* s = new SnackBarService();
    return *s;
}

SnackBarService* SnackBarService::create(QQmlEngine*, QJSEngine*) {
    SnackBarService* s = &instance();
    QJSEngine::setObjectOwnership(s, QJSEngine::CppOwnership); // lives for the whole process
    return s;
}

SnackBarService::SnackBarService() {
    _timer.setSingleShot(true);
    connect(&_timer, &QTimer::timeout, this, &SnackBarService::dismiss);
}

void SnackBarService::setDurationMs(int ms) {
    // Zero and negative lengths become 1 ms. A running timer keeps its interval; the new length
    // counts from the next start.
    ms = qMax(1, ms);
    if (ms == _durationMs)
        return;
    _durationMs = ms;
    Q_EMIT durationMsChanged();
}

void SnackBarService::show(const QString& text, int tone) {
    showWithAction(text, QString(), {}, tone);
}

void SnackBarService::showWithAction(const QString& text, const QString& actionText,
                                     std::function<void()> action, int tone) {
    if (text.trimmed().isEmpty())
        return;
    if (tone < Neutral || tone > Error)
        tone = Neutral;
    // A message with a button is never merged with another: each button undoes its own step.
    const bool plain = !action;
    // The shown message counts only while nothing waits: with A shown and B waiting, another A is
    // queued.
    const bool sameAsShown = plain && _active && !_action && _text == text && _tone == tone && _queue.empty();
    const bool sameAsLast = plain && !_queue.empty() && !_queue.back().action && _queue.back().text == text &&
                            _queue.back().tone == tone;
    if (sameAsShown || sameAsLast)
        return;
    if (qsizetype(_queue.size()) >= kMaxWaiting)
        _queue.pop_front(); // the oldest waiting message is the least current
    _queue.push_back({text, tone, plain ? QString() : actionText, std::move(action)});
    if (!_active)
        _showNext();
    else
        Q_EMIT currentChanged(); // the waiting count changed
}

void SnackBarService::triggerAction() {
    if (!_active || !_action)
        return;
    // Taken first: the action may raise a message of its own, and it runs only once.
    const std::function<void()> action = std::exchange(_action, {});
    // Ending the message first means that one raised by the action appears at once, or queues
    // behind the message that took over.
    dismiss();
    action();
}

void SnackBarService::dismiss() {
    _timer.stop();
    if (!_active && _queue.empty())
        return;
    // Must precede _showNext, which sets the flag again only if a message was waiting.
    _active = false;
    _showNext();
}

void SnackBarService::hold(bool held) {
    if (!_active)
        return;
    // Letting go restarts the full duration, not the remainder.
    if (held)
        _timer.stop();
    else
        _timer.start(_durationMs);
}

void SnackBarService::clear() {
    _timer.stop();
    _queue.clear();
    // Read before the reset, so clearing an idle bar emits nothing.
    const bool wasActive = _active;
    _active = false;
    _text.clear();
    _tone = Neutral;
    _actionText.clear();
    _action = {};
    if (wasActive)
        Q_EMIT currentChanged();
}

void SnackBarService::_showNext() {
    _actionText.clear();
    _action = {};
    if (_queue.empty()) {
        _text.clear();
        _tone = Neutral;
        Q_EMIT currentChanged();
        return;
    }
    Message next = std::move(_queue.front());
    _queue.pop_front();
    _active = true;
    _text = next.text;
    _tone = next.tone;
    _actionText = next.actionText;
    _action = std::move(next.action);
    ++_serial;
    _timer.start(_durationMs);
    // Emitted last, so handlers read a complete message.
    Q_EMIT currentChanged();
}
