#pragma once

#include <QByteArray>
#include <QString>
#include <QNetworkRequest>
#include <QUrl>
#include <chrono>
#include <optional>

class QHttpMultiPart;
class QIODevice;
class QNetworkAccessManager;
class QNetworkReply;

// Every request this application sends is made and started here, so that
// the rules for redirects and for time hold for all of them alike.
namespace network_request {

// What a request is for decides which redirects it may follow.
enum class Kind {
    // The server API, crash reports, the push hub: they carry credentials
    // (a token, a user name and password, an API key), so they follow no
    // redirect: a 3xx answer is the answer.
    Credentials,
    // Pictures: redirects within the same scheme, host and port only.
    Image,
};

// A request for `url` with the redirect rule of `kind`.
QNetworkRequest make(const QUrl &url, Kind kind);

// The time a whole request may take: the installation's "HttpTimeoutSeconds",
// longer for a body of many megabytes (at the slowest rate we still wait
// for), never unlimited.
std::chrono::milliseconds limitFor(qint64 uploadBytes = 0);

// Starts `request` (made by make()) with `verb` and at most one body; the
// reply is aborted when it has not finished within `limit` (limitFor() of
// the body when none is given), however steadily its bytes trickle in.
// A GET without a body may be answered from the manager's cache.
QNetworkReply *send(QNetworkAccessManager &network, const QNetworkRequest &request, const QByteArray &verb,
    std::optional<std::chrono::milliseconds> limit = std::nullopt);
QNetworkReply *send(QNetworkAccessManager &network, const QNetworkRequest &request, const QByteArray &verb,
    QIODevice *body, std::optional<std::chrono::milliseconds> limit = std::nullopt);
QNetworkReply *send(QNetworkAccessManager &network, const QNetworkRequest &request, const QByteArray &verb,
    const QByteArray &body, std::optional<std::chrono::milliseconds> limit = std::nullopt);
QNetworkReply *send(QNetworkAccessManager &network, const QNetworkRequest &request, const QByteArray &verb,
    QHttpMultiPart *body, qint64 bodyBytes, std::optional<std::chrono::milliseconds> limit = std::nullopt);

// The line to print at start when `apiRoot` is plain http to a host outside
// this machine (the loopback range, "localhost"): sign-in and tokens would
// cross the network unencrypted. nullopt otherwise.
std::optional<QString> plainHttpWarning(const QString &apiRoot);

// True when the reply was ended by its time limit (Qt reports that exactly
// like any other abort).
bool timedOut(const QNetworkReply *reply);

} // namespace network_request
