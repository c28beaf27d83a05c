/*
 * Loads the installation's settings from a JSON file into one shared InstallationSettings object.
 * loadFrom first resets every field to its default, then stops at the first problem with the file
 * (it is missing, unreadable or not a JSON object), printing a warning and leaving the defaults. A
 * text setting of the wrong JSON type is warned about and left empty. SecureStore and
 * HttpTimeoutSeconds are checked by hand and fall back to the keychain and 60 seconds. The
 * SupportContact block is read loosely: values of the wrong type become empty without a warning.
 */
#include "core/installation_settings.h"

#include "core/asset_paths.h"
#include "core/core_logging.h"

#include <QDebug>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <cmath>

namespace {
// Puts a JSON value's type into words for the warnings; Null and Undefined both fall to the
// default and read as "null".
QString kindOf(const QJsonValue &v)
{
    switch (v.type()) {
    case QJsonValue::Bool: return QStringLiteral("true or false");
    case QJsonValue::Double: return QStringLiteral("a number");
    case QJsonValue::String: return QStringLiteral("text");
    case QJsonValue::Array: return QStringLiteral("a list");
    case QJsonValue::Object: return QStringLiteral("an object");
    default: return QStringLiteral("null");
    }
}

// A text setting; one of another type is said and left out, as an unknown value is.
QString readText(const QJsonObject &o, QLatin1String key)
{
    const QJsonValue v = o.value(key);
    // An absent key gives an empty string with no warning; only a present value of another type is
    // warned about.
    if (v.isUndefined() || v.isString())
        return v.toString();
    qCWarning(lcCore).noquote()
        << QStringLiteral("Installation setting \"%1\" is %2, not text: left out").arg(key, kindOf(v));
    return {};
}

SupportContact readSupportContact(const QJsonObject &o)
{
    SupportContact c;
    c.companyName = o.value(QLatin1String("CompanyName")).toString();
    // A missing or non-array Address gives no lines; a non-string entry still adds an empty line,
    // so the line count follows the file.
    for (const QJsonValue &line : o.value(QLatin1String("Address")).toArray())
        c.addressLines.append(line.toString());
    for (const QJsonValue &phone : o.value(QLatin1String("Phones")).toArray()) {
        const QJsonObject p = phone.toObject();
        // Each entry adds a phone even when it is not an object, with empty text and dial.
        c.phones.append({p.value(QLatin1String("Text")).toString(), p.value(QLatin1String("Dial")).toString()});
    }
    c.email = o.value(QLatin1String("Email")).toString();
    c.webSiteAddress = o.value(QLatin1String("WebSiteAddress")).toString();
    c.webSiteText = o.value(QLatin1String("WebSiteText")).toString();
    // Falls back to the host part of WebSiteAddress; an empty or host-less address leaves the text
    // empty too.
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
        qCWarning(lcCore).noquote() << QStringLiteral("No installation settings at ") + path
                + QStringLiteral(": crash reporting, record links and the default PIN are off");
        return;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcCore).noquote() << QStringLiteral("Installation settings unreadable: ") + file.errorString();
        return;
    }
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &err);
    // A file that parses as a top-level array is refused here as well.
    if (!doc.isObject()) {
        qCWarning(lcCore).noquote() << QStringLiteral("Installation settings are not a JSON object: ")
                + err.errorString();
        return;
    }
    const QJsonObject o = doc.object();
    defaultAppPin = readText(o, QLatin1String("DefaultAppPin"));
    crashReportingApiKey = readText(o, QLatin1String("CrashReportingApiKey"));
    crashReportingEndpoint = readText(o, QLatin1String("CrashReportingEndpoint"));
    // The key is kept as the UTF-8 bytes of the text.
    kelvoLinkKey = readText(o, QLatin1String("KelvoLinkKey")).toUtf8();
    passwordResetRoot = readText(o, QLatin1String("PasswordResetRoot"));
    const QJsonValue backend = o.value(QLatin1String("SecureStore"));
    // Only the exact string "file" selects the file backend; "keychain" or an absent key keep the
    // keychain silently. Anything else, such as "File" or ["file"], is warned about and keeps the
    // keychain. A non-string value is shown by writing it inside a one-element array and cutting
    // off the brackets.
    if (backend == QJsonValue(QStringLiteral("file"))) {
        secureStore = SecureStoreBackend::File;
    } else if (!backend.isUndefined() && backend != QJsonValue(QStringLiteral("keychain"))) {
        // Shown as written, so that ["file"] reads apart from "file".
        const QString shown = backend.isString()
            ? QLatin1Char('"') + backend.toString() + QLatin1Char('"')
            : QString::fromUtf8(QJsonDocument(QJsonArray { backend }).toJson(QJsonDocument::Compact)).chopped(1).mid(1);
        qCWarning(lcCore).noquote() << QStringLiteral("Unknown SecureStore ") + shown
                + QStringLiteral(": using the keychain");
    }
    secureStoreFile = readText(o, QLatin1String("SecureStoreFile"));
    const QJsonValue timeout = o.value(QLatin1String("HttpTimeoutSeconds"));
    if (!timeout.isUndefined()) {
        const double seconds = timeout.toDouble(-1);
        // Bounded so that the time in milliseconds fits an int.
        if (timeout.isDouble() && seconds >= 1 && seconds <= 2'000'000 && seconds == std::floor(seconds))
            httpTimeoutSeconds = int(seconds);
        else
            qCWarning(lcCore).noquote() << QStringLiteral(
                "Installation setting \"HttpTimeoutSeconds\" is %1, not a whole "
                "number of seconds above 0: using %2")
                                               .arg(timeout.isDouble() ? QString::number(seconds) : kindOf(timeout))
                                               .arg(httpTimeoutSeconds);
    }
    // A missing or non-object SupportContact reads as an empty object, so every contact field ends
    // up empty.
    supportContact = readSupportContact(o.value(QLatin1String("SupportContact")).toObject());
}
