// SPDX-License-Identifier: GPL-3.0-or-later
// Load and crash trials of tembro-account-server, from the outside: the server runs as its own process
// (optionally pinned to some processors) and many loopback clients drive it.
//
//   account_server_load hash                       the cost of one Argon2id hash and one check
//   account_server_load load --mode update|signin  throughput and latency, N clients for S seconds
//   account_server_load kill                       SIGKILL during a stream of updates, R rounds
//
// Common options: --server EXE --database LOCATION --clients N --seconds S --cpus LIST (taskset)
//                 --rounds R
#include "crypto.h"

#include <httplib.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using nlohmann::json;
using Clock = std::chrono::steady_clock;

namespace {

// Settings of one run, filled by main from the command line. An empty server is replaced by the
// path compiled in, if there is one, and an empty cpus leaves the server unpinned.
struct Options {
    std::string command;
    std::string mode = "update";
    std::string server;
    std::string database;
    std::string cpus;
    int clients = 50;
    double seconds = 30;
    int rounds = 20;
};

std::string readAll(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

/// The server as a child process; its log goes to a file.
class ServerProcess {
public:
    // Returns only once the server listens, with port set to the number found in its log. If the
    // child ends early or the wait runs out, the log is printed and the whole benchmark exits with
    // 1, so callers never see a half-started server.
    ServerProcess(const Options& o, const std::string& log) : _log(log) {
        // A log left by an earlier server would name its port.
        std::remove(log.c_str());
        _pid = fork();
        if (_pid == 0) {
            FILE* out = std::freopen(log.c_str(), "w", stderr);
            (void)out;
            std::vector<std::string> args;
            if (!o.cpus.empty())
                args = {"taskset", "-c", o.cpus};
            // Port 0 has the system choose a free port, which the parent then reads from the log.
            // The thread count follows the load and stays above the number of clients: 50 clients
            // give 66.
            for (const std::string& a :
                 {o.server, std::string("--config"), std::string("/dev/null"), std::string("--port"),
                  std::string("0"), std::string("--database"), o.database, std::string("--threads"),
                  std::to_string(o.clients + 16)})
                args.push_back(a);
            std::vector<char*> argv;
            for (std::string& a : args)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            execvp(argv[0], argv.data());
            // Reached only if the exec failed. _exit leaves without running exit handlers or
            // flushing buffers copied from the parent.
            _exit(127);
        }
        const std::regex listening("listening on http://127\\.0\\.0\\.1:([0-9]+)");
        std::smatch m;
        // 30000 tries with a 1 ms pause allow the server roughly 30 seconds or more.
        for (int i = 0; i < 30000; ++i) {
            const std::string text = readAll(log);
            if (std::regex_search(text, m, listening)) {
                port = std::stoi(m[1]);
                return;
            }
            int status = 0;
            if (waitpid(_pid, &status, WNOHANG) == _pid)
                break;
            usleep(1000);
        }
        std::fprintf(stderr, "the server did not start:\n%s\n", readAll(log).c_str());
        std::exit(1);
    }
    // Waits until the process is gone, so the database has no live server when this returns.
    // Clearing _pid makes a second call, such as the destructor's after SIGKILL, do nothing.
    void kill(int signal) {
        if (_pid > 0) {
            ::kill(_pid, signal);
            waitpid(_pid, nullptr, 0);
            _pid = 0;
        }
    }
    ~ServerProcess() { kill(SIGTERM); }
    int port = 0;

private:
    std::string _log;
    pid_t _pid = 0;
};

// Creates the account, or signs in when sign-up does not succeed, so a database kept from an
// earlier run can be used again. Throws when no answer arrives or the final answer holds no token.
std::string signUp(int port, const std::string& email, const std::string& password) {
    httplib::Client c("127.0.0.1", port);
    c.set_read_timeout(120);
    c.set_tcp_nodelay(true);
    auto r = c.Post("/player_api/signup.php", json{{"email", email}, {"password", password}}.dump(),
                    "application/json");
    if (!r)
        throw std::runtime_error("sign-up: no answer (" + httplib::to_string(r.error()) + ")");
    json answer = json::parse(r->body, nullptr, false);
    if (!answer.is_object() || answer.value("status", "") != "success") {
        r = c.Post("/player_api/login.php", json{{"email", email}, {"password", password}}.dump(),
                   "application/json");
        if (!r)
            throw std::runtime_error("sign-in: no answer");
        answer = json::parse(r->body, nullptr, false);
    }
    if (!answer.is_object() || !answer.contains("token"))
        throw std::runtime_error("no token: " + r->body);
    return answer.value("token", "");
}

// Sorts the caller's vector in place and picks by rank without interpolation: with 10 values and p
// = 0.5 the index is 5, the sixth smallest. The min keeps p = 1 on the last element.
double percentile(std::vector<double>& values, double p) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(p * double(values.size())))];
}

int hashCost() {
    crypto::init();
    for (auto [name, strength] : {std::pair{"interactive", crypto::HashStrength::interactive},
                                  std::pair{"moderate", crypto::HashStrength::moderate}}) {
        const int n = strength == crypto::HashStrength::interactive ? 20 : 3;
        std::string record;
        auto start = Clock::now();
        for (int i = 0; i < n; ++i)
            record = crypto::hashPassword("correct horse battery staple", strength);
        const double hashMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count() / n;
        start = Clock::now();
        for (int i = 0; i < n; ++i)
            crypto::verifyPassword("correct horse battery staple", record);
        const double verifyMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count() / n;
        std::printf("argon2id %-11s hash %.1f ms, verify %.1f ms (mean of %d, one thread)\n", name, hashMs,
                    verifyMs, n);
    }
    return 0;
}

// Signs up all clients first, then lets each send requests back to back on its own thread until
// the time is up. Each thread appends to its own latency vector, so only the stop flag and the
// error count need to be atomic.
int load(const Options& o) {
    ServerProcess server(o, "/tmp/tembro-account-load-" + std::to_string(getpid()) + ".log");
    std::vector<std::string> tokens(size_t(o.clients));
    {
        std::vector<std::thread> setup;
        for (int i = 0; i < o.clients; ++i)
            setup.emplace_back([&, i] {
                // An exception leaving a thread would terminate the program. A failed client keeps
                // an empty token and still takes part in the run.
                try {
                    tokens[size_t(i)] =
                        signUp(server.port, "load" + std::to_string(i) + "@bench.test", "bench-password");
                } catch (const std::exception& e) {
                    std::fprintf(stderr, "setup of client %d failed: %s\n", i, e.what());
                }
            });
        for (auto& t : setup)
            t.join();
    }
    std::atomic<bool> stop = false;
    std::vector<std::vector<double>> latencies(size_t(o.clients));
    std::atomic<long> errors = 0;
    std::vector<std::thread> threads;
    const auto start = Clock::now();
    for (int i = 0; i < o.clients; ++i) {
        threads.emplace_back([&, i] {
            httplib::Client c("127.0.0.1", server.port);
            c.set_keep_alive(true);
            c.set_tcp_nodelay(true);
            c.set_read_timeout(60);
            const std::string email = "load" + std::to_string(i) + "@bench.test";
            const httplib::Headers headers = {{"Authorization", "Bearer " + tokens[size_t(i)]}};
            long n = 0;
            while (!stop) {
                const auto t0 = Clock::now();
                const httplib::Result r = [&] {
                    if (o.mode == "signin")
                        return c.Post("/player_api/login.php",
                                      json{{"email", email}, {"password", "bench-password"}}.dump(),
                                      "application/json");
                    // The values move with n so that successive updates differ: for n = 17 the
                    // name is Bench 17, the avatar index 1 and the total 17 seconds.
                    const json patch = {{"email", email},
                                        {"display_name", "Bench " + std::to_string(n)},
                                        {"avatar_index", int(n % 16)},
                                        {"vibe_total_seconds", n}};
                    return c.Post("/player_api/update_profile.php", headers, patch.dump(),
                                  "application/json");
                }();
                ++n;
                const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
                // Errors are counted but leave no latency, so the percentiles and the rate
                // describe successful requests alone.
                if (!r || r->status != 200 || r->body.find("\"success\"") == std::string::npos)
                    ++errors;
                else
                    latencies[size_t(i)].push_back(ms);
            }
        });
    }
    std::this_thread::sleep_for(std::chrono::duration<double>(o.seconds));
    stop = true;
    for (auto& t : threads)
        t.join();
    // Taken after the joins to cover the requests still in flight when the flag was set; dividing
    // by the nominal seconds would overstate the rate.
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    std::vector<double> all;
    for (auto& l : latencies)
        all.insert(all.end(), l.begin(), l.end());
    // The rate is successes over elapsed time: 12000 in 30 s print as 400/s. The temporary string
    // behind c_str lives until the end of the call.
    std::printf("%s on %s, %d clients, %.0f s%s: %zu ok (%.0f/s), %ld errors, p50 %.2f ms, p99 %.2f ms\n",
                o.mode.c_str(), o.database.rfind("postgres", 0) == 0 ? "PostgreSQL" : "SQLite", o.clients,
                elapsed, o.cpus.empty() ? "" : (", server on cpus " + o.cpus).c_str(), all.size(),
                double(all.size()) / elapsed, errors.load(), percentile(all, 0.50), percentile(all, 0.99));
    return 0;
}

/// Every update a client saw answered "success" must be in the database after a SIGKILL.
int killTrial(const Options& o) {
    const bool sqlite = o.database.rfind("postgres", 0) != 0;
    const int users = 8;
    std::vector<std::string> tokens;
    {
        // This server lives only in this block; its destructor stops it with SIGTERM before round
        // 1 starts its own. The tokens stay in use through all rounds, across every restart.
        ServerProcess server(o, "/tmp/tembro-account-kill-setup.log");
        for (int i = 0; i < users; ++i)
            tokens.push_back(
                signUp(server.port, "kill" + std::to_string(i) + "@bench.test", "bench-password"));
    }
    // The last total per account that was answered or found stored, carried from round to round.
    // Each client thread touches only its own element, and the main thread reads them after the
    // joins.
    std::vector<int64_t> acked(users, 0);
    std::mt19937 random(7);
    long totalAcked = 0;
    int failures = 0;
    for (int round = 1; round <= o.rounds; ++round) {
        ServerProcess server(o, "/tmp/tembro-account-kill.log");
        std::atomic<bool> stop = false;
        std::vector<std::thread> threads;
        std::atomic<long> roundAcked = 0;
        for (int i = 0; i < users; ++i) {
            threads.emplace_back([&, i] {
                httplib::Client c("127.0.0.1", server.port);
                c.set_keep_alive(true);
                c.set_tcp_nodelay(true);
                c.set_read_timeout(5);
                const std::string email = "kill" + std::to_string(i) + "@bench.test";
                while (!stop) {
                    // Advances only after an answered success, so a refused value is sent again.
                    const int64_t next = acked[size_t(i)] + 1;
                    const auto r = c.Post(
                        "/player_api/update_dna.php", {{"Authorization", "Bearer " + tokens[size_t(i)]}},
                        json{{"email", email}, {"vibe_total_seconds", next}, {"vibe_play_counts", "{}"}}
                            .dump(),
                        "application/json");
                    if (!r)
                        break; // the server is gone
                    if (r->status == 200 && r->body.find("\"success\"") != std::string::npos) {
                        acked[size_t(i)] = next;
                        ++roundAcked;
                    }
                }
            });
        }
        // The kill falls at a random moment once updates are flowing (a kill during start-up shows nothing).
        const auto flowing = Clock::now() + std::chrono::seconds(10);
        while (roundAcked < 50 && Clock::now() < flowing)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::this_thread::sleep_for(std::chrono::milliseconds(random() % 400));
        // Kill first, stop second: the clients must still be sending when the server dies, or no
        // update would be caught in flight. Their next request then fails and ends their loop.
        server.kill(SIGKILL);
        stop = true;
        for (auto& t : threads)
            t.join();
        totalAcked += roundAcked;

        // What survived: read straight from the database (SQLite), or through a fresh server (PostgreSQL).
        std::string integrity = "n/a";
        // -1 lies below the initial 0 of acked, so an account that cannot be read back counts as
        // missing even if nothing was answered for it.
        std::vector<int64_t> stored(users, -1);
        if (sqlite) {
            sqlite3* db = nullptr;
            // Opened for writing because SQLite may have to roll back or replay the journal the
            // killed server left behind. Without the create flag a missing file is not made anew.
            sqlite3_open_v2(o.database.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
            sqlite3_stmt* stmt = nullptr;
            sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &stmt, nullptr);
            if (sqlite3_step(stmt) == SQLITE_ROW)
                integrity = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
            sqlite3_finalize(stmt);
            sqlite3_prepare_v2(db, "SELECT email_key, vibe_total_seconds FROM users", -1, &stmt, nullptr);
            while (sqlite3_step(stmt) == SQLITE_ROW) {
                const std::string email = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
                // Skips the four letters of kill; stoi then reads the digits and stops at the @,
                // so the key of account 3 gives 3.
                const int i = std::stoi(email.substr(4));
                stored[size_t(i)] = sqlite3_column_int64(stmt, 1);
            }
            sqlite3_finalize(stmt);
            sqlite3_close(db);
        } else {
            // A new server on the same database must first open what the killed one left, and its
            // sign-in answer supplies the stored total.
            ServerProcess check(o, "/tmp/tembro-account-kill-check.log");
            httplib::Client c("127.0.0.1", check.port);
            c.set_read_timeout(60);
            for (int i = 0; i < users; ++i) {
                const auto r = c.Post("/player_api/login.php",
                                      json{{"email", "kill" + std::to_string(i) + "@bench.test"},
                                           {"password", "bench-password"}}
                                          .dump(),
                                      "application/json");
                if (r)
                    stored[size_t(i)] = json::parse(r->body).value("vibe_total_seconds", int64_t(-1));
            }
            integrity = "server answered";
        }
        // Suppose 120 was the last answered total. A stored 119 is a loss. A stored 121 was
        // written just before the kill without its answer arriving, so counting goes on from 121
        // and the next round sends 122.
        int missing = 0;
        for (int i = 0; i < users; ++i)
            if (stored[size_t(i)] < acked[size_t(i)])
                ++missing;
            else
                acked[size_t(i)] = stored[size_t(i)]; // an update written but unanswered counts from here
        // One round adds one failure at most, however many accounts lost something. The integrity
        // text decides only for SQLite, since the other path sets a fixed phrase.
        if (missing > 0 || (sqlite && integrity != "ok"))
            ++failures;
        std::printf("round %2d: %5ld updates answered success, integrity %s, %d of %d accounts missing an "
                    "answered update\n",
                    round, roundAcked.load(), integrity.c_str(), missing, users);
    }
    std::printf("kill trial on %s: %d rounds, %ld answered updates, %d rounds with a loss or damage\n",
                sqlite ? "SQLite" : "PostgreSQL", o.rounds, totalAcked, failures);
    return failures == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    Options o;
    if (argc < 2) {
        std::fprintf(stderr, "usage: account_server_load hash|load|kill [options]\n");
        return 2;
    }
    o.command = argv[1];
    // Options come as key and value pairs; the bound i + 1 < argc keeps argv[i + 1] in range, so a
    // last key without a value is not read.
    for (int i = 2; i + 1 < argc; i += 2) {
        const std::string key = argv[i], value = argv[i + 1];
        if (key == "--mode")
            o.mode = value;
        else if (key == "--server")
            o.server = value;
        else if (key == "--database")
            o.database = value;
        else if (key == "--cpus")
            o.cpus = value;
        else if (key == "--clients")
            o.clients = std::stoi(value);
        else if (key == "--seconds")
            o.seconds = std::stod(value);
        else if (key == "--rounds")
            o.rounds = std::stoi(value);
    }
#ifdef TEMBRO_ACCOUNT_SERVER_EXE
    if (o.server.empty())
        o.server = TEMBRO_ACCOUNT_SERVER_EXE;
#endif
    // Writing to a connection whose server was just killed can raise SIGPIPE, which would end this
    // process by default; ignored, the write fails with an error instead and the client loop sees
    // it.
    signal(SIGPIPE, SIG_IGN);
    if (o.command == "hash")
        return hashCost();
    if (o.command == "load")
        return load(o);
    if (o.command == "kill")
        return killTrial(o);
    std::fprintf(stderr, "unknown command %s\n", o.command.c_str());
    return 2;
}
