// SPDX-License-Identifier: GPL-3.0-or-later
#include "server_fixture.h"

#include "crypto.h"

#include <libpq-fe.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <random>

namespace fs = std::filesystem;

// Provides what the tests run against: temporary folders, a throwaway PostgreSQL cluster, an
// account server inside the test process and a self-signed certificate. PgCluster::shared starts
// the cluster once, and freshDatabase returns a URI that TestServer can open. TestServer migrates
// the database, builds Accounts and HttpFront over it and runs the front on its own thread, while
// post and postRaw reach it through real HTTP. Teardown order matters: the server thread is joined
// before its objects go, and the cluster stops before its folder is removed.
TempDir::TempDir() {
    // mkdtemp overwrites the six X characters in place, so this string must be writable and
    // afterwards holds the real folder name.
    std::string pattern = (fs::temp_directory_path() / "tembro-account-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("no temporary folder");
    _path = pattern;
}

TempDir::~TempDir() {
    // With an error code remove_all reports failure instead of throwing, which must not happen in
    // a destructor.
    std::error_code ignored;
    fs::remove_all(_path, ignored);
}

// Runs the command through the shell and returns its output with the error stream merged in, so
// callers can quote it as the reason. The status is the raw one from pclose, where exit code 1
// reads as 256; compare it only with 0.
std::string PgCluster::run(const std::string& command, int* status) {
    std::string output;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) {
        *status = -1;
        return output;
    }
    std::array<char, 512> buffer;
    while (fgets(buffer.data(), int(buffer.size()), pipe))
        output += buffer.data();
    *status = pclose(pipe);
    return output;
}

bool PgCluster::start(std::string* whyNot) {
    // Goes from newest to oldest and stops at the first match, so with 16 and 14 installed 16 is
    // used.
    for (const char* version : {"17", "16", "15", "14", "13"}) {
        const std::string bin = std::string("/usr/lib/postgresql/") + version + "/bin";
        // A version folder may hold only the client tools, so both server programs are looked for.
        if (fs::exists(bin + "/initdb") && fs::exists(bin + "/pg_ctl")) {
            _bin = bin;
            break;
        }
    }
    if (_bin.empty()) {
        *whyNot = "PostgreSQL is not installed (no /usr/lib/postgresql/*/bin/initdb; apt install postgresql)";
        return false;
    }
    _asNobody = geteuid() == 0;
    const std::string prefix = _asNobody ? "runuser -u nobody -- " : "";
    // mkdtemp makes the folder accessible to its owner alone, so without the chown nobody could
    // not create the data folder in it.
    if (_asNobody && std::system(("chown nobody " + _dir.path().string()).c_str()) != 0) {
        *whyNot = "running as root, and the test folder cannot be handed to the user nobody for initdb";
        return false;
    }
    const std::string data = (_dir.path() / "data").string();
    int status = 0;
    // Trust authentication lets the tests connect without a password, as the user tembro named in
    // the URIs of freshDatabase.
    std::string out = run(prefix + _bin + "/initdb -D " + data + " -A trust -U tembro -E UTF8", &status);
    if (status != 0) {
        *whyNot = "initdb failed: " + out;
        return false;
    }
    // -w returns only once the server accepts connections, so freshDatabase can connect right
    // away.
    out = run(prefix + _bin + "/pg_ctl -D " + data + " -l " + (_dir.path() / "log").string() +
                  " -w -o \"-k " + _dir.path().string() + " -c listen_addresses=''\" start",
              &status);
    if (status != 0) {
        *whyNot = "pg_ctl start failed: " + out;
        return false;
    }
    // Set only after a successful start, so the destructor does not try to stop a cluster that
    // never ran.
    _running = true;
    return true;
}

PgCluster::~PgCluster() {
    if (!_running)
        return;
    int status = 0;
    const std::string prefix = _asNobody ? "runuser -u nobody -- " : "";
    // Immediate mode skips the orderly shutdown, which is fine for data about to be deleted. _dir
    // is destroyed after this body, so the files outlast the server.
    run(prefix + _bin + "/pg_ctl -D " + (_dir.path() / "data").string() + " -m immediate -w stop", &status);
}

PgCluster* PgCluster::shared(std::string* whyNot) {
    static std::string reason;
    // Initialised once per process, so a failed start is remembered too: later calls return null
    // with the same reason and do not try again.
    static std::unique_ptr<PgCluster> cluster = [] {
        // The constructor is private, so make_unique could not call it.
        std::unique_ptr<PgCluster> made(new PgCluster());
        if (!made->start(&reason))
            made.reset();
        return made;
    }();
    if (!cluster && whyNot)
        *whyNot = reason;
    return cluster.get();
}

// Connects to the standard postgres database to create the next one, named accounts_1, accounts_2
// and so on. The host is a folder, which makes libpq use the unix socket in it.
std::string PgCluster::freshDatabase() {
    const std::string host = _dir.path().string();
    const std::string admin = "postgresql:///postgres?host=" + host + "&user=tembro";
    PGconn* conn = PQconnectdb(admin.c_str());
    const std::string name = "accounts_" + std::to_string(++_databases);
    PGresult* result = PQexec(conn, ("CREATE DATABASE " + name).c_str());
    const bool ok = PQresultStatus(result) == PGRES_COMMAND_OK;
    // Copied now because the text belongs to the connection, which PQfinish frees.
    const std::string message = PQerrorMessage(conn);
    PQclear(result);
    PQfinish(conn);
    if (!ok)
        throw std::runtime_error("CREATE DATABASE failed: " + message);
    return "postgresql:///" + name + "?host=" + host + "&user=tembro";
}

TestServer::TestServer(const std::string& database, Config config) {
    crypto::init();
    config.listenAddress = "127.0.0.1";
    config.port = 0;
    // Raises small values only: 2 becomes 8, while 12 stays 12.
    config.threads = std::max(config.threads, 8);
    _db = db::open(database, config.databaseConnections);
    _db->migrate();
    _accounts = std::make_unique<Accounts>(*_db, config);
    _front = std::make_unique<HttpFront>(*_accounts, *_db, config, nullptr);
    // Binding comes before the thread starts, so _port is known here and the thread only has to
    // serve.
    _port = _front->bind();
    _thread = std::thread([this] { _front->run(); });
    while (!_front->isRunning())
        std::this_thread::yield();
}

TestServer::~TestServer() {
    _front->stop();
    // run() uses _front, so it has to return before the members are destroyed; destroying a thread
    // that is still joinable would also end the process.
    _thread.join();
}

httplib::Client TestServer::client() const {
    httplib::Client client("127.0.0.1", _port);
    client.set_read_timeout(30);
    return client;
}

TestServer::Answer TestServer::postRaw(const std::string& path, const std::string& body,
                                       const std::string& token) const {
    httplib::Client c = client();
    httplib::Headers headers;
    if (!token.empty())
        headers.emplace("Authorization", "Bearer " + token);
    const httplib::Result result = c.Post(path.c_str(), headers, body, "application/json; charset=utf-8");
    Answer answer;
    // Without an HTTP answer the status stays 0, which tests can tell from any real status.
    if (!result)
        return answer;
    answer.status = result->status;
    answer.raw = result->body;
    answer.retryAfter = result->get_header_value("Retry-After");
    // The false turns off exceptions: a body that is not JSON gives a discarded value, and raw
    // still has the text.
    answer.body = nlohmann::json::parse(result->body, nullptr, false);
    return answer;
}

TestServer::Answer TestServer::post(const std::string& path, const nlohmann::json& body,
                                    const std::string& token) const {
    return postRaw(path, body.dump(), token);
}

bool makeSelfSignedCertificate(const fs::path& cert, const fs::path& key) {
    if (std::system("command -v openssl >/dev/null 2>&1") != 0)
        return false;
    // -nodes leaves the key without a passphrase. The address is also given as an IP
    // subjectAltName, the entry that clients check when they connect by address.
    const std::string command = "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1"
                                " -addext subjectAltName=IP:127.0.0.1 -keyout " +
                                key.string() + " -out " + cert.string() + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}
