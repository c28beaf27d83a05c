#pragma once

#include "api/api_call_options.h"
#include "api/api_call_response.h"

#include <QCoroTask>
#include <QPointer>

class QNetworkAccessManager;
class QNetworkRequest;
class QHttpMultiPart;

// Sends every request of the server API and waits for the whole answer.
// Never throws to its caller. Keeps no state between calls beyond the one
// network manager of its thread.
class ApiManager
{
public:
    // The manager of the calling thread, made on first use.
    static ApiManager &instance();

    QCoro::Task<ApiCallResponse> makeApiCall(QString callName, QString url, ApiCallType callType, ApiValueMap headers,
        ApiValueMap params, std::optional<QString> body = std::nullopt, std::optional<BodyType> bodyType = std::nullopt,
        std::optional<ApiCallOptions> options = std::nullopt);
    QCoro::Task<ApiCallResponse> call(ApiCallOptions options);
    // Ends every request of this thread's manager that is still going; each
    // answers as a request that did not complete (status -1).
    void abortRunningRequests();

    // Building steps, public for tests.
    static QString asQueryParams(const ApiValueMap &params);
    static QList<QPair<QString, QString>> toStringMap(const ApiValueMap &map);
    // The body to send for a text body type; may add a Content-Type to `headers`.
    static QByteArray createBody(ApiValueMap &headers, const ApiValueMap &params, const std::optional<QString> &body,
        std::optional<BodyType> bodyType);
    static QString withScheme(const QString &url);
    // The MIME type named by a file name's extension, "application/octet-stream" when unknown.
    static QByteArray mimeTypeForFileName(const QString &name);

private:
    ApiManager();
    QNetworkAccessManager *network();

    QCoro::Task<ApiCallResponse> urlRequest(
        ApiCallType callType, QString url, ApiValueMap headers, ApiValueMap params, AnswerForm form);
    QCoro::Task<ApiCallResponse> requestWithBody(ApiCallType callType, QString url, ApiValueMap headers,
        ApiValueMap params, std::optional<QString> body, std::optional<BodyType> bodyType);
    QCoro::Task<ApiCallResponse> multipartRequest(
        ApiCallType callType, QString url, ApiValueMap headers, ApiValueMap params);
    // Sends one request and waits for its end, under the time rule on silence and crawling.
    QCoro::Task<ApiCallResponse> send(QNetworkRequest request, QByteArray method, QByteArray body,
        QHttpMultiPart *multiPart, qint64 multiPartBytes, AnswerForm form = AnswerForm::whole);

    QPointer<QNetworkAccessManager> m_network;
};
