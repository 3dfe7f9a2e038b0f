// SPDX-License-Identifier: GPL-3.0-or-later
// PostgreSQL through libpq: a pool of connections to one database; every statement goes out with
// PQexecParams, its values as separate parameters.
#include "database.h"

#include <libpq-fe.h>

#include <condition_variable>
#include <mutex>

namespace db {
namespace {

// Type ids of the integer types (pg_type.h is a server header).
constexpr Oid kInt8 = 20, kInt2 = 21, kInt4 = 23;

using ResultPtr = std::unique_ptr<PGresult, void (*)(PGresult*)>;

// Copies the message into a string of its own, because libpq keeps it in the connection's buffer,
// and cuts the line break libpq puts at the end so that the text fits inside a longer error.
std::string connectionError(PGconn* conn) {
    std::string message = PQerrorMessage(conn);
    while (!message.empty() && (message.back() == '\n' || message.back() == ' '))
        message.pop_back();
    return message;
}

// Borrows a connection that PgDatabase::transaction has taken from the pool and put inside BEGIN;
// it neither opens nor closes anything.
class PgTransaction final : public Transaction {
public:
    explicit PgTransaction(PGconn* conn) : _conn(conn) {}

    std::vector<Row> query(std::string_view sql, const std::vector<Value>& params) override {
        ResultPtr result = run(sql, params);
        std::vector<Row> rows;
        const int count = PQntuples(result.get()), columns = PQnfields(result.get());
        rows.reserve(size_t(count));
        for (int r = 0; r < count; ++r) {
            Row row;
            for (int c = 0; c < columns; ++c) {
                // Asked first because PQgetvalue gives an empty string for NULL, which would look
                // the same as an empty text.
                if (PQgetisnull(result.get(), r, c)) {
                    row.emplace_back(std::monostate{});
                    continue;
                }
                const char* text = PQgetvalue(result.get(), r, c);
                const Oid type = PQftype(result.get(), c);
                // Cells arrive as text, so "42" in an int8 column becomes the integer 42. Other
                // types stay texts, among them numeric, which is what PostgreSQL gives for a sum
                // of int8 values.
                if (type == kInt8 || type == kInt4 || type == kInt2)
                    row.emplace_back(asInt(Value(std::string(text))));
                else
                    row.emplace_back(std::string(text, size_t(PQgetlength(result.get(), r, c))));
            }
            rows.push_back(std::move(row));
        }
        return rows;
    }

    int64_t exec(std::string_view sql, const std::vector<Value>& params) override {
        ResultPtr result = run(sql, params);
        return asInt(Value(std::string(PQcmdTuples(result.get()))));
    }

private:
    ResultPtr run(std::string_view sql, const std::vector<Value>& params) {
        // Owns the printed values while the statement runs. It has its full size from the start
        // and never grows, so the pointers kept in values stay valid. A slot left at nullptr is
        // sent as NULL.
        std::vector<std::string> texts(params.size());
        std::vector<const char*> values(params.size(), nullptr);
        for (size_t i = 0; i < params.size(); ++i) {
            if (isNull(params[i]))
                continue;
            texts[i] = asText(params[i]);
            values[i] = texts[i].c_str();
        }
        const std::string text(sql);
        // Without parameter types the server infers them from the statement. The last 0 asks for
        // results in text form, which the parsing in query() relies on.
        ResultPtr result(PQexecParams(_conn, text.c_str(), int(params.size()), nullptr, values.data(),
                                      nullptr, nullptr, 0),
                         PQclear);
        const ExecStatusType status = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
        // Both outcomes are accepted because query() and exec() share this method: a statement
        // without rows ends in COMMAND_OK, one that returns rows in TUPLES_OK, even when there are
        // none.
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
            throw Error("PostgreSQL: " + connectionError(_conn));
        return result;
    }

    PGconn* _conn;
};

class PgDatabase final : public Database {
public:
    PgDatabase(const std::string& uri, int connections) : _uri(uri) {
        // Opens at least one connection: with 0 asked for, max(1, 0) gives 1, since acquire()
        // would wait forever on an empty pool.
        for (int i = 0; i < std::max(1, connections); ++i)
            _free.push_back(connect());
    }
    ~PgDatabase() override {
        for (PGconn* conn : _free)
            PQfinish(conn);
    }

    Kind kind() const override { return Kind::postgresql; }

    // The write flag changes nothing here, as PostgreSQL locks rows when statements touch them.
    // Work must not start another transaction on this object while the pool has no connection to
    // spare, or it waits for the one it holds itself.
    void transaction(bool /*write*/, const std::function<void(Transaction&)>& work) override {
        PGconn* conn = acquire();
        // Gives the connection back on every way out, including the throws below, and after the
        // ROLLBACK or COMMIT has run.
        struct Release {
            PgDatabase* self;
            PGconn* conn;
            ~Release() { self->release(conn); }
        } release{this, conn};
        if (PQstatus(conn) != CONNECTION_OK) {
            // The server restarted or the connection broke: one fresh attempt.
            PQreset(conn);
            if (PQstatus(conn) != CONNECTION_OK)
                throw Error("PostgreSQL: " + connectionError(conn));
        }
        simple(conn, "BEGIN");
        PgTransaction tx(conn);
        try {
            work(tx);
        } catch (...) {
            // The outcome is dropped so that the caller sees the exception from work, not one
            // about the clean-up.
            ResultPtr(PQexec(conn, "ROLLBACK"), PQclear);
            throw;
        }
        simple(conn, "COMMIT");
    }

private:
    PGconn* connect() {
        PGconn* conn = PQconnectdb(_uri.c_str());
        if (!conn || PQstatus(conn) != CONNECTION_OK) {
            const std::string message = conn ? connectionError(conn) : "out of memory";
            PQfinish(conn);
            // The constructor calls this, and a constructor that throws gets no destructor call,
            // so the connections opened before the failing one are closed here.
            for (PGconn* c : _free)
                PQfinish(c);
            _free.clear();
            throw Error("cannot connect to PostgreSQL: " + message);
        }
        // Notices ("relation … already exists, skipping") are not errors; the log stays quiet.
        PQsetNoticeProcessor(
            conn, [](void*, const char*) {}, nullptr);
        return conn;
    }
    static void simple(PGconn* conn, const char* sql) {
        ResultPtr result(PQexec(conn, sql), PQclear);
        if (!result || PQresultStatus(result.get()) != PGRES_COMMAND_OK)
            throw Error("PostgreSQL: " + connectionError(conn));
    }
    PGconn* acquire() {
        std::unique_lock lock(_mutex);
        _available.wait(lock, [this] { return !_free.empty(); });
        PGconn* conn = _free.back();
        _free.pop_back();
        return conn;
    }
    void release(PGconn* conn) {
        {
            std::lock_guard lock(_mutex);
            _free.push_back(conn);
        }
        _available.notify_one();
    }

    std::string _uri;
    std::mutex _mutex;
    std::condition_variable _available;
    std::vector<PGconn*> _free;
};

} // namespace

std::unique_ptr<Database> openPostgres(const std::string& uri, int connections) {
    return std::make_unique<PgDatabase>(uri, connections);
}

} // namespace db
