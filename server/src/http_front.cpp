// SPDX-License-Identifier: GPL-3.0-or-later
#include "http_front.h"

#include <httplib.h>

#include <sys/socket.h>

#include <chrono>
#include <ctime>

using nlohmann::json;

namespace {

// Builds an httplib server, plain or TLS, and ties its hooks to the account logic. A request first
// stamps requestStart; its route then passes the raw body, with the client's address or bearer
// token, to Accounts and sends the Reply back as JSON. Errors without a body and escaped
// exceptions become JSON too, and the logger closes the round with one line. The constructor sets
// all this up, bind() must come before run(), and stop() may come from another thread. The start
// time is kept per thread because one worker carries a request from the first hook to the logger.
thread_local std::chrono::steady_clock::time_point requestStart;

/// httplib listens with a backlog of 5, which drops connections when many clients arrive at once;
/// this widens it on the bound socket.
template <class Base> class WideBacklog : public Base {
public:
    using Base::Base;
    // The socket is a protected member of httplib's server, hence the derived class. Calling
    // listen again on a listening socket only changes its backlog, which the kernel may cap at its
    // own limit.
    void widenBacklog(int backlog) { ::listen(this->svr_sock_, backlog); }
};

const char* reasonOf(int status) {
    switch (status) {
    case 400:
        return "Bad request";
    case 401:
        return "Not signed in";
    case 404:
        return "No such endpoint";
    case 405:
        return "Method not allowed";
    case 413:
        return "The request is too large";
    case 503:
        return "The service is unavailable";
    default:
        return status >= 500 ? "The server could not complete the request" : "The request failed";
    }
}

void send(httplib::Response& res, const Reply& reply) {
    res.status = reply.status;
    for (const auto& [name, value] : reply.headers)
        res.set_header(name, value);
    res.set_content(reply.body.dump(), "application/json; charset=utf-8");
}

/// The token of "Authorization: Bearer TOKEN"; empty when there is none.
std::string bearerToken(const httplib::Request& req) {
    const std::string header = req.get_header_value("Authorization");
    if (header.size() < 7)
        return {};
    // "Bearer" and one space make 7 characters; they are put in lower case because the scheme name
    // may be written in any case. The token itself keeps its case.
    std::string scheme = header.substr(0, 7);
    for (char& c : scheme)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    if (scheme != "bearer ")
        return {};
    const size_t start = header.find_first_not_of(' ', 7);
    if (start == std::string::npos)
        return {};
    // Spaces on both sides are dropped: in "Bearer  ab " start is 8 and end is 9, which leaves
    // "ab".
    const size_t end = header.find_last_not_of(' ');
    return header.substr(start, end - start + 1);
}

std::string utcNow() {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    // The reentrant form is needed because log() runs on many worker threads at once, and gmtime
    // would share one buffer between them.
    gmtime_r(&t, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return text;
}

} // namespace

HttpFront::HttpFront(Accounts& accounts, db::Database& database, const Config& config, std::FILE* logSink)
    : _accounts(accounts), _db(database), _config(config), _log(logSink) {
    if (!config.tlsCertificate.empty()) {
        auto secure = std::make_unique<WideBacklog<httplib::SSLServer>>(config.tlsCertificate.c_str(),
                                                                        config.tlsKey.c_str());
        if (!secure->is_valid())
            throw std::runtime_error("cannot use the TLS certificate " + config.tlsCertificate +
                                     " with key " + config.tlsKey);
        // Keeps the derived type's method reachable after the server is stored as a plain
        // httplib::Server. The raw pointer stays good because moving the unique_ptr does not move
        // the object it owns.
        _widenBacklog = [server = secure.get()](int backlog) { server->widenBacklog(backlog); };
        _server = std::move(secure);
    } else {
        auto plain = std::make_unique<WideBacklog<httplib::Server>>();
        _widenBacklog = [server = plain.get()](int backlog) { server->widenBacklog(backlog); };
        _server = std::move(plain);
    }
    httplib::Server& http = *_server;
    // Copied so that the factory below does not depend on the constructor's config argument, which
    // it may outlive: httplib calls it when listening starts.
    const int threads = config.threads;
    // One thread per open connection: kept-alive connections of many clients each hold one.
    http.new_task_queue = [threads] { return new httplib::ThreadPool(size_t(threads)); };
    http.set_payload_max_length(config.maxBodyBytes);
    // Headers and body leave in separate writes: without this, Nagle's wait for the peer's delayed ACK
    // adds 40 ms to every answer on a kept-alive connection.
    http.set_tcp_nodelay(true);
    http.set_keep_alive_timeout(2); // also bounds how long a stop waits for idle connections
    http.set_read_timeout(10);
    http.set_write_timeout(10);

    // Finds the client's address for the sign-in limits and the log. A proxy appends the address
    // it saw, so the last entry of the chain is the one the nearest proxy added: "a, b" gives "b".
    // A blank last entry falls back to the peer's address.
    const auto address = [this](const httplib::Request& req) {
        if (_config.trustForwardedFor && req.has_header("X-Forwarded-For")) {
            const std::string chain = req.get_header_value("X-Forwarded-For");
            const size_t comma = chain.rfind(',');
            std::string last = comma == std::string::npos ? chain : chain.substr(comma + 1);
            const size_t start = last.find_first_not_of(' ');
            if (start != std::string::npos)
                return last.substr(start, last.find_last_not_of(' ') - start + 1);
        }
        return req.remote_addr;
    };

    http.set_pre_routing_handler([](const httplib::Request&, httplib::Response&) {
        requestStart = std::chrono::steady_clock::now();
        return httplib::Server::HandlerResponse::Unhandled;
    });
    http.Post("/player_api/login.php", [this, address](const httplib::Request& req, httplib::Response& res) {
        send(res, _accounts.login(req.body, address(req)));
    });
    http.Post("/player_api/signup.php", [this, address](const httplib::Request& req, httplib::Response& res) {
        send(res, _accounts.signup(req.body, address(req)));
    });
    http.Post("/player_api/update_profile.php", [this](const httplib::Request& req, httplib::Response& res) {
        send(res, _accounts.updateProfile(req.body, bearerToken(req)));
    });
    http.Post("/player_api/update_dna.php", [this](const httplib::Request& req, httplib::Response& res) {
        send(res, _accounts.updateDna(req.body, bearerToken(req)));
    });
    // Answers 200 or 503 by whether the database responds, so a monitor can go by the status
    // alone.
    http.Get("/health", [this](const httplib::Request&, httplib::Response& res) {
        const bool ok = _db.ping();
        const char* kind = _db.kind() == db::Kind::sqlite ? "sqlite" : "postgresql";
        send(res,
             ok ? Reply{200, json{{"status", "ok"}, {"database", kind}}, {}}
                : Reply{503, json{{"status", "error"}, {"message", "The database cannot be reached"}}, {}});
    });
    // Errors without a body of their own (unknown path, too large, unreadable request) get a JSON one.
    http.set_error_handler(
        httplib::Server::HandlerWithResponse([](const httplib::Request&, httplib::Response& res) {
            // Replies made by send() already have a body, and this keeps their own message; only
            // httplib's bare errors are filled in.
            if (!res.body.empty())
                return httplib::Server::HandlerResponse::Unhandled;
            res.set_content(json{{"status", "error"}, {"message", reasonOf(res.status)}}.dump(),
                            "application/json; charset=utf-8");
            return httplib::Server::HandlerResponse::Handled;
        }));
    http.set_exception_handler(
        [this](const httplib::Request& req, httplib::Response& res, std::exception_ptr ep) {
            std::string what = "unknown error";
            // Rethrowing is the way to read the message out of an exception_ptr. Something that is
            // not a std::exception keeps "unknown error", and the empty catch stops it from
            // leaving the handler.
            try {
                std::rethrow_exception(ep);
            } catch (const std::exception& e) {
                what = e.what();
            } catch (...) {
            }
            // The detail goes to the log only; the client gets the general sentence for 500.
            log("error: " + req.method + " " + req.path + ": " + what);
            res.status = 500;
            res.set_content(json{{"status", "error"}, {"message", reasonOf(500)}}.dump(),
                            "application/json; charset=utf-8");
        });
    http.set_logger([this, address](const httplib::Request& req, const httplib::Response& res) {
        const auto ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - requestStart);
        char elapsed[32];
        std::snprintf(elapsed, sizeof elapsed, "%.1fms", ms.count());
        log(address(req) + " " + req.method + " " + req.path + " " + std::to_string(res.status) + " " +
            elapsed);
    });
}

HttpFront::~HttpFront() {
    stop();
}

int HttpFront::bind() {
    // Port 0 lets the system choose a free port, so the real number is known only from here on,
    // and url() gives a usable address only after this call.
    if (_config.port == 0) {
        _port = _server->bind_to_any_port(_config.listenAddress);
        if (_port <= 0)
            throw std::runtime_error("cannot listen on " + _config.listenAddress);
    } else {
        if (!_server->bind_to_port(_config.listenAddress, _config.port))
            throw std::runtime_error("cannot listen on " + _config.listenAddress + " port " +
                                     std::to_string(_config.port));
        _port = _config.port;
    }
    // Has to follow the binding, since there is no socket to widen before it.
    _widenBacklog(1024);
    return _port;
}

void HttpFront::run() {
    _server->listen_after_bind();
}

void HttpFront::stop() {
    if (_server)
        _server->stop();
}

bool HttpFront::isRunning() const {
    return _server->is_running();
}

std::string HttpFront::url() const {
    const bool v6 = _config.listenAddress.find(':') != std::string::npos;
    const std::string host = v6 ? "[" + _config.listenAddress + "]" : _config.listenAddress;
    return std::string(_config.tlsCertificate.empty() ? "http" : "https") + "://" + host + ":" +
           std::to_string(_port);
}

void HttpFront::log(const std::string& line) {
    if (!_log)
        return;
    // The line is put together before the lock and written in one call, so lines from different
    // threads do not mix and the lock is held briefly.
    const std::string text = utcNow() + " " + line + "\n";
    std::lock_guard lock(_logMutex);
    std::fwrite(text.data(), 1, text.size(), _log);
    std::fflush(_log);
}
