// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

#include <coroutine>
#include <deque>
#include <utility>

/// Runs asynchronous operations one at a time, in the order they asked: `auto turn = co_await
/// queue.next();` waits until every earlier holder has finished, and the turn passes on when `turn`
/// goes out of scope. An operation that waits while holding its turn keeps later ones out, so a
/// read-modify-write of stored state never interleaves with another.
class SerialQueue {
public:
    SerialQueue() = default;
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    class Turn {
    public:
        explicit Turn(SerialQueue* queue) : _queue(queue) {}
        Turn(Turn&& other) noexcept : _queue(std::exchange(other._queue, nullptr)) {}
        Turn& operator=(Turn&&) = delete;
        ~Turn() {
            if (_queue)
                _queue->_release();
        }

    private:
        SerialQueue* _queue;
    };

    class Awaiter {
    public:
        explicit Awaiter(SerialQueue* queue) : _queue(queue) {}
        bool await_ready() {
            if (_queue->_busy)
                return false;
            _queue->_busy = true;
            return true;
        }
        void await_suspend(std::coroutine_handle<> waiter) { _queue->_waiting.push_back(waiter); }
        Turn await_resume() { return Turn(_queue); }

    private:
        SerialQueue* _queue;
    };

    /// Waits for this operation's turn.
    Awaiter next() { return Awaiter(this); }
    bool busy() const { return _busy; }
    qsizetype waiting() const { return qsizetype(_waiting.size()); }

private:
    void _release() {
        if (_waiting.empty()) {
            _busy = false;
            return;
        }
        // The queue stays busy: the turn is handed straight to the next waiter. It resumes from the
        // event loop, not inside the finishing operation's clean-up.
        const std::coroutine_handle<> next = _waiting.front();
        _waiting.pop_front();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [next] { next.resume(); }, Qt::QueuedConnection);
    }

    bool _busy = false;
    std::deque<std::coroutine_handle<>> _waiting;
};
