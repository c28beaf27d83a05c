#pragma once

#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QString>
#include <optional>

// What one peer has received of this process's TCP connections to it, as
// the system counts it: bytes it has acknowledged, and bytes still waiting
// in this machine's socket buffers for it to take. Qt counts a body as sent
// once its socket has taken it, which on a slow link is long before the
// peer has; this is how far the peer really is.
class TcpPeerTraffic
{
public:
    TcpPeerTraffic(QList<QHostAddress> addresses, quint16 port);

    struct Reading
    {
        // Acknowledged by the peer since the last reading (a connection
        // opened since counts from its start; the first reading counts none).
        qint64 newlyAcknowledged = 0;
        // Written and not yet acknowledged, on every connection to the peer.
        qint64 unacknowledged = 0;
    };

    // nullopt where the system does not tell, and while no connection to
    // the peer is open (not yet, or through a proxy).
    std::optional<Reading> read();

    // True on a system that tells at all.
    static bool supported();

private:
    QList<QHostAddress> m_addresses;
    quint16 m_port;
    QHash<QString, quint64> m_acknowledged; // per connection, by its local address and port
    bool m_primed = false;
};
