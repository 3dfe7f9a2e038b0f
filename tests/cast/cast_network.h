// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

/// The private network the cast tests run in: before main() the test program moves into a network
/// namespace of its own with a veth pair whose first end has an address and multicast, so SSDP works
/// and nothing reaches the machine's real network. Set up only as root; otherwise the tests skip.
namespace cast_network {

inline constexpr const char* kInterface = "tc0";
inline constexpr const char* kAddress = "10.77.0.1";

/// Empty when the namespace is ready, else why it is not.
QString unavailableReason();

} // namespace cast_network
