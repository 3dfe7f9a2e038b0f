// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

/// Where the sound plays instead of this computer (a TV or speaker being cast to). While it takes the
/// transport, play and pause from anywhere (the views, MPRIS, media keys) go to it, and a change of
/// song moves the queue without playing here: the remote side follows the current song itself.
class RemoteTransport {
public:
    virtual ~RemoteTransport() = default;
    virtual bool takesTransport() const = 0;
    virtual bool remotePlaying() const = 0;
    virtual void remotePlay() = 0;
    virtual void remotePause() = 0;
};
