// SPDX-License-Identifier: GPL-3.0-or-later
// SQLite: one file in WAL mode, a small pool of connections; writes are serialised inside the process by
// a mutex and between processes by SQLite's own lock (BEGIN IMMEDIATE with a busy time-out).
#include "database.h"

#include <sqlite3.h>

#include <condition_variable>
#include <mutex>

namespace db {
namespace {

/// "$1" → "?1": SQLite's numbered parameters.
std::string sqliteParameters(std::string_view sql) {
    // Works on a copy because the caller's text is only a view.
    std::string out(sql);
    // "VALUES ($1, $2)" becomes "VALUES (?1, ?2)". Each '$' is replaced wherever it stands, so a
    // statement may use that sign for parameters only.
    for (char& c : out)
        if (c == '$')
            c = '?';
    return out;
}

class SqliteTransaction final : public Transaction {
public:
    explicit SqliteTransaction(sqlite3* conn) : _db(conn) {}

    std::vector<Row> query(std::string_view sql, const std::vector<Value>& params) override {
        std::vector<Row> rows;
        run(sql, params, &rows);
        return rows;
    }
    int64_t exec(std::string_view sql, const std::vector<Value>& params) override {
        run(sql, params, nullptr);
        // Counts the rows of the last INSERT, UPDATE or DELETE on this connection. The transaction
        // has the connection to itself, so no other thread can change the number in between.
        return sqlite3_changes(_db);
    }

private:
    void run(std::string_view sql, const std::vector<Value>& params, std::vector<Row>* rows) {
        const std::string text = sqliteParameters(sql);
        sqlite3_stmt* stmt = nullptr;
        // Prepared statements are cached by SQLite's parser only per call; the statements are short.
        if (sqlite3_prepare_v2(_db, text.c_str(), int(text.size()), &stmt, nullptr) != SQLITE_OK)
            throw Error(std::string("SQLite: ") + sqlite3_errmsg(_db));
        // Finalises the statement on every way out; an unfinished one would keep the connection
        // from closing.
        std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> guard(stmt, sqlite3_finalize);
        for (size_t i = 0; i < params.size(); ++i) {
            // SQLite counts parameters from 1, so params[0] goes to ?1.
            const int index = int(i + 1);
            if (const auto* n = std::get_if<int64_t>(&params[i]))
                sqlite3_bind_int64(stmt, index, *n);
            else if (const auto* s = std::get_if<std::string>(&params[i]))
                sqlite3_bind_text(stmt, index, s->data(), int(s->size()), SQLITE_TRANSIENT);
            else
                sqlite3_bind_null(stmt, index);
        }
        for (;;) {
            const int rc = sqlite3_step(stmt);
            if (rc == SQLITE_DONE)
                break;
            if (rc != SQLITE_ROW)
                throw Error(std::string("SQLite: ") + sqlite3_errmsg(_db));
            // A statement run through exec() is still stepped to its end, its rows dropped,
            // because its work is complete only at SQLITE_DONE.
            if (!rows)
                continue;
            Row row;
            const int columns = sqlite3_column_count(stmt);
            for (int c = 0; c < columns; ++c) {
                // SQLite types belong to the cell, not the column, so the choice is made anew for
                // each row.
                switch (sqlite3_column_type(stmt, c)) {
                case SQLITE_NULL:
                    row.emplace_back(std::monostate{});
                    break;
                case SQLITE_INTEGER:
                    row.emplace_back(int64_t(sqlite3_column_int64(stmt, c)));
                    break;
                case SQLITE_FLOAT:
                    // Value has no floating-point form, so the fraction is cut off: 2.9 becomes 2.
                    row.emplace_back(int64_t(sqlite3_column_double(stmt, c)));
                    break;
                default:
                    row.emplace_back(std::string(reinterpret_cast<const char*>(sqlite3_column_text(stmt, c)),
                                                 size_t(sqlite3_column_bytes(stmt, c))));
                }
            }
            rows->push_back(std::move(row));
        }
    }

    sqlite3* _db;
};

class SqliteDatabase final : public Database {
public:
    SqliteDatabase(const std::string& path, int connections) {
        for (int i = 0; i < std::max(1, connections); ++i) {
            sqlite3* conn = nullptr;
            // NOMUTEX turns off SQLite's own lock per connection. That holds only because
            // acquire() hands a connection to one transaction at a time.
            const int rc =
                sqlite3_open_v2(path.c_str(), &conn,
                                SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
            if (rc != SQLITE_OK) {
                // A failed open can still leave a handle that carries the message, so the text is
                // copied before the handle is closed.
                const std::string message = conn ? sqlite3_errmsg(conn) : "out of memory";
                sqlite3_close(conn);
                closeAll();
                throw Error("cannot open the database " + path + ": " + message);
            }
            sqlite3_busy_timeout(conn, 10000);
            // WAL: readers never wait for the writer. synchronous=NORMAL keeps every committed
            // transaction through a crash of this process; only a power cut can lose the last ones.
            for (const char* pragma :
                 {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=NORMAL", "PRAGMA foreign_keys=ON"}) {
                // The WAL mode stays with the file, but synchronous and foreign_keys belong to a
                // connection, so each one in the pool is set up.
                if (sqlite3_exec(conn, pragma, nullptr, nullptr, nullptr) != SQLITE_OK) {
                    const std::string message = sqlite3_errmsg(conn);
                    sqlite3_close(conn);
                    closeAll();
                    throw Error("cannot set up the database " + path + ": " + message);
                }
            }
            _free.push_back(conn);
        }
    }
    ~SqliteDatabase() override { closeAll(); }

    Kind kind() const override { return Kind::sqlite; }

    void transaction(bool write, const std::function<void(Transaction&)>& work) override {
        // Taken before a connection is, so that queued writers hold none: with a pool of 4 and
        // three writers waiting, readers can still get the other connections. Being declared
        // before release, it is also unlocked after the connection has gone back.
        std::unique_lock<std::mutex> writeLock(_writeMutex, std::defer_lock);
        if (write)
            writeLock.lock();
        sqlite3* conn = acquire();
        struct Release {
            SqliteDatabase* self;
            sqlite3* conn;
            ~Release() { self->release(conn); }
        } release{this, conn};
        // A plain BEGIN takes no lock until the first statement. A transaction that reads and then
        // writes should pass write, because moving up from a read lock can fail when another
        // process has written in the meantime.
        if (sqlite3_exec(conn, write ? "BEGIN IMMEDIATE" : "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK)
            throw Error(std::string("SQLite: ") + sqlite3_errmsg(conn));
        SqliteTransaction tx(conn);
        try {
            work(tx);
        } catch (...) {
            sqlite3_exec(conn, "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
        // A failed COMMIT can leave the transaction open, and the next user's BEGIN would then
        // fail on this connection, so it is rolled back before it returns to the pool. The message
        // is saved first because ROLLBACK replaces it.
        if (sqlite3_exec(conn, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
            const std::string message = sqlite3_errmsg(conn);
            sqlite3_exec(conn, "ROLLBACK", nullptr, nullptr, nullptr);
            throw Error("SQLite: " + message);
        }
    }

private:
    sqlite3* acquire() {
        std::unique_lock lock(_poolMutex);
        _available.wait(lock, [this] { return !_free.empty(); });
        sqlite3* conn = _free.back();
        _free.pop_back();
        return conn;
    }
    void release(sqlite3* conn) {
        {
            std::lock_guard lock(_poolMutex);
            _free.push_back(conn);
        }
        _available.notify_one();
    }
    // Closes only the idle connections, so the destructor needs every transaction to have ended.
    void closeAll() {
        for (sqlite3* conn : _free)
            sqlite3_close(conn);
        _free.clear();
    }

    std::mutex _writeMutex;
    std::mutex _poolMutex;
    std::condition_variable _available;
    std::vector<sqlite3*> _free;
};

} // namespace

std::unique_ptr<Database> openSqlite(const std::string& path, int connections) {
    return std::make_unique<SqliteDatabase>(path, connections);
}

} // namespace db
