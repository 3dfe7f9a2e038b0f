// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <atomic>
#include <chrono>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace test_util {

/// A FIFO at @p path and a watcher that notices whenever someone opens it for reading. The watcher also
/// lets such a reader go at once (it opens and closes the writing end), so a player that opens the FIFO
/// is caught without hanging the test.
class FifoWatch {
public:
    explicit FifoWatch(const QString& path) : _path(QFile::encodeName(path)) {
        _made = ::mkfifo(_path.constData(), 0600) == 0;
        _thread = std::thread([this] {
            while (!_stop) {
                // Without a reader this fails at once (ENXIO) instead of waiting for one.
                const int fd = ::open(_path.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (fd >= 0) {
                    _readerSeen = true;
                    ::close(fd);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
    }
    ~FifoWatch() {
        _stop = true;
        _thread.join();
        ::unlink(_path.constData());
    }
    bool made() const { return _made; }
    /// Whether anyone has opened the FIFO for reading since it was made.
    bool readerSeen() const { return _readerSeen; }

private:
    QByteArray _path;
    bool _made = false;
    std::atomic<bool> _stop{false};
    std::atomic<bool> _readerSeen{false};
    std::thread _thread;
};

} // namespace test_util
