// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "accounts.h"
#include "config.h"
#include "database.h"
#include "http_front.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>

/// A folder under the system's temporary folder, removed with everything in it.
class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::filesystem::path& path() const { return _path; }

private:
    std::filesystem::path _path;
};

/// A PostgreSQL of Debian's package, made with initdb in a temporary folder and reached only through a
/// unix socket in that folder. initdb refuses to run as root, so as root the cluster belongs to the
/// unprivileged user "nobody" (through runuser).
class PgCluster {
public:
    /// The one cluster of this test run, started on first use; none (with the reason) when it cannot be.
    static PgCluster* shared(std::string* whyNot);
    ~PgCluster();
    /// A new, empty database of the cluster, as a connection URI.
    std::string freshDatabase();

private:
    PgCluster() = default;
    bool start(std::string* whyNot);
    std::string run(const std::string& command, int* status);

    TempDir _dir;
    std::string _bin;
    bool _asNobody = false;
    bool _running = false;
    int _databases = 0;
};

/// One account server in this process on a free loopback port, over @p database.
class TestServer {
public:
    TestServer(const std::string& database, Config config = {});
    ~TestServer();

    Accounts& accounts() { return *_accounts; }
    db::Database& database() { return *_db; }
    int port() const { return _port; }
    httplib::Client client() const;
    /// Posts @p body to @p path (with the bearer @p token when given) and gives status and decoded body.
    struct Answer {
        int status = 0;
        nlohmann::json body;
        std::string raw;
        std::string retryAfter;
    };
    Answer post(const std::string& path, const nlohmann::json& body, const std::string& token = {}) const;
    Answer postRaw(const std::string& path, const std::string& body, const std::string& token = {}) const;

private:
    std::unique_ptr<db::Database> _db;
    std::unique_ptr<Accounts> _accounts;
    std::unique_ptr<HttpFront> _front;
    std::thread _thread;
    int _port = 0;
};

/// A self-signed certificate for 127.0.0.1 and its key, made with the openssl command; false when the
/// command is missing.
bool makeSelfSignedCertificate(const std::filesystem::path& cert, const std::filesystem::path& key);
