// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "crypto.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

/// The server's settings. Each comes, strongest first, from a command-line flag (--listen-address=…),
/// the environment (TEMBRO_ACCOUNT_SERVER_LISTEN_ADDRESS=…), the config file (listen_address = …) or
/// the default.
struct Config {
    std::string listenAddress = "127.0.0.1";
    /// 0 picks a free port (the log line "listening on …" names it).
    int port = 8765;
    /// An SQLite file path, or a postgresql:// connection URI.
    std::string database = "tembro-accounts.db";
    /// Both set: HTTPS with this PEM certificate chain and key.
    std::string tlsCertificate;
    std::string tlsKey;
    int threads = 64;
    int databaseConnections = 16;
    size_t maxBodyBytes = 16u << 20;
    /// Bound of each of the JSON texts inside a profile (playlists, favorites, play counts).
    size_t maxJsonTextBytes = 8u << 20;
    int tokenLifetimeDays = 30;
    /// Password hashes computed at once (each takes 64 MiB at the interactive strength); 0: half the
    /// processors this process may use, at least 2.
    int hashConcurrency = 0;
    crypto::HashStrength passwordHash = crypto::HashStrength::interactive;
    /// Behind a reverse proxy on this machine: the client address is the last X-Forwarded-For entry.
    bool trustForwardedFor = false;
    /// Failed sign-ins allowed per e-mail and per address before the growing wait starts.
    int freeAttemptsPerEmail = 5;
    int freeAttemptsPerAddress = 20;
    /// The config file that was read, if any.
    std::string configFile;
};

class ConfigError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct CommandLine {
    Config config;
    bool help = false;
    bool version = false;
};

/// Reads the flags in @p args (without the program name), the environment and the config file.
/// Throws ConfigError on an unknown flag or key or a bad value.
CommandLine parseCommandLine(const std::vector<std::string>& args, char** environment);
/// The text of --help.
std::string helpText();

/// The config file read when none is named.
inline constexpr const char* kDefaultConfigFile = "/etc/tembro-account-server/server.conf";
