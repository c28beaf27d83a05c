#pragma once

#include <QHash>
#include <QHostAddress>
#include <QList>
#include <optional>

// What a server has received of one request's body, as the system counts it
// on the request's own TCP connection: bytes it has acknowledged, and bytes
// still waiting in this machine's socket buffers for it to take. Qt counts a
// body as sent once its socket has taken it, which on a slow link is long
// before the server has; this is how far the server really is.
//
// Qt does not say which of its connections carries a request. The one that
// does has carried, since the request began, at least what Qt has handed
// over of the body less what Qt's own socket buffer may still hold
// (kQtSocketFeed); once it is the only connection to the server that has,
// it is the request's, and only it counts (until it closes: Qt may send the
// request again on another). Until then every connection to the server that
// carried anything since the request began counts: the others can only make
// the wait longer, never cut it short.
class TcpPeerTraffic
{
public:
    // What Qt may hold of a body in its own socket buffer: it feeds the
    // socket 16 KiB at a time while at most 32 KiB wait there.
    static constexpr qint64 kQtSocketFeed = 48 * 1024;

    // Notes every connection of this process to `port` as it is now. Made
    // before the request writes its first byte (Qt starts it from the event
    // loop), so that what they carried before is not taken for the request's.
    explicit TcpPeerTraffic(quint16 port);

    // The server's addresses; nothing is read until they are known.
    void setAddresses(QList<QHostAddress> addresses);

    struct Reading
    {
        // Acknowledged by the server since the last reading.
        qint64 newlyAcknowledged = 0;
        // Written and not yet acknowledged.
        qint64 unacknowledged = 0;
    };

    // `handedOver`: what Qt has counted as sent of the body so far. nullopt
    // where the system does not tell, and while no connection to the
    // server has carried anything since the request began.
    std::optional<Reading> read(qint64 handedOver);

    // The local port of the request's own connection, once it is known.
    std::optional<quint16> ownPort() const { return m_own ? std::optional<quint16>(m_own->localPort) : std::nullopt; }

    // True on a system that tells at all.
    static bool supported();

    // The most of a body that can wait in this machine after Qt has counted
    // it as sent, where nothing tells how much has left: Qt's own socket
    // buffer and the send buffer the system gives a TCP socket. nullopt when
    // the send buffer cannot be read.
    static std::optional<qint64> unseenCapacity();

    // Bytes written and not yet acknowledged on every connection of this
    // process to `port`; nullopt where the system does not tell.
    static std::optional<qint64> unacknowledgedTo(quint16 port);

    // Makes this process count as on a system that tells nothing, with room
    // for `unseenCapacity` bytes unseen (tests run that way here, where the
    // system does tell); nullopt returns to the system's own counts.
    struct WithoutCounts
    {
        qint64 unseenCapacity = 0;
    };
    static void setOverride(std::optional<WithoutCounts> override);

private:
    struct Start
    {
        qint64 written = 0;
        qint64 acknowledged = 0;
    };
    struct Own
    {
        quint64 id = 0; // the socket's own number, unique while it is open
        quint16 localPort = 0;
    };
    quint16 m_port;
    QList<QHostAddress> m_addresses;
    QHash<quint64, Start> m_start; // per connection open at the start, by id
    QHash<quint64, qint64> m_acknowledged; // per connection, at the last reading
    std::optional<Own> m_own;
};
