#pragma once

#include <QHostAddress>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTcpServer>
#include <QTimer>

class QTcpSocket;

// A server at the end of a slow link, as the client sees it: it relays each
// connection to a server on this machine (the stand-in), taking the client's
// bytes at a set pace through small buffers, so that what the client has
// written waits in its own socket buffers; the answers go back at once. A
// pace of 0 takes nothing more: a server that has stopped reading.
class SlowReader : public QTcpServer
{
public:
    SlowReader(quint16 targetPort, qint64 bytesPerSecond, QObject *parent = nullptr);
    ~SlowReader() override;

    bool listen();
    // "http://127.0.0.1:PORT", the API root to configure.
    QString root() const;
    void setBytesPerSecond(qint64 bytesPerSecond);
    // Everything taken from clients so far.
    qint64 bytesRead() const { return m_read; }
    // From now on takes everything at once, so what clients sent and the
    // pace held back reaches the server.
    void takeEverything();
    // Takes everything at once from the `link`-th connection (from 0, in the
    // order they came), the others at the pace: another connection of the
    // client's to the same server that moves, or is taken, as it will.
    void takeEverythingFrom(int link);
    // True when nothing clients sent waits anywhere on its way to the
    // server (in either side's socket buffers or here).
    bool settled();

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    struct Link;
    void take();

    quint16 m_target;
    qint64 m_pace;
    bool m_everything = false;
    QSet<int> m_everythingFrom;
    qint64 m_read = 0;
    qint64 m_allowance = 0; // bytes the pace allows and nobody has taken yet
    QTimer m_tick;
    QList<Link *> m_links;
};
