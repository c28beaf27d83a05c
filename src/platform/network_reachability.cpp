/*
 * Reports reachability from QNetworkInformation, loading a backend with the reachability feature
 * when none is loaded yet. An override, when set, decides instead.
 */
#include "platform/network_reachability.h"

#include <QNetworkInformation>

NetworkReachability &NetworkReachability::instance()
{
    static NetworkReachability *r = new NetworkReachability;
    return *r;
}

NetworkReachability::NetworkReachability()
{
    if (!QNetworkInformation::instance())
        QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability);
    if (auto *info = QNetworkInformation::instance()) {
        connect(info, &QNetworkInformation::reachabilityChanged, this, [this](QNetworkInformation::Reachability r) {
            // While an override is set, system changes emit nothing.
            if (!m_override && r != QNetworkInformation::Reachability::Disconnected)
                emit becameOnline();
        });
    }
}

bool NetworkReachability::isOnline() const
{
    if (m_override)
        return *m_override;
    const auto *info = QNetworkInformation::instance();
    return !info || info->reachability() != QNetworkInformation::Reachability::Disconnected;
}

void NetworkReachability::setOverride(std::optional<bool> online)
{
    const bool wasOnline = isOnline();
    m_override = online;
    // Emits only on a step from offline to online. Example: changing the override from false to
    // nullopt on a connected system emits once.
    if (!wasOnline && isOnline())
        emit becameOnline();
}
