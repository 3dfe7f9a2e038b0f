// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>

#include <memory>

typedef struct _GstElement GstElement;

/// The crossfade into the next song, inside the one stream the playbin plays: the next song's first
/// seconds are decoded ahead into memory and mixed into the end of the current one (equal-power
/// curves); when the pipeline then goes on to the next song without a gap, the part of it already heard
/// is skipped by moving its segment's start, so timestamps, positions and the output stay continuous.
class CrossfadeMixer {
public:
    /// Mixes at the sink pad of @p element (float samples, before the effects). The mixer lives as long
    /// as the element.
    static CrossfadeMixer* attach(GstElement* element);

    /// Prepares a crossfade of @p lengthNs into @p nextUri, to begin @p lengthNs before @p currentEndNs
    /// (the current source's length): the next song's head is decoded now, in the background, in the
    /// format the pad carries. A crossfade whose head is not ready in time does not happen (the songs
    /// then follow each other without a gap).
    void arm(const QByteArray& nextUri, quint64 currentEndNs, quint64 lengthNs);
    /// No crossfade into the next song.
    void disarm();
    /// Forgets every crossfade, also one whose next song is already playing (a new load, a stop).
    void reset();
    /// Whether the armed crossfade has the next song's head decoded.
    bool prepared() const;
    /// Frames of the next song heard during the last crossfade (tests and benchmarks).
    qint64 lastOverlapFrames() const;

    struct State;

private:
    explicit CrossfadeMixer(std::shared_ptr<State> state) : _state(std::move(state)) {}
    std::shared_ptr<State> _state;
};
