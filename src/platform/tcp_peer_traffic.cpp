#include "platform/tcp_peer_traffic.h"

#ifdef Q_OS_LINUX
#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <linux/sockios.h>
#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <cstddef>
#endif

TcpPeerTraffic::TcpPeerTraffic(QList<QHostAddress> addresses, quint16 port)
    : m_addresses(std::move(addresses))
    , m_port(port)
{
}

#ifdef Q_OS_LINUX

namespace {

// The address and port of a socket's end, when it is TCP over IPv4 or IPv6.
std::optional<std::pair<QHostAddress, quint16>> endOf(int fd, bool peer)
{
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
    return std::nullopt;
}

bool isStream(int fd)
{
    int type = 0;
    socklen_t length = sizeof(type);
    return ::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &length) == 0 && type == SOCK_STREAM;
}

} // namespace

bool TcpPeerTraffic::supported()
{
    return true;
}

std::optional<TcpPeerTraffic::Reading> TcpPeerTraffic::read()
{
    Reading reading;
    QHash<QString, quint64> seen;
    // This process's open descriptors; a socket among them that is
    // connected to the peer is one of the connections Qt opened to it.
    DIR *descriptors = ::opendir("/proc/self/fd");
    if (!descriptors)
        return std::nullopt;
    while (const dirent *entry = ::readdir(descriptors)) {
        char *end = nullptr;
        const long fd = std::strtol(entry->d_name, &end, 10);
        if (end == entry->d_name || *end != '\0' || fd == ::dirfd(descriptors) || !isStream(int(fd)))
            continue;
        const auto peer = endOf(int(fd), true);
        if (!peer || peer->second != m_port)
            continue;
        const bool ours = std::any_of(m_addresses.begin(), m_addresses.end(), [&](const QHostAddress &a) {
            return a.isEqual(peer->first, QHostAddress::ConvertV4MappedToIPv4);
        });
        if (!ours)
            continue;
        const auto local = endOf(int(fd), false);
        tcp_info info {};
        socklen_t length = sizeof(info);
        int queued = 0;
        if (!local || ::getsockopt(int(fd), IPPROTO_TCP, TCP_INFO, &info, &length) != 0
            || length < socklen_t(offsetof(tcp_info, tcpi_bytes_acked) + sizeof(info.tcpi_bytes_acked))
            || ::ioctl(int(fd), SIOCOUTQ, &queued) != 0)
            continue;
        const QString key = local->first.toString() + QLatin1Char(':') + QString::number(local->second);
        const quint64 acknowledged = info.tcpi_bytes_acked;
        // The first reading only notes where each connection is: what it
        // carried before (a connection kept open from an earlier request) is
        // not this reader's.
        const quint64 before = m_acknowledged.value(key, m_primed ? 0 : acknowledged);
        if (acknowledged > before)
            reading.newlyAcknowledged += qint64(acknowledged - before);
        reading.unacknowledged += queued;
        seen.insert(key, acknowledged);
    }
    ::closedir(descriptors);
    m_acknowledged = seen;
    m_primed = true;
    if (seen.isEmpty())
        return std::nullopt;
    return reading;
}

#else

bool TcpPeerTraffic::supported()
{
    return false;
}

std::optional<TcpPeerTraffic::Reading> TcpPeerTraffic::read()
{
    return std::nullopt;
}

#endif
