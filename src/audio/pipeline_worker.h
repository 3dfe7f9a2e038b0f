// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

#include <chrono>
#include <functional>
#include <memory>

/// The one thread on which an engine changes its pipeline's state. Every call that takes the
/// pipeline's state lock (state changes, seeks, events, the source's URI) runs here, one job after
/// another in the order posted: such a call can block for as long as a source takes to open (a hung
/// network mount, a slow FUSE file), and since they all take the same lock, one blocked call holds up
/// every later one. Here it holds up only this queue, never the event loop that answers the window
/// and MPRIS.
class PipelineWorker {
public:
    using Job = std::function<void()>;

    /// Replies go to @p receiver's thread, through its event queue.
    explicit PipelineWorker(QObject* receiver);
    /// Runs @p last (the job that takes the pipeline down) after the jobs still queued, then ends the
    /// thread. Waits for that at most @p limit: a job stuck in an open that never returns must not stop
    /// the player from quitting, so the thread is then left to finish by itself (it owns everything it
    /// touches) or to end with the process.
    void finish(Job last, std::chrono::milliseconds limit);
    ~PipelineWorker();

    PipelineWorker(const PipelineWorker&) = delete;
    PipelineWorker& operator=(const PipelineWorker&) = delete;

    /// Runs @p job after every job posted before it.
    void post(Job job);
    /// Drops the jobs that have not started yet, then posts @p job: for a job that begins by taking the
    /// pipeline down, which undoes whatever those jobs would have done.
    void replaceQueued(Job job);
    struct Shared;
    /// What a job keeps to answer its poster: reply(fn) runs @p fn on the receiver's thread, unless the
    /// receiver is gone by then. It stays valid after the worker object itself is gone.
    class Replies {
    public:
        void reply(std::function<void()> fn) const;

    private:
        friend class PipelineWorker;
        std::shared_ptr<Shared> _shared;
    };
    Replies replies() const;

private:
    std::shared_ptr<Shared> _shared;
};
