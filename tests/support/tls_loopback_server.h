// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QSslServer>
#include <QString>

/// A TLS server on 127.0.0.1 with a freshly made self-signed certificate that no one trusts: clients
/// that verify certificates give up during the handshake. It runs on the test's event loop.
class TlsLoopbackServer {
public:
    TlsLoopbackServer();

    QString baseUrl() const { return QStringLiteral("https://127.0.0.1:%1").arg(_server.serverPort()); }
    /// How many connections began a handshake.
    int connections() const { return _connections; }

private:
    QSslServer _server;
    int _connections = 0;
};
