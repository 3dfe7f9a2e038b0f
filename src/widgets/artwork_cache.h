// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

#include <QCoroTask>

#include <memory>
#include <optional>

/// Pictures from web addresses (station favicons, podcast artwork), kept on disk in the
/// "artwork_cache" folder of the application support directory so that lists scroll without
/// fetching them again, on this run or the next.
class ArtworkCache {
public:
    static ArtworkCache& instance();

    /// True when @p address, trimmed, starts with "http://" or "https://".
    static bool isNetworkAddress(const QString& address);

    /// The local file holding the picture at @p address (trimmed), fetched once if needed; none when
    /// it could not be fetched or is not a picture. Callers asking for the same address while it is
    /// being fetched share the one request.
    QCoro::Task<std::optional<QString>> localFile(QString address);

    /// Where the picture of @p address is or would be kept.
    QString cachePath(const QString& address) const;
    /// Forgets which addresses failed on this run (tests, or after the network returns).
    void forgetFailures() { _failed.clear(); }

    static constexpr qint64 kMaxBytes = 8 * 1024 * 1024;
    static constexpr int kTimeoutMs = 20000;

private:
    ArtworkCache() = default;
    struct Pending;
    QCoro::Task<> _fetch(QString address, std::shared_ptr<Pending> pending);

    QHash<QString, std::shared_ptr<Pending>> _inFlight;
    /// Addresses that failed on this run: a broken favicon in a long list is not asked for again on
    /// every scroll.
    QSet<QString> _failed;
};

namespace artwork_detail {
class Notifier : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void finished();
};
} // namespace artwork_detail
