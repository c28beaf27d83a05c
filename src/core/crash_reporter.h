#pragma once

#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

// A small crash-reporting client: each report is one JSON entry posted to the
// configured endpoint with the API key in "X-ApiKey". Reports that cannot be
// sent wait on disk (owner-only files) and go again when the network returns.
// Requests follow the application's rules (network_request): no redirect,
// a time limit on silence and crawling.
class CrashReporter : public QObject
{
    Q_OBJECT

public:
    struct Config
    {
        QString apiKey;
        QString endpoint;       // e.g. "https://reports.example/entries"
        QString version;
        QString storeDirectory; // where unsent reports wait
    };
    struct Report
    {
        QString className;
        QString message;
        QString stackTrace;
        QStringList tags;
        QJsonObject customData;
    };
    // Answers false for a report that must not be sent.
    using Filter = std::function<bool(const Report &)>;

    explicit CrashReporter(Config config, QObject *parent = nullptr);

    // False when the API key or the endpoint is missing: reports are then dropped.
    bool isEnabled() const;
    void setUserIdentifier(const QString &id) { m_user = id; }
    QString userIdentifier() const { return m_user; }
    void setFilter(Filter filter) { m_filter = std::move(filter); }

    // Sends at once, or stores the report when it cannot be sent.
    void send(const Report &report);
    // Sends the stored reports; each one sent is removed from disk.
    void sendStored();
    int storedCount() const;

signals:
    // After each attempt (tests wait for it).
    void attemptFinished(bool sent);

private:
    QByteArray entry(const Report &report) const;
    void post(const QByteArray &body, const QString &storedFile);
    void store(const QByteArray &body);

    Config m_config;
    QString m_user;
    Filter m_filter;
    QNetworkAccessManager m_network;
    QStringList m_inFlight;
};
