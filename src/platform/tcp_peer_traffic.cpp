/*
 * Measures how far a request body has really reached the server, from the system's own counts on
 * each TCP connection of this process to one port. On Linux, connectionsTo walks /proc/self/fd and
 * asks each TCP socket for its peer, TCP_INFO and SIOCOUTQ; elsewhere it finds nothing and
 * supported() is false. The constructor records each connection's counts at the start,
 * setAddresses narrows the count to the server, and each read compares present counts with those
 * starts and with the previous reading. A process-wide override, shared by every instance, makes
 * the class act as on a system that tells nothing.
 */
#include "platform/tcp_peer_traffic.h"

#include <QAbstractSocket>
#include <QSet>
#include <QTcpSocket>
#include <algorithm>
#include <atomic>

#ifdef Q_OS_LINUX
#include <cstddef>
#include <cstdlib>
#include <dirent.h>
#include <linux/sockios.h>
#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#endif

namespace {

// One TCP connection as the system counts it.
struct Connection
{
    // The socket's inode number from fstat; read() matches a connection to its start and to the
    // last reading by it.
    quint64 id = 0;
    QHostAddress peer;
    quint16 localPort = 0;
    qint64 acknowledged = 0; // by the peer, since the connection began
    qint64 unacknowledged = 0; // written, not yet acknowledged
    qint64 written() const { return acknowledged + unacknowledged; }
};

// Below 0: no override.
std::atomic<qint64> g_overrideCapacity { -1 };

// True while setOverride holds a capacity; 0 counts as set, since only values below 0 mean no
// override.
bool overridden()
{
    return g_overrideCapacity.load() >= 0;
}

#ifdef Q_OS_LINUX

// The address and port of a socket's end, when it is TCP over IPv4 or IPv6.
std::optional<std::pair<QHostAddress, quint16>> endOf(int fd, bool peer)
{
    // Large enough for either address family; length goes in and out, so the call can report how
    // much it filled.
    sockaddr_storage address {};
    socklen_t length = sizeof(address);
    const int got = peer ? ::getpeername(fd, reinterpret_cast<sockaddr *>(&address), &length)
                         : ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length);
    if (got != 0)
        return std::nullopt;
    if (address.ss_family == AF_INET) {
        const auto *in = reinterpret_cast<const sockaddr_in *>(&address);
        return std::pair { QHostAddress(reinterpret_cast<const sockaddr *>(in)), ntohs(in->sin_port) };
    }
    if (address.ss_family == AF_INET6) {
        const auto *in6 = reinterpret_cast<const sockaddr_in6 *>(&address);
        return std::pair { QHostAddress(reinterpret_cast<const sockaddr *>(in6)), ntohs(in6->sin6_port) };
    }
    // Other families, such as a Unix-domain stream socket, give nullopt, so connectionsTo skips
    // them.
    return std::nullopt;
}

bool isStream(int fd)
{
    int type = 0;
    socklen_t length = sizeof(type);
    // Only stream sockets pass, so no TCP option is asked of a datagram socket.
    return ::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &length) == 0 && type == SOCK_STREAM;
}

bool systemTells()
{
    return true;
}

// This process's connected TCP sockets whose peer listens on `port`, among
// its open descriptors.
QList<Connection> connectionsTo(quint16 port)
{
    QList<Connection> found;
    DIR *descriptors = ::opendir("/proc/self/fd");
    if (!descriptors)
        return found;
    while (const dirent *entry = ::readdir(descriptors)) {
        char *end = nullptr;
        const long fd = std::strtol(entry->d_name, &end, 10);
        // Names that are not a whole decimal number, such as "." and "..", fail the end checks.
        // The descriptor opendir holds open to read this directory is skipped too.
        if (end == entry->d_name || *end != '\0' || fd == ::dirfd(descriptors) || !isStream(int(fd)))
            continue;
        const auto peer = endOf(int(fd), true);
        if (!peer || peer->second != port)
            continue;
        const auto local = endOf(int(fd), false);
        struct stat status {};
        tcp_info info {};
        socklen_t length = sizeof(info);
        int queued = 0;
        // Any failing call drops the connection rather than counting it as zero. The length check
        // rejects a tcp_info that ends before tcpi_bytes_acked, which would otherwise leave that
        // field at 0.
        if (!local || ::fstat(int(fd), &status) != 0
            || ::getsockopt(int(fd), IPPROTO_TCP, TCP_INFO, &info, &length) != 0
            || length < socklen_t(offsetof(tcp_info, tcpi_bytes_acked) + sizeof(info.tcpi_bytes_acked))
            || ::ioctl(int(fd), SIOCOUTQ, &queued) != 0)
            continue;
        Connection c;
        c.id = quint64(status.st_ino);
        c.peer = peer->first;
        c.localPort = local->second;
        c.acknowledged = qint64(info.tcpi_bytes_acked);
        // SIOCOUTQ gives the bytes still in the socket's send queue; a negative result is taken as
        // 0.
        c.unacknowledged = qMax(0, queued);
        found << c;
    }
    ::closedir(descriptors);
    return found;
}

#else

bool systemTells()
{
    return false;
}

QList<Connection> connectionsTo(quint16)
{
    return {};
}

#endif

} // namespace

TcpPeerTraffic::TcpPeerTraffic(quint16 port)
    : m_port(port)
{
    if (!supported())
        return;
    // Connections to any address are recorded, because the server's addresses are not known yet
    // when the request starts.
    for (const Connection &c : connectionsTo(port))
        m_start.insert(c.id, Start { c.written(), c.acknowledged });
}

void TcpPeerTraffic::setAddresses(QList<QHostAddress> addresses)
{
    m_addresses = std::move(addresses);
}

std::optional<TcpPeerTraffic::Reading> TcpPeerTraffic::read(qint64 handedOver)
{
    // Until setAddresses gives the server's addresses, nothing is matched and the last reading is
    // left untouched.
    if (!supported() || m_addresses.isEmpty())
        return std::nullopt;
    QList<Connection> toServer;
    for (const Connection &c : connectionsTo(m_port)) {
        // An IPv4-mapped IPv6 peer compares equal to its IPv4 form, so a dual-stack socket still
        // matches an IPv4 address of the server.
        const bool ours = std::any_of(m_addresses.begin(), m_addresses.end(),
            [&](const QHostAddress &a) { return a.isEqual(c.peer, QHostAddress::ConvertV4MappedToIPv4); });
        if (ours)
            toServer << c;
    }
    // Where each stood when the request began; one opened since, at its
    // handshake (whose opening byte the system counts acknowledged).
    const auto startOf = [this](const Connection &c) {
        const auto start = m_start.constFind(c.id);
        // A count below the one at the start is not taken as the same connection; it falls to the
        // opened-since case.
        if (start != m_start.cend() && c.written() >= start->written)
            return *start;
        // For example, a new connection that has written 500 bytes, 300 of them acknowledged,
        // starts at {1, 1}. carried() then gives 499, and its acknowledged baseline is 1.
        return Start { qMin<qint64>(1, c.written()), qMin<qint64>(1, c.acknowledged) };
    };
    const auto carried = [&](const Connection &c) { return c.written() - startOf(c).written; };
    // Closed: Qt may send the request again on another.
    if (m_own
        && std::none_of(toServer.begin(), toServer.end(), [this](const Connection &c) { return c.id == m_own->id; }))
        m_own.reset();

    QSet<quint64> counted;
    for (const Connection &c : std::as_const(toServer))
        if (m_own ? c.id == m_own->id : carried(c) > 0 && carried(c) >= handedOver - kQtSocketFeed)
            counted.insert(c.id);
    // handedOver above kQtSocketFeed means the bar is above zero. Without that, every connection
    // that carried anything would clear it, and a lone one could be taken as the request's by
    // chance.
    if (!m_own && counted.size() == 1 && handedOver > kQtSocketFeed) {
        const auto own = std::find_if(
            toServer.cbegin(), toServer.cend(), [&](const Connection &c) { return counted.contains(c.id); });
        m_own = Own { own->id, own->localPort };
    }
    // None has carried that much (the request sent again from its start):
    // every one that carried anything.
    if (counted.isEmpty())
        for (const Connection &c : std::as_const(toServer))
            if (carried(c) > 0)
                counted.insert(c.id);

    Reading reading;
    QHash<quint64, qint64> acknowledged;
    for (const Connection &c : std::as_const(toServer)) {
        // The baseline is the previous reading, or the start for a connection first seen now. So
        // newlyAcknowledged is the gain since the last read, and never negative.
        const qint64 before = m_acknowledged.value(c.id, startOf(c).acknowledged);
        if (counted.contains(c.id)) {
            reading.newlyAcknowledged += qMax<qint64>(0, c.acknowledged - before);
            reading.unacknowledged += c.unacknowledged;
        }
        acknowledged.insert(c.id, c.acknowledged);
    }
    // The map is replaced whole, so closed connections drop out. It is updated even when nothing
    // counts, so the next reading measures from now.
    m_acknowledged = acknowledged;
    if (counted.isEmpty())
        return std::nullopt;
    return reading;
}

bool TcpPeerTraffic::supported()
{
    return !overridden() && systemTells();
}

std::optional<qint64> TcpPeerTraffic::unseenCapacity()
{
    // An override wins over the measured value, even after that value has been cached.
    if (overridden())
        return g_overrideCapacity.load();
    // Read once, from a socket of its own: Qt's connections are out of reach,
    // and they get the system's default.
    static const std::optional<qint64> capacity = []() -> std::optional<qint64> {
        // Runs on the first call made without an override and is kept for the process. A send
        // buffer of 100000 gives 49152 + 100000 = 149152.
        QTcpSocket probe;
        if (!probe.bind(QHostAddress(QHostAddress::LocalHost), 0))
            return std::nullopt;
        const qint64 sendBuffer = probe.socketOption(QAbstractSocket::SendBufferSizeSocketOption).toLongLong();
        if (sendBuffer <= 0)
            return std::nullopt;
        return kQtSocketFeed + sendBuffer;
    }();
    return capacity;
}

std::optional<qint64> TcpPeerTraffic::unacknowledgedTo(quint16 port)
{
    if (!supported())
        return std::nullopt;
    // Sums over every connection to the port, whatever its peer, with no baseline, unlike read.
    qint64 total = 0;
    for (const Connection &c : connectionsTo(port))
        total += c.unacknowledged;
    return total;
}

void TcpPeerTraffic::setOverride(std::optional<WithoutCounts> override)
{
    // A negative capacity is raised to 0 so that a set override is never mistaken for none;
    // nullopt stores -1.
    g_overrideCapacity.store(override ? qMax<qint64>(0, override->unseenCapacity) : -1);
}
