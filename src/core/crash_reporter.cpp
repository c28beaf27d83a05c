/*
 * Turns reports into compact JSON entries, posts them with the API key, and keeps failed ones as
 * owner-only files. send builds an entry and posts it. post tracks stored files while their
 * replies are pending; when a reply arrives it deletes an accepted stored file or saves a fresh
 * entry that failed. sendStored replays each stored file not already pending, and nothing is sent
 * unless both key and endpoint are set.
 */
#include "core/crash_reporter.h"

#include "core/core_logging.h"
#include "core/network_request.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QSaveFile>
#include <QSysInfo>
#include <QUuid>

CrashReporter::CrashReporter(Config config, QObject *parent) : QObject(parent), m_config(std::move(config))
{
    if (!isEnabled())
        qCWarning(lcCore) << "Crash reporting is off: no API key or endpoint in the installation settings";
}

bool CrashReporter::isEnabled() const
{
    return !m_config.apiKey.isEmpty() && !m_config.endpoint.isEmpty();
}

QByteArray CrashReporter::entry(const Report &report) const
{
    QJsonArray frames;
    // Each non-empty line of the trace becomes one frame holding its raw text.
    for (const QString &line : report.stackTrace.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        frames.append(QJsonObject{{QStringLiteral("raw"), line}});
    const QJsonObject details{
        {QStringLiteral("machineName"), QSysInfo::machineHostName()},
        {QStringLiteral("version"), m_config.version},
        {QStringLiteral("client"), QJsonObject{{QStringLiteral("name"), QStringLiteral("Rostela")},
                                               {QStringLiteral("version"), m_config.version}}},
        {QStringLiteral("error"), QJsonObject{{QStringLiteral("className"), report.className},
                                              {QStringLiteral("message"), report.message},
                                              {QStringLiteral("stackTrace"), frames}}},
        {QStringLiteral("environment"), QJsonObject{{QStringLiteral("osVersion"), QSysInfo::prettyProductName()}}},
        {QStringLiteral("tags"), QJsonArray::fromStringList(report.tags)},
        {QStringLiteral("userCustomData"), report.customData},
        {QStringLiteral("user"), QJsonObject{{QStringLiteral("identifier"), m_user}}},
    };
    const QJsonObject root{
        {QStringLiteral("occurredOn"), QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)},
        {QStringLiteral("details"), details},
    };
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

void CrashReporter::send(const Report &report)
{
    if (!isEnabled())
        return;
    // A report the filter rejects is dropped, not stored.
    if (m_filter && !m_filter(report))
        return;
    post(entry(report), {});
}

void CrashReporter::post(const QByteArray &body, const QString &storedFile)
{
    QNetworkRequest request = network_request::make(QUrl(m_config.endpoint), network_request::Kind::Credentials);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    request.setRawHeader("X-ApiKey", m_config.apiKey.toUtf8());
    QNetworkReply *reply = network_request::send(m_network, request, "POST", body);
    // Only replays of stored files are tracked, so a second sendStored does not post the same file
    // while its reply is pending.
    if (!storedFile.isEmpty())
        m_inFlight.append(storedFile);
    connect(reply, &QNetworkReply::finished, this, [this, reply, body, storedFile] {
        reply->deleteLater();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // Success needs no transport error and a 2xx status; any other status counts as a failure.
        const bool sent = reply->error() == QNetworkReply::NoError && status >= 200 && status < 300;
        // A stored file whose replay fails stays on disk for the next attempt; a fresh entry that
        // fails is written to disk once.
        if (!storedFile.isEmpty()) {
            m_inFlight.removeAll(storedFile);
            if (sent)
                QFile::remove(storedFile);
        } else if (!sent) {
            store(body);
        }
        emit attemptFinished(sent);
    });
}

void CrashReporter::store(const QByteArray &body)
{
    // Without a usable directory the failed report is lost silently.
    if (m_config.storeDirectory.isEmpty() || !QDir().mkpath(m_config.storeDirectory))
        return;
    // A random UUID name keeps concurrent failures from overwriting each other.
    const QString path = QDir(m_config.storeDirectory)
                             .filePath(QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".json"));
    // QSaveFile writes to a temporary file and renames it on commit, so sendStored never reads a
    // half-written .json file.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write(body);
    if (file.commit())
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

void CrashReporter::sendStored()
{
    if (!isEnabled())
        return;
    const QDir dir(m_config.storeDirectory);
    // Files are replayed in name order; unreadable ones are skipped and left in place.
    for (const QString &name : dir.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name)) {
        const QString path = dir.filePath(name);
        if (m_inFlight.contains(path))
            continue;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        post(file.readAll(), path);
    }
}

int CrashReporter::storedCount() const
{
    // The count includes files whose replay is still pending.
    return QDir(m_config.storeDirectory).entryList({QStringLiteral("*.json")}, QDir::Files).size();
}
