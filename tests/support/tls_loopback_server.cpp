// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/tls_loopback_server.h"

#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <functional>
#include <memory>
#include <stdexcept>

namespace {

// Makes a key and a self-signed certificate in memory with OpenSSL and starts a Qt TLS server that
// presents them. Both pass from OpenSSL to Qt as PEM text, so no OpenSSL object outlives the
// helper that made it. Encoding, signing or listening failures throw std::runtime_error.
QByteArray pemOf(const std::function<int(BIO*)>& write) {
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), &BIO_free);
    if (!bio || write(bio.get()) != 1)
        throw std::runtime_error("PEM encoding failed");
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio.get(), &data);
    // The pointer refers to the BIO's own buffer, so the bytes are copied before the BIO is freed
    // on return.
    return QByteArray(data, int(size));
}

/// A P-256 key and a certificate for 127.0.0.1 signed by that key, valid for a day.
std::pair<QSslCertificate, QSslKey> selfSigned() {
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(EVP_EC_gen("P-256"), &EVP_PKEY_free);
    std::unique_ptr<X509, decltype(&X509_free)> cert(X509_new(), &X509_free);
    if (!key || !cert)
        throw std::runtime_error("no key or certificate");
    // X.509 versions count from zero: 2 means v3.
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 1);
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -60);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 24 * 3600);
    X509_set_pubkey(cert.get(), key.get());
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"),
                               -1, -1, 0);
    // Issuer equals subject, as self-signing needs; the name is copied, so its entry must be added
    // first.
    X509_set_issuer_name(cert.get(), name);
    // Signing comes last because the signature covers every field set above; 0 means failure.
    if (X509_sign(cert.get(), key.get(), EVP_sha256()) == 0)
        throw std::runtime_error("signing failed");
    const QByteArray certPem = pemOf([&](BIO* b) { return PEM_write_bio_X509(b, cert.get()); });
    const QByteArray keyPem = pemOf([&](BIO* b) {
        // No cipher is given, so the key is written unencrypted and QSslKey needs no passphrase.
        return PEM_write_bio_PrivateKey(b, key.get(), nullptr, nullptr, 0, nullptr, nullptr);
    });
    return {QSslCertificate(certPem, QSsl::Pem), QSslKey(keyPem, QSsl::Ec, QSsl::Pem)};
}

} // namespace

TlsLoopbackServer::TlsLoopbackServer() {
    const auto [cert, key] = selfSigned();
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setLocalCertificate(cert);
    config.setPrivateKey(key);
    _server.setSslConfiguration(config);
    QObject::connect(&_server, &QSslServer::startedEncryptionHandshake, &_server,
                     [this](QSslSocket*) { ++_connections; });
    // Port 0 lets the system pick a free port, which baseUrl() reads back.
    if (!_server.listen(QHostAddress::LocalHost, 0))
        throw std::runtime_error("TLS server cannot listen");
}
