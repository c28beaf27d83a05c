#include "api/api_manager.h"

#include "api/api_call_response.h"
#include "api/api_worker.h"
#include "core/app_scope.h"
#include "core/network_request.h"
#include "core/param_forms.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QCoroNetworkReply>
#include <QHttpMultiPart>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRandomGenerator>
#include <QSslError>
#include <QStringList>
#include <QThread>
#include <QUrl>
#include <memory>
#include <stdexcept>

namespace {

bool isFileValue(const QVariant &v)
{
    if (v.metaType() == QMetaType::fromType<FFUploadedFile>())
        return true;
    if (v.metaType() == QMetaType::fromType<QList<FFUploadedFile>>())
        return true;
    if (v.typeId() == QMetaType::QVariantList) {
        const QVariantList l = v.toList();
        return !l.isEmpty() && l.first().metaType() == QMetaType::fromType<FFUploadedFile>();
    }
    return false;
}

QList<FFUploadedFile> filesOf(const QVariant &v)
{
    if (v.metaType() == QMetaType::fromType<FFUploadedFile>())
        return { v.value<FFUploadedFile>() };
    if (v.metaType() == QMetaType::fromType<QList<FFUploadedFile>>())
        return v.value<QList<FFUploadedFile>>();
    QList<FFUploadedFile> out;
    for (const QVariant &e : v.toList())
        if (e.metaType() == QMetaType::fromType<FFUploadedFile>())
            out.append(e.value<FFUploadedFile>());
    return out;
}

bool hasHeader(const ApiValueMap &headers, const QString &name)
{
    for (const auto &h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// A text body goes out as UTF-8 and says so.
QString withCharset(const QString &contentType)
{
    if (contentType.contains(QLatin1String("charset="), Qt::CaseInsensitive))
        return contentType;
    return contentType + QStringLiteral("; charset=utf-8");
}

void setContentType(ApiValueMap &headers, const QString &type)
{
    if (!hasHeader(headers, QStringLiteral("content-type")))
        headers.append({ QStringLiteral("Content-Type"), type });
}

QByteArray formEncode(const QString &s)
{
    return QUrl::toPercentEncoding(s, " ").replace(' ', '+');
}

// Header lines typed by a person (the support code) must not smuggle in more lines.
void checkHeaderText(const QString &name, const QString &value)
{
    auto bad = [](const QString &t) {
        return t.contains(QLatin1Char('\r')) || t.contains(QLatin1Char('\n')) || t.contains(QChar(0));
    };
    if (bad(name) || bad(value))
        throw std::invalid_argument(
            "the header \"" + name.toStdString() + "\" holds a line break or a NUL character; nothing was sent");
}

// A request body that can be read only once. Qt sends a request again by
// itself when the connection closes before the first byte of the answer,
// though the server may have stored the first copy; with a body it cannot
// rewind, Qt reports ContentReSendError instead, which we answer as a request
// that did not complete (-1). Used for every body and every multipart part.
// Not sequential: Qt would buffer (and so could resend) a sequential body,
// and a multipart message with a sequential part.
class OneShotBody : public QIODevice
{
public:
    OneShotBody(QByteArray bytes, QObject *parent)
        : QIODevice(parent)
        , m_bytes(std::move(bytes))
    {
        // Unbuffered: what Qt has read is gone, nothing is kept to hand out again.
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }

    qint64 size() const override { return m_bytes.size(); }
    bool reset() override { return false; }
    bool seek(qint64 position) override { return position == pos() && QIODevice::seek(position); }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        const qint64 n = qBound(qint64(0), qint64(m_bytes.size()) - m_read, maxSize);
        memcpy(data, m_bytes.constData() + m_read, size_t(n));
        m_read += n;
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_bytes;
    qint64 m_read = 0;
};

// Larger answers are decoded on the API worker; a smaller one takes well
// under a millisecond and is decoded here, without a turn of the event loop.
constexpr qsizetype kDecodeHereBytes = 64 * 1024;
// The most of a body read in one piece on the caller's thread.
constexpr qint64 kReadPieceBytes = 1024 * 1024;

// The Content-Length the answer announces; -1 without a valid one.
qint64 announcedLength(const QNetworkReply &reply)
{
    bool ok = false;
    const qint64 length = reply.rawHeader("Content-Length").trimmed().toLongLong(&ok);
    return ok && length >= 0 ? length : -1;
}

// The request sent, its body owned by its reply.
QNetworkReply *startReply(QNetworkAccessManager &nam, QNetworkRequest request, const QByteArray &method,
    const QByteArray &body, QHttpMultiPart *multiPart, qint64 multiPartBytes)
{
    // The body's size goes with it: the wait for the answer after a large body is longer.
    if (multiPart) {
        QNetworkReply *reply = network_request::send(nam, request, method, multiPart, multiPartBytes);
        multiPart->setParent(reply);
        return reply;
    }
    if (method == "GET" || method == "DELETE")
        return network_request::send(nam, request, method);
    // A body Qt cannot read twice, never a copy it keeps.
    auto *device = new OneShotBody(body, nullptr);
    request.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
    request.setHeader(QNetworkRequest::ContentLengthHeader, qint64(body.size()));
    QNetworkReply *reply = network_request::send(nam, request, method, device);
    device->setParent(reply);
    return reply;
}

} // namespace

ApiManager::ApiManager() = default;

ApiManager &ApiManager::instance()
{
    // One per thread: the background task's worker has its own.
    thread_local ApiManager manager;
    return manager;
}

void ApiManager::abortRunningRequests()
{
    if (!m_network)
        return;
    const QList<QNetworkReply *> replies =
        m_network->findChildren<QNetworkReply *>(QString(), Qt::FindDirectChildrenOnly);
    for (QNetworkReply *reply : replies)
        if (reply->isRunning())
            reply->abort();
}

QNetworkAccessManager *ApiManager::network()
{
    if (!m_network) {
        // On the application's thread it goes with the application's scope, not at thread exit.
        QObject *parent = AppScope::object();
        m_network = new QNetworkAccessManager(parent);
        if (!parent)
            QObject::connect(QThread::currentThread(), &QThread::finished, m_network.data(), &QObject::deleteLater);
        // Verification of certificates stays as Qt sets it: on.
    }
    return m_network;
}

QString ApiManager::withScheme(const QString &url)
{
    if (url.startsWith(QLatin1String("http")))
        return url;
    return QStringLiteral("https://") + url;
}

QList<QPair<QString, QString>> ApiManager::toStringMap(const ApiValueMap &map)
{
    QList<QPair<QString, QString>> out;
    for (const auto &e : map)
        out.append({ e.first, apiValueText(e.second) });
    return out;
}

QString ApiManager::asQueryParams(const ApiValueMap &params)
{
    // The URI-component encoding: these marks stay as they are.
    const QByteArray keep("!'()*");
    QStringList parts;
    for (const auto &e : params)
        parts << QString::fromLatin1(
            QUrl::toPercentEncoding(e.first, keep) + '=' + QUrl::toPercentEncoding(apiValueText(e.second), keep));
    return parts.join(QLatin1Char('&'));
}

QByteArray ApiManager::createBody(ApiValueMap &headers, const ApiValueMap &params, const std::optional<QString> &body,
    std::optional<BodyType> bodyType)
{
    if (!bodyType)
        return {};
    auto paramsJson = [&] {
        QJsonObject o;
        QByteArray out("{");
        bool first = true;
        for (const auto &e : params) {
            if (!first)
                out += ',';
            first = false;
            out += QJsonDocument(QJsonArray { e.first }).toJson(QJsonDocument::Compact).mid(1).chopped(1) + ':';
            const QJsonValue v = QJsonValue::fromVariant(e.second);
            out += QJsonDocument(QJsonArray { v }).toJson(QJsonDocument::Compact).mid(1).chopped(1);
        }
        return out + '}';
    };
    switch (*bodyType) {
    case BodyType::JSON:
        setContentType(headers, QStringLiteral("application/json"));
        return body ? body->toUtf8() : paramsJson();
    case BodyType::TEXT:
        setContentType(headers, QStringLiteral("text/plain"));
        return body ? body->toUtf8() : paramsJson();
    case BodyType::X_WWW_FORM_URL_ENCODED: {
        setContentType(headers, QStringLiteral("application/x-www-form-urlencoded"));
        QByteArrayList parts;
        for (const auto &e : params)
            parts << formEncode(e.first) + '=' + formEncode(apiValueText(e.second));
        return parts.join('&');
    }
    case BodyType::MULTIPART:
        setContentType(headers, QStringLiteral("multipart/form-data"));
        return {};
    }
    return {};
}

QByteArray ApiManager::mimeTypeForFileName(const QString &name)
{
    static const QHash<QString, QByteArray> table {
        { "jpg", "image/jpeg" },
        { "jpeg", "image/jpeg" },
        { "png", "image/png" },
        { "gif", "image/gif" },
        { "webp", "image/webp" },
        { "bmp", "image/bmp" },
        { "tif", "image/tiff" },
        { "tiff", "image/tiff" },
        { "heic", "image/heic" },
        { "heif", "image/heif" },
        { "svg", "image/svg+xml" },
        { "ico", "image/x-icon" },
        { "pdf", "application/pdf" },
        { "json", "application/json" },
        { "xml", "application/xml" },
        { "zip", "application/zip" },
        { "gz", "application/gzip" },
        { "txt", "text/plain" },
        { "csv", "text/csv" },
        { "htm", "text/html" },
        { "html", "text/html" },
        { "mp3", "audio/mpeg" },
        { "wav", "audio/x-wav" },
        { "mp4", "video/mp4" },
        { "mov", "video/quicktime" },
    };
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return "application/octet-stream";
    return table.value(name.mid(dot + 1).toLower(), "application/octet-stream");
}

QCoro::Task<ApiCallResponse> ApiManager::call(ApiCallOptions options)
{
    co_return co_await makeApiCall(options.callName, options.url, options.callType, options.headers, options.params,
        options.body, options.bodyType, options);
}

QCoro::Task<ApiCallResponse> ApiManager::makeApiCall(QString, QString url, ApiCallType callType, ApiValueMap headers,
    ApiValueMap params, std::optional<QString> body, std::optional<BodyType> bodyType, std::optional<ApiCallOptions> options)
{
    url = withScheme(url);
    const AnswerForm form = options && options->arrayInParts ? AnswerForm::arrayInParts : AnswerForm::whole;
    try {
        switch (callType) {
        case ApiCallType::GET:
        case ApiCallType::DELETE:
            co_return co_await urlRequest(callType, url, headers, params, form);
        case ApiCallType::POST:
        case ApiCallType::PUT:
        case ApiCallType::PATCH:
            co_return co_await requestWithBody(callType, url, headers, params, body, bodyType);
        }
        co_return ApiCallResponse::failure(QStringLiteral("unknown call type"));
    } catch (const std::exception &e) {
        co_return ApiCallResponse::failure(QString::fromUtf8(e.what()));
    } catch (...) {
        co_return ApiCallResponse::failure(QStringLiteral("unknown error"));
    }
}

static QNetworkRequest buildRequest(const QString &url, const ApiValueMap &headers)
{
    const QUrl u(url);
    if (!u.isValid() || u.host().isEmpty())
        throw std::invalid_argument("malformed URL");
    QNetworkRequest request = network_request::make(u, network_request::Kind::Credentials);
    for (const auto &h : ApiManager::toStringMap(headers)) {
        checkHeaderText(h.first, h.second);
        QByteArray value = h.second.toUtf8();
        if (value.isNull())
            value = QByteArray(""); // a null value would remove the header; an empty one is sent
        request.setRawHeader(h.first.toUtf8(), value);
    }
    return request;
}

QCoro::Task<ApiCallResponse> ApiManager::urlRequest(
    ApiCallType callType, QString url, ApiValueMap headers, ApiValueMap params, AnswerForm form)
{
    if (!params.isEmpty())
        url += (url.contains(QLatin1Char('?')) ? QStringLiteral("&") : QStringLiteral("?")) + asQueryParams(params);
    QNetworkRequest request = buildRequest(url, headers);
    co_return co_await send(request, apiCallTypeName(callType).toLatin1(), {}, nullptr, 0, form);
}

QCoro::Task<ApiCallResponse> ApiManager::requestWithBody(ApiCallType callType, QString url, ApiValueMap headers,
    ApiValueMap params, std::optional<QString> body, std::optional<BodyType> bodyType)
{
    QByteArray bytes = createBody(headers, params, body, bodyType);
    if (bodyType == BodyType::MULTIPART)
        co_return co_await multipartRequest(callType, url, headers, params);
    if (bodyType) {
        // A text body is sent as UTF-8, and the Content-Type says so.
        for (auto &h : headers)
            if (h.first.compare(QLatin1String("content-type"), Qt::CaseInsensitive) == 0)
                h.second = withCharset(apiValueText(h.second));
    }
    QNetworkRequest request = buildRequest(url, headers);
    co_return co_await send(request, apiCallTypeName(callType).toLatin1(), bytes, nullptr, 0);
}

QCoro::Task<ApiCallResponse> ApiManager::multipartRequest(
    ApiCallType callType, QString url, ApiValueMap headers, ApiValueMap params)
{
    auto *multiPart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    multiPart->setBoundary("rostela-" + QByteArray::number(QRandomGenerator::global()->generate64(), 16));
    auto quoted
        = [](const QString &s) { return s.toUtf8().replace('"', "%22").replace('\r', "%0D").replace('\n', "%0A"); };
    qint64 bodyBytes = 0; // what the time limit scales with
    // Text fields first, in order, then the files.
    for (const auto &e : params) {
        if (isFileValue(e.second))
            continue;
        QHttpPart part;
        part.setRawHeader("Content-Disposition", "form-data; name=\"" + quoted(e.first) + '"');
        const QByteArray text = apiValueText(e.second).toUtf8();
        bodyBytes += text.size();
        part.setBodyDevice(new OneShotBody(text, multiPart));
        multiPart->append(part);
    }
    for (const auto &e : params) {
        if (!isFileValue(e.second))
            continue;
        for (const FFUploadedFile &f : filesOf(e.second)) {
            const QString name = f.name.value_or(QString());
            QHttpPart part;
            part.setRawHeader(
                "Content-Disposition", "form-data; name=\"" + quoted(e.first) + "\"; filename=\"" + quoted(name) + '"');
            part.setRawHeader("Content-Type", mimeTypeForFileName(name));
            bodyBytes += f.bytes.value_or(QByteArray()).size();
            part.setBodyDevice(new OneShotBody(f.bytes.value_or(QByteArray()), multiPart));
            multiPart->append(part);
        }
    }
    for (auto &h : headers)
        if (h.first.compare(QLatin1String("content-type"), Qt::CaseInsensitive) == 0
            && apiValueText(h.second).trimmed().compare(QLatin1String("multipart/form-data"), Qt::CaseInsensitive) == 0)
            h.second = QStringLiteral("multipart/form-data; boundary=") + QString::fromLatin1(multiPart->boundary());
    QNetworkRequest request;
    try {
        request = buildRequest(url, headers);
    } catch (...) {
        delete multiPart;
        throw;
    }
    co_return co_await send(request, apiCallTypeName(callType).toLatin1(), {}, multiPart, bodyBytes);
}

QCoro::Task<ApiCallResponse> ApiManager::send(QNetworkRequest request, QByteArray method, QByteArray body,
    QHttpMultiPart *multiPart, qint64 multiPartBytes, AnswerForm form)
{
    std::unique_ptr<QNetworkReply, QScopedPointerDeleteLater> reply(
        startReply(*network(), std::move(request), method, body, multiPart, multiPartBytes));
    QNetworkReply *r = reply.get();
    // The body is taken as it arrives, so that it is held once: read whole at
    // the end, a large answer would be copied into one block here, on the
    // caller's thread, and gathered as pieces then joined it would be held
    // twice. An answer read in parts stays in the pieces it came in; any
    // other goes into one block of its announced length. Qt's own buffer is
    // bounded, so that it holds at most this much of the body besides.
    r->setReadBufferSize(kReadPieceBytes);
    auto answer = std::make_shared<ArrivingBody>(
        form == AnswerForm::arrayInParts ? ArrivingBody::Form::pieces : ArrivingBody::Form::oneBlock);
    QObject::connect(r, &QNetworkReply::metaDataChanged, r, [r, answer] { answer->announce(announcedLength(*r)); });
    QObject::connect(r, &QIODevice::readyRead, r, [r, answer] { answer->readFrom(*r); });
    // Qt refuses a certificate this device does not trust (nothing is
    // ignored), and the request ends unsent; what was wrong with it is kept
    // to say so.
    auto certificateFaults = std::make_shared<QStringList>();
    QObject::connect(r, &QNetworkReply::sslErrors, r, [certificateFaults](const QList<QSslError> &errors) {
        for (const QSslError &e : errors)
            *certificateFaults << e.errorString();
    });
    if (!r->isFinished())
        co_await qCoro(r).waitForFinished();

    if (network_request::timedOut(r))
        co_return ApiCallResponse::failure(network_request::timeoutReason(r), true);

    const QVariant status = r->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QNetworkReply::NetworkError err = r->error();
    // Transport failures carry no usable status; a status line followed by a
    // dropped connection is a transport failure too.
    const bool transport = err != QNetworkReply::NoError
        && (!status.isValid() || (err > 0 && err < 200) || err == QNetworkReply::ProtocolFailure);
    if (transport && !certificateFaults->isEmpty())
        co_return ApiCallResponse::refusedCertificate(certificateFaults->join(QStringLiteral("; ")));
    if (transport)
        co_return ApiCallResponse::failure(r->errorString());

    auto http = std::make_shared<HttpResponse>();
    http->statusCode = status.toInt();
    http->reasonPhrase = r->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray();
    http->rawHeaders = r->rawHeaderPairs();
    if (r->isOpen())
        answer->readFrom(*r);
    http->contentType = r->rawHeader("Content-Type");
    // Qt sometimes finishes a reply without error when the connection drops
    // before the announced body has arrived: a cut answer is no answer.
    // (Qt drops Content-Length itself when it decompresses a body.)
    const qint64 received = answer->size();
    if (received < announcedLength(*r))
        co_return ApiCallResponse::failure(QStringLiteral("The connection closed before the whole answer arrived"));
    reply.reset();
    if (received <= kDecodeHereBytes) {
        http->bodyBytes = answer->takeBlock();
        std::shared_ptr<const HttpResponse> done = std::move(http);
        co_return ApiCallResponse::fromHttpResponse(done, ApiCallResponse::decodeBody(*done, form));
    }
    // Decoded on the API worker; the caller's thread does not touch it meanwhile.
    QFuture<ApiCallResponse::DecodedBody> decoded = api_worker::run([http, pieces = answer->takePieces(), form]() mutable {
        return ApiCallResponse::decodeBody(*http, std::move(pieces), form);
    });
    ApiCallResponse::DecodedBody decodedBody = co_await decoded;
    co_return ApiCallResponse::fromHttpResponse(std::move(http), std::move(decodedBody));
}
