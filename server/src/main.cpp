// SPDX-License-Identifier: GPL-3.0-or-later
// tembro-account-server: accounts and synced profiles for Tembro Player.
#include "accounts.h"
#include "config.h"
#include "crypto.h"
#include "database.h"
#include "http_front.h"

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <cstdio>
#include <iostream>
#include <thread>

// Reads the settings, then opens and migrates the database, builds the account logic and the HTTP
// front on it, and serves until a signal arrives. The main thread runs the server while a second
// one waits for the signal and stops it. Exit code 2 means bad settings, 1 a failure while
// starting or serving.
extern char** environ;

int main(int argc, char** argv) {
    CommandLine command;
    try {
        command = parseCommandLine(std::vector<std::string>(argv + 1, argv + argc), environ);
    } catch (const ConfigError& e) {
        std::fprintf(stderr, "tembro-account-server: %s\n", e.what());
        return 2;
    }
    if (command.help) {
        std::cout << helpText();
        return 0;
    }
    if (command.version) {
        std::cout << "tembro-account-server " TEMBRO_ACCOUNT_SERVER_VERSION "\n";
        return 0;
    }
    const Config& config = command.config;

    // SIGTERM and SIGINT are taken by one thread with sigwait; every thread made later inherits the mask.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // Writing to a connection the client has closed then returns an error instead of ending the
    // process.
    signal(SIGPIPE, SIG_IGN);

    try {
        crypto::init();
        std::unique_ptr<db::Database> database = db::open(config.database, config.databaseConnections);
        database->migrate();
        Accounts accounts(*database, config);
        HttpFront front(accounts, *database, config, stderr);
        // Binding comes before the waiter starts, so a port in use throws while there is no thread
        // to join.
        front.bind();
        std::atomic<bool> stopping = false;
        std::thread waiter([&] {
            int signal = 0;
            sigwait(&stopSignals, &signal);
            if (!stopping.exchange(true))
                front.log(std::string("stopping on ") + (signal == SIGINT ? "SIGINT" : "SIGTERM"));
            front.stop();
        });
        front.log(std::string("listening on ") + front.url() +
                  " (database: " + (database->kind() == db::Kind::sqlite ? "SQLite" : "PostgreSQL") + ")");
        front.run();
        // When run() ends without a signal, the join would hang. The flag is already set by then,
        // so the waiter logs no signal.
        if (!stopping.exchange(true))
            kill(getpid(), SIGTERM); // wakes the waiter, which is blocked on the same signals
        waiter.join();
        front.log("stopped");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tembro-account-server: %s\n", e.what());
        return 1;
    }
    return 0;
}
