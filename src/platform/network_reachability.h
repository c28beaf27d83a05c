#pragma once

#include <QObject>
#include <optional>

// Whether the device has a network. Only a reported "disconnected" counts as
// offline: no backend, an unknown state, local or site reachability count as
// online and the request itself decides.
class NetworkReachability : public QObject
{
    Q_OBJECT

public:
    static NetworkReachability &instance();

    bool isOnline() const;
    // Tests and sandboxes without a default route fix the answer; nullopt
    // returns to the system's.
    void setOverride(std::optional<bool> online);

signals:
    // Emitted when the state changes to one that is not "disconnected".
    void becameOnline();

private:
    NetworkReachability();
    std::optional<bool> m_override;
};
