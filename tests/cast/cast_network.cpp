// SPDX-License-Identifier: GPL-3.0-or-later
#include "cast/cast_network.h"

#include <sched.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// libupnp (the renderer's stack) refuses loopback interfaces, so the renderer and the player meet on
// a veth end; the namespace keeps the address and the multicast route away from the host.
std::string setUp() {
    if (geteuid() != 0)
        return "the cast tests need root to make a private network namespace";
    if (unshare(CLONE_NEWNET) != 0)
        return std::string("unshare(CLONE_NEWNET) failed: ") + std::strerror(errno);
    const char* steps[] = {
        "ip link set lo up",
        "ip link add tc0 type veth peer name tc1",
        "ip addr add 10.77.0.1/24 dev tc0",
        "ip link set tc0 multicast on",
        "ip link set tc0 up",
        "ip link set tc1 up",
        "ip route add 239.0.0.0/8 dev tc0",
    };
    for (const char* step : steps) {
        const std::string command = std::string(step) + " >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0)
            return std::string("network set-up failed at: ") + step + " (is iproute2 installed?)";
    }
    return {};
}

// Runs before main(): the namespace must be made while the process has one thread only.
const std::string gReason = setUp();

} // namespace

QString cast_network::unavailableReason() {
    return QString::fromStdString(gReason);
}
