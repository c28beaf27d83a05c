/*
 * Relays each accepted loopback connection to the target port through a Link that holds the client
 * and server sockets. A precise timer calls take() every 20 ms. take() tops up a shared byte
 * allowance from the pace and reads up to that many client bytes, link by link. Links marked for
 * everything are read in full instead. Answers from the target go straight back to the client.
 * settled() checks the Qt buffers and the operating system's unacknowledged counts on both ports.
 */
#include "slow_reader.h"

#include "platform/tcp_peer_traffic.h"

#include <QPointer>
#include <QTcpSocket>
#include <limits>

namespace {
// Small enough that a slow pace backs the client's bytes up into its own buffers.
constexpr qint64 kBuffer = 4096;
constexpr int kTickMs = 20;
}

struct SlowReader::Link
{
    QPointer<QTcpSocket> client;
    QPointer<QTcpSocket> server;
};

SlowReader::SlowReader(quint16 targetPort, qint64 bytesPerSecond, QObject *parent)
    : QTcpServer(parent)
    , m_target(targetPort)
    , m_pace(bytesPerSecond)
{
    m_tick.setTimerType(Qt::PreciseTimer);
    connect(&m_tick, &QTimer::timeout, this, [this] { take(); });
}

SlowReader::~SlowReader()
{
    // Links are plain heap objects that Qt does not own. Their sockets are children of this server
    // and are deleted with it.
    for (Link *link : std::as_const(m_links))
        delete link;
}

bool SlowReader::listen()
{
    if (!QTcpServer::listen(QHostAddress::LocalHost, 0))
        return false;
    m_tick.start(kTickMs);
    return true;
}

QString SlowReader::root() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(serverPort());
}

void SlowReader::setBytesPerSecond(qint64 bytesPerSecond)
{
    m_pace = bytesPerSecond;
    // The allowance is reset so that a new pace starts from nothing, not from what the old pace
    // saved up.
    m_allowance = 0;
}

void SlowReader::takeEverything()
{
    m_everything = true;
    for (Link *link : std::as_const(m_links))
        if (link->client)
            link->client->setReadBufferSize(0);
}

void SlowReader::takeEverythingFrom(int link)
{
    m_everythingFrom.insert(link);
    // A link that has not connected yet gets the unbuffered read when it arrives, because
    // incomingConnection checks this set.
    if (link < m_links.size() && m_links[link]->client)
        m_links[link]->client->setReadBufferSize(0);
}

bool SlowReader::settled()
{
    for (const Link *link : std::as_const(m_links)) {
        if (link->client && link->client->bytesAvailable() > 0)
            return false;
        if (link->server && link->server->bytesToWrite() > 0)
            return false;
    }
    // The clients' bytes this side has not taken in, and this side's the server has not.
    for (const quint16 port : { serverPort(), m_target })
        if (TcpPeerTraffic::unacknowledgedTo(port).value_or(0) > 0)
            return false;
    return true;
}

void SlowReader::incomingConnection(qintptr descriptor)
{
    auto *link = new Link;
    auto *client = new QTcpSocket(this);
    // One taken at once from its start goes at the pace of the machine.
    const bool whole = m_everythingFrom.contains(int(m_links.size()));
    client->setReadBufferSize(whole ? 0 : kBuffer);
    client->setSocketDescriptor(descriptor);
    if (!whole)
        client->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, int(kBuffer));
    auto *server = new QTcpSocket(this);
    link->client = client;
    link->server = server;
    m_links << link;
    // A link that is taken whole from its start is also read on readyRead, so it keeps up without
    // waiting for the tick.
    if (whole)
        connect(client, &QTcpSocket::readyRead, this, [this, link] {
            const QByteArray bytes = link->client->readAll();
            m_read += bytes.size();
            if (link->server)
                link->server->write(bytes);
        });
    // The answer goes back as it comes; a client that has left gets nothing.
    connect(server, &QTcpSocket::readyRead, this, [link] {
        const QByteArray answer = link->server->readAll();
        if (link->client && link->client->state() == QAbstractSocket::ConnectedState)
            link->client->write(answer);
    });
    connect(server, &QTcpSocket::disconnected, this, [link] {
        if (link->client)
            link->client->disconnectFromHost();
    });
    server->connectToHost(QHostAddress::LocalHost, m_target);
}

void SlowReader::take()
{
    if (m_pace > 0 || m_everything)
        m_allowance = m_everything ? std::numeric_limits<qint64>::max()
                                   : qMin(m_allowance + m_pace * kTickMs / 1000, m_pace); // a second's worth at most
    for (qsizetype i = 0; i < m_links.size(); ++i) {
        Link *link = m_links[i];
        const bool everything = m_everything || m_everythingFrom.contains(int(i));
        // The allowance is shared, so links earlier in the list can use all of it before later
        // links get any.
        if (!link->client || !link->server || (!everything && m_allowance <= 0))
            continue;
        const QByteArray bytes = everything ? link->client->readAll() : link->client->read(m_allowance);
        if (bytes.isEmpty())
            continue;
        if (!everything)
            m_allowance -= bytes.size();
        m_read += bytes.size();
        link->server->write(bytes);
    }
}
