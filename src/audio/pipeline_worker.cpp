// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/pipeline_worker.h"

#include "platform/debug_log.h"

#include <QMetaObject>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

/// What the thread and its owner share. The thread keeps its own reference, so that a thread left
/// behind by finish() never touches freed memory.
struct PipelineWorker::Shared {
    std::mutex mutex;
    // Signalled whenever a job is queued or stopping is set. The thread signals ended once, after
    // its last job, and only finish() waits on that.
    std::condition_variable wake;
    std::condition_variable ended;
    std::deque<Job> jobs;
    bool stopping = false;
    bool done = false;
    /// Cleared by finish(): no reply is posted after that.
    QObject* receiver = nullptr;

    static void run(const std::shared_ptr<Shared>& self) {
        std::unique_lock lock(self->mutex);
        for (;;) {
            self->wake.wait(lock, [&] { return !self->jobs.empty() || self->stopping; });
            // An empty queue here means stopping is set. While jobs remain they are run first,
            // even after stopping, which is how the last job given to finish() gets its turn.
            if (self->jobs.empty())
                break;
            Job job = std::move(self->jobs.front());
            self->jobs.pop_front();
            // The job runs unlocked: post() must not wait for a job that blocks, and a job that
            // calls reply() takes this same non-recursive mutex.
            lock.unlock();
            job();
            job = nullptr; // what the job holds goes here, on this thread
            lock.lock();
        }
        self->done = true;
        self->ended.notify_all();
    }
};

PipelineWorker::PipelineWorker(QObject* receiver) : _shared(std::make_shared<Shared>()) {
    _shared->receiver = receiver;
    // The lambda holds its own copy of the pointer, so the shared state lives until the thread has
    // also let go of it.
    std::thread([shared = _shared] { Shared::run(shared); }).detach();
}

PipelineWorker::~PipelineWorker() {
    // A limit of zero queues the stop without waiting for it; jobs still in the queue run
    // afterwards, but their replies are dropped.
    if (_shared && !_shared->stopping)
        finish({}, std::chrono::milliseconds(0));
}

void PipelineWorker::finish(Job last, std::chrono::milliseconds limit) {
    std::unique_lock lock(_shared->mutex);
    if (_shared->stopping)
        return;
    // reply() checks the receiver under this mutex, so even the last job can post nothing to it.
    _shared->receiver = nullptr;
    if (last)
        _shared->jobs.push_back(std::move(last));
    _shared->stopping = true;
    _shared->wake.notify_one();
    // Waiting releases the mutex, which the thread needs to fetch jobs and set done.
    if (!_shared->ended.wait_for(lock, limit, [&] { return _shared->done; }) && limit.count() > 0)
        debugLog(QStringLiteral("Audio engine: the pipeline is still busy (a source that does not open); "
                                "it is left to finish by itself"));
}

void PipelineWorker::post(Job job) {
    std::lock_guard lock(_shared->mutex);
    if (_shared->stopping)
        return;
    _shared->jobs.push_back(std::move(job));
    _shared->wake.notify_one();
}

void PipelineWorker::replaceQueued(Job job) {
    std::deque<Job> dropped;
    {
        std::lock_guard lock(_shared->mutex);
        if (_shared->stopping)
            return;
        // A job already running has left the queue, so it is not dropped and the new one waits for
        // it.
        dropped.swap(_shared->jobs);
        _shared->jobs.push_back(std::move(job));
        _shared->wake.notify_one();
    }
    // The dropped jobs are destroyed here, outside the lock.
}

PipelineWorker::Replies PipelineWorker::replies() const {
    Replies replies;
    replies._shared = _shared;
    return replies;
}

void PipelineWorker::Replies::reply(std::function<void()> fn) const {
    // Held across the call so that finish() cannot clear the receiver between check and post. The
    // queued connection only posts an event, so fn never runs under the lock.
    std::lock_guard lock(_shared->mutex);
    if (_shared->receiver)
        QMetaObject::invokeMethod(_shared->receiver, std::move(fn), Qt::QueuedConnection);
}
