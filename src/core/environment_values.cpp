/*
 * Loads the installation's environment JSON into the singleton's QRLandingPage, ApiRoot and
 * kelvoRoot fields. initialize reads the file from the asset folder and then warns if the API root
 * uses plain HTTP. Any load failure is logged as a warning instead of being thrown, so startup
 * continues with whatever values the fields already hold.
 */
#include "core/environment_values.h"

#include "core/asset_paths.h"
#include "core/core_logging.h"
#include "core/network_request.h"

#include <QDebug>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <stdexcept>

FFDevEnvironmentValues &FFDevEnvironmentValues::instance()
{
    // A function-local static, built on first use, shared by every caller.
    static FFDevEnvironmentValues values;
    return values;
}

QCoro::Task<void> FFDevEnvironmentValues::initialize()
{
    loadFrom(installationAssetDir() + QStringLiteral("/environment_values/environment.json"));
    // Runs even when loading failed, so it then checks the previous ApiRoot value.
    if (const std::optional<QString> warning = network_request::plainHttpWarning(ApiRoot))
        qCWarning(lcCore).noquote() << *warning;
    co_return;
}

void FFDevEnvironmentValues::loadFrom(const QString &path)
{
    try {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error("Unable to load asset: " + path.toStdString() + " (" + file.errorString().toStdString() + ")");
        QJsonParseError parseError;
        const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &parseError);
        if (parseError.error != QJsonParseError::NoError)
            throw std::runtime_error("FormatException: " + parseError.errorString().toStdString());
        if (!doc.isObject())
            throw std::runtime_error("the environment file does not hold a JSON object");
        const QJsonObject json = doc.object();
        // Each key must hold a string; a missing key, a null or any other type throws with the key
        // named.
        const auto text = [&json](const char *key) {
            const QJsonValue v = json.value(QLatin1String(key));
            if (!v.isString())
                throw std::runtime_error(std::string("type '") + (v.isUndefined() || v.isNull() ? "Null" : "non-text")
                                         + "' is not a subtype of type 'String' for key \"" + key + "\"");
            return v.toString();
        };
        // Fields are assigned one at a time, so if ApiRoot is bad, QRLandingPage has already
        // changed and kelvoRoot keeps its old value.
        QRLandingPage = text("QRLandingPage");
        ApiRoot = text("ApiRoot");
        kelvoRoot = text("kelvoRoot");
    } catch (const std::exception &e) {
        qCWarning(lcCore).noquote() << QStringLiteral("Error loading environment values: ")
                + QString::fromUtf8(e.what());
    }
}
