#include "self_signed_tls_server.h"

#include <QSslSocket>
#include <botan/auto_rng.h>
#include <botan/ec_group.h>
#include <botan/ecdsa.h>
#include <botan/pkcs8.h>
#include <botan/x509self.h>

SelfSignedTlsServer::SelfSignedTlsServer(QObject *parent)
    : QTcpServer(parent)
{
    // Made here rather than kept in a file: no private key in the sources.
    Botan::AutoSeeded_RNG rng;
    const Botan::ECDSA_PrivateKey key(rng, Botan::EC_Group("secp256r1"));
    Botan::X509_Cert_Options options("127.0.0.1/US/Rostela tests/Stand-in");
    options.ip = "127.0.0.1";
    const Botan::X509_Certificate certificate = Botan::X509::create_self_signed_cert(options, key, "SHA-256", rng);
    m_certificate = QSslCertificate(QByteArray::fromStdString(certificate.PEM_encode()), QSsl::Pem);
    m_key = QSslKey(QByteArray::fromStdString(Botan::PKCS8::PEM_encode(key)), QSsl::Ec, QSsl::Pem);
}

bool SelfSignedTlsServer::listen()
{
    // Refuses to listen if the certificate or key failed to convert, so a test cannot run against
    // a server that has nothing to handshake with.
    return !m_certificate.isNull() && !m_key.isNull() && QTcpServer::listen(QHostAddress::LocalHost, 0);
}

QString SelfSignedTlsServer::root() const
{
    return QStringLiteral("https://127.0.0.1:%1").arg(serverPort());
}

void SelfSignedTlsServer::incomingConnection(qintptr descriptor)
{
    auto *socket = new QSslSocket(this);
    // A descriptor that the socket cannot take is dropped and not counted.
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    ++m_connections;
    socket->setLocalCertificate(m_certificate);
    socket->setPrivateKey(m_key);
    connect(socket, &QSslSocket::readyRead, this, [this, socket] { m_received += socket->readAll().size(); });
    connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
    socket->startServerEncryption();
}
