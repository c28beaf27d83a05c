#include "core/installation_settings.h"

#include "core/asset_paths.h"

#include <QDebug>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

namespace {
SupportContact readSupportContact(const QJsonObject &o)
{
    SupportContact c;
    c.companyName = o.value(QLatin1String("CompanyName")).toString();
    for (const QJsonValue &line : o.value(QLatin1String("Address")).toArray())
        c.addressLines.append(line.toString());
    for (const QJsonValue &phone : o.value(QLatin1String("Phones")).toArray()) {
        const QJsonObject p = phone.toObject();
        c.phones.append({p.value(QLatin1String("Text")).toString(), p.value(QLatin1String("Dial")).toString()});
    }
    c.email = o.value(QLatin1String("Email")).toString();
    c.webSiteAddress = o.value(QLatin1String("WebSiteAddress")).toString();
    c.webSiteText = o.value(QLatin1String("WebSiteText")).toString();
    if (c.webSiteText.isEmpty())
        c.webSiteText = QUrl(c.webSiteAddress).host();
    return c;
}
}

InstallationSettings &InstallationSettings::instance()
{
    static InstallationSettings settings;
    return settings;
}

void InstallationSettings::load()
{
    loadFrom(installationAssetDir() + QStringLiteral("/environment_values/installation.json"));
}

void InstallationSettings::loadFrom(const QString &path)
{
    *this = InstallationSettings();
    QFile file(path);
    if (!file.exists()) {
        qWarning().noquote() << QStringLiteral("No installation settings at ") + path
                + QStringLiteral(": crash reporting, record links and the default PIN are off");
        return;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning().noquote() << QStringLiteral("Installation settings unreadable: ") + file.errorString();
        return;
    }
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &err);
    if (!doc.isObject()) {
        qWarning().noquote() << QStringLiteral("Installation settings are not a JSON object: ") + err.errorString();
        return;
    }
    const QJsonObject o = doc.object();
    defaultAppPin = o.value(QLatin1String("DefaultAppPin")).toString();
    crashReportingApiKey = o.value(QLatin1String("CrashReportingApiKey")).toString();
    crashReportingEndpoint = o.value(QLatin1String("CrashReportingEndpoint")).toString();
    kelvoLinkKey = o.value(QLatin1String("KelvoLinkKey")).toString().toUtf8();
    passwordResetRoot = o.value(QLatin1String("PasswordResetRoot")).toString();
    const QString backend = o.value(QLatin1String("SecureStore")).toString(QStringLiteral("keychain"));
    if (backend == QLatin1String("file"))
        secureStore = SecureStoreBackend::File;
    else if (backend != QLatin1String("keychain"))
        qWarning().noquote() << QStringLiteral("Unknown SecureStore \"") + backend + QStringLiteral("\": using the keychain");
    secureStoreFile = o.value(QLatin1String("SecureStoreFile")).toString();
    httpTimeoutSeconds = o.value(QLatin1String("HttpTimeoutSeconds")).toInt(60);
    if (httpTimeoutSeconds <= 0)
        httpTimeoutSeconds = 60;
    supportContact = readSupportContact(o.value(QLatin1String("SupportContact")).toObject());
}
