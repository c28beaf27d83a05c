#pragma once

#include <QByteArray>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>
#include <QTcpServer>

// A TLS server on 127.0.0.1 whose certificate (made at start, for
// 127.0.0.1) nobody trusts: what a client does at a server it must refuse.
// It counts the handshakes begun and what arrived through the ones that
// completed, so a test sees that nothing of a request reached it.
class SelfSignedTlsServer : public QTcpServer
{
public:
    explicit SelfSignedTlsServer(QObject *parent = nullptr);

    bool listen();
    // "https://127.0.0.1:PORT", the API root to configure.
    QString root() const;

    int connections() const { return m_connections; }
    // Bytes received after a completed handshake: a client that went on.
    qint64 bytesReceived() const { return m_received; }

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    QSslCertificate m_certificate;
    QSslKey m_key;
    int m_connections = 0;
    qint64 m_received = 0;
};
