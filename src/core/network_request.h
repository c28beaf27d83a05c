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

// The time rule of every request: it ends as timed out when no byte has
// moved, in either direction, for the window (the installation's
// "HttpTimeoutSeconds"), or when fewer than kFloorBytesPerSecond a second
// moved over the last window; a large answer that keeps coming completes,
// however long it takes.
inline constexpr qint64 kFloorBytesPerSecond = 1024;

// The longest silence allowed: the window, and while the answer is awaited
// after a body of `uploadBytes` has all been handed over, one more second
// per 128 KiB of it.
std::chrono::milliseconds limitFor(qint64 uploadBytes = 0);

// Starts `request` (made by make()) with `verb` and at most one body, under
// the time rule with `window` instead of the installation's when given.
// A GET without a body may be answered from the manager's cache.
QNetworkReply *send(QNetworkAccessManager &network, const QNetworkRequest &request, const QByteArray &verb,
    std::optional<std::chrono::milliseconds> window = std::nullopt);
QNetworkReply *send(QNetworkAccessManager &network, const QNetworkRequest &request, const QByteArray &verb,
    QIODevice *body, std::optional<std::chrono::milliseconds> window = std::nullopt);
QNetworkReply *send(QNetworkAccessManager &network, const QNetworkRequest &request, const QByteArray &verb,
    const QByteArray &body, std::optional<std::chrono::milliseconds> window = std::nullopt);
QNetworkReply *send(QNetworkAccessManager &network, const QNetworkRequest &request, const QByteArray &verb,
    QHttpMultiPart *body, qint64 bodyBytes, std::optional<std::chrono::milliseconds> window = std::nullopt);

// The line to print at start when `apiRoot` is plain http to a host outside
// this machine (the loopback range, "localhost"): sign-in and tokens would
// cross the network unencrypted. nullopt otherwise.
std::optional<QString> plainHttpWarning(const QString &apiRoot);

// True when the reply was ended by the time rule (Qt reports that exactly
// like any other abort).
bool timedOut(const QNetworkReply *reply);
// Why the time rule ended the reply, in a sentence; empty when it did not.
QString timeoutReason(const QNetworkReply *reply);

} // namespace network_request
