// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/snack_bar_service.h"

#include <QJSEngine>

// Shows queued messages one at a time through a single object shared by C++ and QML. Showing a
// message appends it to the queue and starts the display only when nothing is active; the
// single-shot timer or an explicit dismissal then ends it and moves on to the next. State is
// updated before currentChanged is emitted, so handlers read the new values.
SnackBarService& SnackBarService::instance() {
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
    ms = qMax(1, ms);
    if (ms == _durationMs)
        return;
    // A running timer keeps its old interval; the new one applies from the next start.
    _durationMs = ms;
    Q_EMIT durationMsChanged();
}

void SnackBarService::show(const QString& text, int tone) {
    if (text.trimmed().isEmpty())
        return;
    if (tone < Neutral || tone > Error)
        tone = Neutral;
    // Once others wait, only the last of them counts as a duplicate: with A shown and B waiting,
    // another A is queued.
    const bool sameAsShown = _active && _text == text && _tone == tone && _queue.empty();
    const bool sameAsLast = !_queue.empty() && _queue.back().text == text && _queue.back().tone == tone;
    if (sameAsShown || sameAsLast)
        return;
    if (qsizetype(_queue.size()) >= kMaxWaiting)
        _queue.pop_front(); // the oldest waiting message is the least current
    _queue.push_back({text, tone});
    if (!_active)
        _showNext();
    else
        Q_EMIT currentChanged(); // the waiting count changed
}

void SnackBarService::dismiss() {
    _timer.stop();
    if (!_active && _queue.empty())
        return;
    _active = false;
    _showNext();
}

void SnackBarService::hold(bool held) {
    if (!_active)
        return;
    // Releasing the hold gives the message its full duration again, not the time that was left.
    if (held)
        _timer.stop();
    else
        _timer.start(_durationMs);
}

void SnackBarService::clear() {
    _timer.stop();
    _queue.clear();
    const bool wasActive = _active;
    _active = false;
    _text.clear();
    _tone = Neutral;
    if (wasActive)
        Q_EMIT currentChanged();
}

void SnackBarService::_showNext() {
    if (_queue.empty()) {
        _text.clear();
        _tone = Neutral;
        Q_EMIT currentChanged();
        return;
    }
    // Copied because pop_front destroys the element.
    const Message next = _queue.front();
    _queue.pop_front();
    _active = true;
    _text = next.text;
    _tone = next.tone;
    ++_serial;
    _timer.start(_durationMs);
    Q_EMIT currentChanged();
}
