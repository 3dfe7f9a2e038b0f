// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/http_client.h"

#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSslError>
#include <QStringDecoder>
#include <QTimer>

#include <memory>

// Sends HTTP requests through Qt and turns each finished reply into an HttpResponse or an
// HttpException. get and post only fill in a request; send does the work. Its signal handlers and
// timer note in a shared Progress why they abort, and once the reply has finished the coroutine
// turns that note into the matching exception. A status such as 404 is an ordinary response, not
// an exception. Bodies stay bytes until text() decodes them by the declared charset, or as UTF-8
// when that is absent or unknown.
QString HttpResponse::text() const {
    if (!charset.isEmpty()) {
        QStringDecoder decoder(charset.toLatin1().constData());
        if (decoder.isValid())
            return decoder.decode(body);
    }
    return QString::fromUtf8(body);
}

// Names compare without regard to case and the first match wins, so later duplicates are reached
// only through the headers list.
QByteArray HttpResponse::header(const QByteArray& name) const {
    for (const auto& [key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

// The url is a reference, so it is copied into the request before anything can suspend.
QCoro::Task<HttpResponse> HttpClient::get(const QUrl& url, HttpHeaders headers, int timeoutMs) {
    HttpRequest r;
    r.url = url;
    r.headers = std::move(headers);
    r.timeoutMs = timeoutMs;
    co_return co_await send(std::move(r));
}

QCoro::Task<HttpResponse> HttpClient::post(const QUrl& url, QByteArray body, HttpHeaders headers,
                                           int timeoutMs) {
    HttpRequest r;
    r.method = "POST";
    r.url = url;
    r.body = std::move(body);
    r.headers = std::move(headers);
    r.timeoutMs = timeoutMs;
    co_return co_await send(std::move(r));
}

NetworkHttpClient::NetworkHttpClient() : _nam(new QNetworkAccessManager()) {
    // Redirects are followed unless they lead from https to http.
    _nam->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
}

NetworkHttpClient::~NetworkHttpClient() {
    _nam->deleteLater();
    if (_interactiveNam)
        _interactiveNam->deleteLater();
}

namespace {

// Takes the first charset parameter, without its quotes and in lower case: 'text/html;
// Charset="ISO-8859-1"' gives "iso-8859-1". Empty when there is none.
QString charsetOf(const QByteArray& contentType) {
    for (const QByteArray& part : contentType.split(';')) {
        const QByteArray p = part.trimmed();
        if (p.toLower().startsWith("charset=")) {
            QByteArray v = p.mid(8).trimmed();
            if (v.size() >= 2 && v.startsWith('"') && v.endsWith('"'))
                v = v.mid(1, v.size() - 2);
            return QString::fromLatin1(v).toLower();
        }
    }
    return {};
}

} // namespace

QCoro::Task<HttpResponse> NetworkHttpClient::send(HttpRequest request) {
    QNetworkRequest nr(request.url);
    for (const auto& [key, value] : request.headers)
        nr.setRawHeader(key, value);
    // Overrides the manager's policy for this request: Qt now holds each redirect until
    // redirectAllowed is emitted on the reply.
    if (request.redirectAllowed)
        nr.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                        QNetworkRequest::UserVerifiedRedirectPolicy);
    // A manager has a handful of connections per host; requests that hang on them queue every later
    // one. What a user waits for gets a manager, and so connections, of its own.
    QNetworkAccessManager* nam = _nam;
    if (request.interactive) {
        if (!_interactiveNam) {
            _interactiveNam = new QNetworkAccessManager();
            _interactiveNam->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
        }
        nam = _interactiveNam;
    }
    QNetworkReply* reply = request.body.isEmpty() && request.method == "GET"
                               ? nam->get(nr)
                               : nam->sendCustomRequest(nr, request.method, request.body);

    // What the handlers tell the coroutine. It is held by shared_ptr because the handlers and the
    // caller's stop function keep using it independently of the coroutine's frame.
    struct Progress {
        QByteArray body;
        qint64 received = 0;
        bool stopped = false;
        bool tooLarge = false;
        bool timedOut = false;
        bool untrusted = false;
        QString refusedRedirect;
    };
    auto progress = std::make_shared<Progress>();
    // Only noted, never ignored, so Qt still fails the connection; the flag selects the exception
    // kind later.
    QObject::connect(reply, &QNetworkReply::sslErrors, reply,
                     [progress](const QList<QSslError>&) { progress->untrusted = true; });
    if (request.redirectAllowed) {
        QObject::connect(reply, &QNetworkReply::redirected, reply,
                         [reply, progress, allowed = request.redirectAllowed](const QUrl& target) {
                             if (allowed(target)) {
                                 Q_EMIT reply->redirectAllowed();
                                 return;
                             }
                             progress->refusedRedirect =
                                 target.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery);
                             reply->abort();
                         });
    }
    // A negative cap means no limit; 0 admits only an empty body.
    const qint64 cap = request.maxBodyBytes;
    QTimer* timer = new QTimer(reply);
    auto onChunk = request.onBodyChunk;
    // Runs on each readyRead and once more after the end. A streamed body goes to onChunk and is
    // only counted, while any other is collected in progress->body.
    auto drain = [reply, progress, cap, onChunk, timer]() {
        if (progress->tooLarge || progress->stopped)
            return;
        if (onChunk) {
            const QByteArray chunk = reply->readAll();
            if (chunk.isEmpty())
                return;
            progress->received += chunk.size();
            // Checked before the chunk is handed on: with a cap of 1000, chunks of 600 and 500
            // bytes deliver the first and abort on the second.
            if (cap >= 0 && progress->received > cap) {
                // The reason is set before abort(), which finishes the reply and can let the
                // waiting coroutine go on at once.
                progress->tooLarge = true;
                reply->abort();
                return;
            }
            // An inactive timer must stay off: either no timeout was asked for, or the coroutine
            // has stopped it before the last drain.
            if (timer->isActive())
                timer->start(); // silence is what times out a streamed body
            const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
            if (!onChunk(chunk, progress->received, length.isValid() ? length.toLongLong() : -1)) {
                progress->stopped = true;
                reply->abort();
            }
            return;
        }
        progress->body += reply->readAll();
        if (cap >= 0 && progress->body.size() > cap) {
            progress->tooLarge = true;
            progress->body.clear();
            reply->abort();
        }
    };
    QObject::connect(reply, &QNetworkReply::readyRead, reply, drain);
    // A declared length over the cap ends the transfer as soon as the headers are in, before the
    // body is read.
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, progress, cap]() {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (cap >= 0 && length.isValid() && length.toLongLong() > cap) {
            progress->tooLarge = true;
            reply->abort();
        }
    });
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, reply, [reply, progress]() {
        progress->timedOut = true;
        reply->abort();
    });
    // Without onBodyChunk the timer is never restarted, so this limits the whole exchange; zero or
    // less sets no limit.
    if (request.timeoutMs > 0)
        timer->start(request.timeoutMs);
    if (request.onStarted) {
        QPointer<QNetworkReply> weak(reply);
        // The caller may keep the stop function longer than the reply lives; the weak pointer
        // turns a late call into a no-op.
        request.onStarted([weak, progress]() {
            if (weak && !weak->isFinished()) {
                progress->stopped = true;
                weak->abort();
            }
        });
    }

    // Releases the reply on every way out, exceptions included; the timer is its child and goes
    // with it.
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> guard(
        reply, [](QNetworkReply* r) { r->deleteLater(); });
    // onStarted may already have stopped the request, leaving nothing to wait for.
    if (!reply->isFinished())
        co_await qCoro(reply).waitForFinished();
    timer->stop();
    // Picks up bytes that arrived after the last readyRead; the cap and onChunk still apply to
    // them.
    drain();

    const QString where = QString::fromUtf8(request.method) + QLatin1Char(' ') +
                          request.url.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery);
    // The noted reasons come before the reply's own error, because an abort made here would
    // otherwise look like a plain cancellation or network failure. When several are set, the first
    // test decides.
    if (progress->tooLarge)
        throw HttpException(HttpException::Kind::tooLarge,
                            QStringLiteral("response body larger than %1 bytes: ").arg(cap) + where);
    if (!progress->refusedRedirect.isEmpty())
        throw HttpException(HttpException::Kind::redirectRefused, QStringLiteral("redirect to ") +
                                                                      progress->refusedRedirect +
                                                                      QStringLiteral(" refused: ") + where);
    if (progress->stopped)
        throw HttpException(HttpException::Kind::cancelled, QStringLiteral("stopped: ") + where);
    if (progress->timedOut)
        throw HttpException(HttpException::Kind::timeout,
                            QStringLiteral("no complete answer within %1 ms: ").arg(request.timeoutMs) +
                                where);
    // No status means that no HTTP answer arrived, so the cause is taken from the reply's error.
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid() || progress->untrusted) {
        const bool cancelled = reply->error() == QNetworkReply::OperationCanceledError;
        const HttpException::Kind kind = progress->untrusted ? HttpException::Kind::untrustedCertificate
                                         : cancelled         ? HttpException::Kind::cancelled
                                                             : HttpException::Kind::network;
        throw HttpException(kind, reply->errorString() + QStringLiteral(": ") + where);
    }
    // A streamed body cut off by a broken connection still has its status: the transfer failed.
    if (request.onBodyChunk && reply->error() > QNetworkReply::NoError &&
        reply->error() < QNetworkReply::ProxyConnectionRefusedError)
        throw HttpException(HttpException::Kind::network,
                            reply->errorString() + QStringLiteral(": ") + where);
    // Qt's HTTP/1 reader can take a connection closed in the middle of a body for the body's end (when
    // it reads the closed socket before it hears of the close). A declared length tells the two apart;
    // a compressed body is measured after decoding, so only an unencoded one is compared.
    const QVariant declared = reply->header(QNetworkRequest::ContentLengthHeader);
    const QByteArray encoding = reply->rawHeader("Content-Encoding").trimmed().toLower();
    // A streamed body leaves progress->body empty, so its running count is compared instead: 700
    // received of 1000 declared is a failure.
    const qint64 got = request.onBodyChunk ? progress->received : progress->body.size();
    const int code = status.toInt();
    // Answers to HEAD and 304 may declare a length yet carry no body, so comparing them would
    // report a false cut-off.
    const bool bodyExpected = request.method != "HEAD" && code >= 200 && code != 204 && code != 304;
    if (bodyExpected && declared.isValid() && (encoding.isEmpty() || encoding == "identity") &&
        got < declared.toLongLong())
        throw HttpException(
            HttpException::Kind::network,
            QStringLiteral("connection closed after %1 of %2 bytes: ").arg(got).arg(declared.toLongLong()) +
                where);
    HttpResponse response;
    response.status = code;
    // The address that finally answered, which differs from request.url after a redirect.
    response.url = reply->url();
    response.body = std::move(progress->body);
    for (const auto& pair : reply->rawHeaderPairs())
        response.headers.append(pair);
    response.charset = charsetOf(reply->rawHeader("Content-Type"));
    co_return response;
}
