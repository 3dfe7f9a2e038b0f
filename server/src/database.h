// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace db {

/// A statement parameter or a result cell: NULL, an integer or a text.
using Value = std::variant<std::monostate, int64_t, std::string>;
using Row = std::vector<Value>;

inline bool isNull(const Value& v) {
    return std::holds_alternative<std::monostate>(v);
}
/// The cell as an integer (a text cell is parsed); 0 for NULL.
int64_t asInt(const Value& v);
/// The cell as a text (an integer cell is printed); empty for NULL.
std::string asText(const Value& v);

/// A failure of the database itself (not of the request).
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// One connection inside an open transaction. SQL uses $1, $2 … for its parameters on every back end;
/// values only ever travel as parameters.
class Transaction {
public:
    virtual ~Transaction() = default;
    virtual std::vector<Row> query(std::string_view sql, const std::vector<Value>& params = {}) = 0;
    /// Runs a statement that returns no rows; gives the number of rows it changed.
    virtual int64_t exec(std::string_view sql, const std::vector<Value>& params = {}) = 0;
};

enum class Kind { sqlite, postgresql };

/// The account database: SQLite (one file) or PostgreSQL. Holds connections only; every piece of state
/// lives in the database, so several server processes can share one.
class Database {
public:
    virtual ~Database() = default;
    virtual Kind kind() const = 0;
    /// Runs @p work inside one transaction, committed when it returns and rolled back when it throws.
    /// @p write takes the write lock at the start (SQLite's BEGIN IMMEDIATE).
    virtual void transaction(bool write, const std::function<void(Transaction&)>& work) = 0;
    /// Runs the migrations that this database has not had yet, under a lock shared with other processes.
    void migrate();
    /// A quick round trip (the health endpoint).
    bool ping();
};

/// "postgresql://…" or "postgres://…" opens PostgreSQL (libpq's connection URI); anything else is the
/// path of an SQLite file ("sqlite:" in front is allowed), created when absent.
std::unique_ptr<Database> open(const std::string& location, int connections);

std::unique_ptr<Database> openSqlite(const std::string& path, int connections);
std::unique_ptr<Database> openPostgres(const std::string& uri, int connections);

} // namespace db
