// SPDX-License-Identifier: GPL-3.0-or-later
// Holds a preferences store's file locked, as another program (or a second player) might: opens it
// with an exclusive lock, writes one value, prints "locked" and keeps the lock until a line arrives
// on standard input; then commits and exits. With "writer" after the path it holds only the write
// lock of an open transaction, as another writer does while the store is in use.
#include <sqlite3.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    if (argc < 2)
        return 2;
    sqlite3* db = nullptr;
    if (sqlite3_open(argv[1], &db) != SQLITE_OK)
        return 1;
    const bool writer = argc > 2 && std::strcmp(argv[2], "writer") == 0;
    const char* take = writer ? "BEGIN IMMEDIATE; "
                                "INSERT INTO prefs(key, type, value) VALUES('written_by_other', 0, 'yes') "
                                "ON CONFLICT(key) DO UPDATE SET value = excluded.value"
                              : "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; "
                                "INSERT INTO prefs(key, type, value) VALUES('written_by_other', 0, 'yes') "
                                "ON CONFLICT(key) DO UPDATE SET value = excluded.value";
    if (sqlite3_exec(db, take, nullptr, nullptr, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "%s\n", sqlite3_errmsg(db));
        return 1;
    }
    std::printf("locked\n");
    std::fflush(stdout);
    char line[16];
    if (!std::fgets(line, sizeof line, stdin)) {
        // Standard input closed: let go all the same.
    }
    const int rc = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return rc == SQLITE_OK ? 0 : 1;
}
