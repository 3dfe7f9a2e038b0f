// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sqlite3.h>

/// A disk that fails on demand: an SQLite file system layered over the real one whose writes, reads
/// or shared-memory mappings answer a chosen error. While it exists it is the default for every new
/// connection of this process.
class FaultyDisk {
public:
    // Zero passes the operation on to the real file; any other value is handed to SQLite as the
    // result code, so SQLITE_FULL here makes each write report a full disk. The fields are static
    // because the callbacks that read them carry no object pointer.
    static inline int writeError = 0;
    static inline int readError = 0;
    static inline int shmError = 0;

    FaultyDisk() {
        // Looked up before registering: afterwards the default would be this very object, and open
        // would call itself.
        _real = sqlite3_vfs_find(nullptr);
        // The copy keeps the real system's other entry points, such as deleting files, so only
        // opening is intercepted.
        _vfs = *_real;
        _vfs.zName = "faulty";
        // SQLite allocates this many bytes for each file handle. The real handle lives directly
        // behind File: with a 16-byte File and a real size of 120, SQLite reserves 136 and the
        // real part starts at offset 16.
        _vfs.szOsFile = int(sizeof(File)) + _real->szOsFile;
        _vfs.xOpen = &FaultyDisk::open;
        sqlite3_vfs_register(&_vfs, 1);
    }
    // Connections opened through this object must be closed first, since SQLite keeps pointing at
    // _vfs for them. Clearing the errors keeps a fault from leaking into the next instance.
    ~FaultyDisk() {
        sqlite3_vfs_unregister(&_vfs);
        writeError = readError = shmError = 0;
    }
    FaultyDisk(const FaultyDisk&) = delete;
    FaultyDisk& operator=(const FaultyDisk&) = delete;

private:
    struct File {
        // Must stay the first member: SQLite sees only a sqlite3_file pointer, and the callbacks
        // cast it back to File.
        sqlite3_file base;
        sqlite3_file* real;
    };
    static sqlite3_file* real(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }
    static const sqlite3_io_methods* m(sqlite3_file* f) { return real(f)->pMethods; }

    static int open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* handle, int openFlags, int* outFlags) {
        auto* file = reinterpret_cast<File*>(handle);
        file->real = reinterpret_cast<sqlite3_file*>(file + 1);
        const int rc = _real->xOpen(_real, name, file->real, openFlags, outFlags);
        // Built once and shared by every open file; what differs per file is found through the
        // handle.
        static sqlite3_io_methods methods = [] {
            sqlite3_io_methods io{};
            io.iVersion = 2; // no memory-mapped reads: every read goes through xRead
            io.xClose = [](sqlite3_file* f) { return m(f)->xClose(real(f)); };
            io.xRead = [](sqlite3_file* f, void* b, int n, sqlite3_int64 o) {
                return readError ? readError : m(f)->xRead(real(f), b, n, o);
            };
            io.xWrite = [](sqlite3_file* f, const void* b, int n, sqlite3_int64 o) {
                // A chosen error returns before the real file is touched, so nothing is written.
                // Truncating and syncing still succeed.
                return writeError ? writeError : m(f)->xWrite(real(f), b, n, o);
            };
            io.xTruncate = [](sqlite3_file* f, sqlite3_int64 s) { return m(f)->xTruncate(real(f), s); };
            io.xSync = [](sqlite3_file* f, int flags) { return m(f)->xSync(real(f), flags); };
            io.xFileSize = [](sqlite3_file* f, sqlite3_int64* s) { return m(f)->xFileSize(real(f), s); };
            io.xLock = [](sqlite3_file* f, int l) { return m(f)->xLock(real(f), l); };
            io.xUnlock = [](sqlite3_file* f, int l) { return m(f)->xUnlock(real(f), l); };
            io.xCheckReservedLock = [](sqlite3_file* f, int* r) {
                return m(f)->xCheckReservedLock(real(f), r);
            };
            io.xFileControl = [](sqlite3_file* f, int op, void* a) {
                return m(f)->xFileControl(real(f), op, a);
            };
            io.xSectorSize = [](sqlite3_file* f) { return m(f)->xSectorSize(real(f)); };
            io.xDeviceCharacteristics = [](sqlite3_file* f) { return m(f)->xDeviceCharacteristics(real(f)); };
            io.xShmMap = [](sqlite3_file* f, int page, int size, int extend, void volatile** p) {
                return shmError ? shmError : m(f)->xShmMap(real(f), page, size, extend, p);
            };
            io.xShmLock = [](sqlite3_file* f, int o, int n, int flags) {
                return m(f)->xShmLock(real(f), o, n, flags);
            };
            io.xShmBarrier = [](sqlite3_file* f) { m(f)->xShmBarrier(real(f)); };
            io.xShmUnmap = [](sqlite3_file* f, int del) { return m(f)->xShmUnmap(real(f), del); };
            return io;
        }();
        // SQLite calls xClose after a failed open whenever pMethods is set. Mirroring the real
        // handle's null avoids closing a file that never opened.
        file->base.pMethods = file->real->pMethods ? &methods : nullptr;
        return rc;
    }

    // Static because open is a plain callback and needs the real system without an instance.
    static inline sqlite3_vfs* _real = nullptr;
    sqlite3_vfs _vfs{};
};
