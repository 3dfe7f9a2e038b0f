// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <functional>
#include <stdexcept>

using HttpHeaders = QList<QPair<QByteArray, QByteArray>>;

struct HttpRequest {
    QByteArray method = "GET";
    QUrl url;
    HttpHeaders headers;
    QByteArray body;
    int timeoutMs = 30000;                  ///< for the whole exchange
    qint64 maxBodyBytes = 16 * 1024 * 1024; ///< larger answers fail with HttpException
    /// When set, each redirect is followed only if this answers true for its target; otherwise the
    /// request fails with HttpException::Kind::redirectRefused before anything is sent there. When
    /// unset, redirects are followed unless they are less safe (https to http).
    std::function<bool(const QUrl& target)> redirectAllowed;
    /// A request someone waits for (a sign-in): it travels on connections of its own, so background
    /// requests stuck on the same host cannot hold it in their queue.
    bool interactive = false;
    /// When set, the body is handed over piece by piece as it arrives (received so far, total or -1)
    /// instead of being gathered in HttpResponse::body; answering false stops the transfer (failing
    /// with Kind::cancelled). maxBodyBytes still bounds the whole body, and timeoutMs then counts
    /// silence on the connection rather than the whole exchange, so long transfers can finish.
    std::function<bool(const QByteArray& chunk, qint64 received, qint64 total)> onBodyChunk;
    /// Called once the request is under way with a function that stops it (failing with
    /// Kind::cancelled); the function may be called at any time, also after the request ended.
    std::function<void(std::function<void()> stop)> onStarted;
};

struct HttpResponse {
    int status = 0;
    QByteArray body;
    QString charset; ///< as declared in Content-Type, lower case; empty when none was
    HttpHeaders headers;
    QUrl url; ///< the address that gave this answer, after any redirects

    bool ok() const { return status >= 200 && status < 300; }
    /// The body decoded with its declared charset (UTF-8 when none or unknown).
    QString text() const;
    QByteArray header(const QByteArray& name) const;
};

/// A request that produced no HTTP answer: no connection, TLS failure, time-out, or a body over the cap.
/// An answer with an error status is not an exception; callers look at HttpResponse::status.
class HttpException : public std::runtime_error {
public:
    enum class Kind { network, timeout, tooLarge, cancelled, untrustedCertificate, redirectRefused };
    HttpException(Kind failure, const QString& message)
        : std::runtime_error(message.toStdString()), kind(failure) {}
    Kind kind;
};

class HttpClient {
public:
    virtual ~HttpClient() = default;
    virtual QCoro::Task<HttpResponse> send(HttpRequest request) = 0;

    QCoro::Task<HttpResponse> get(const QUrl& url, HttpHeaders headers = {}, int timeoutMs = 30000);
    QCoro::Task<HttpResponse> post(const QUrl& url, QByteArray body, HttpHeaders headers = {},
                                   int timeoutMs = 30000);
};

class QNetworkAccessManager;

/// The desktop client: QNetworkAccessManager on the UI event loop, TLS verified, redirects followed
/// only when they are not less safe.
class NetworkHttpClient : public HttpClient {
public:
    NetworkHttpClient();
    ~NetworkHttpClient() override;
    QCoro::Task<HttpResponse> send(HttpRequest request) override;

private:
    QNetworkAccessManager* _nam;
    QNetworkAccessManager* _interactiveNam = nullptr; ///< made on first use
};
