#pragma once

#include "api/api_call_options.h"
#include "api/api_call_response.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>

// What every endpoint class shares: the root, the two common headers, the send.
namespace endpoint {

QString apiRoot();
// "Authorization: Bearer <token>" and "api-version: 2.0".
ApiValueMap authHeaders(const QString &token);
// A GET of root + path (+ a ready query text) with the common headers.
QCoro::Task<ApiCallResponse> get(
    QString callName, QString pathAndQuery, QString token, AnswerForm form = AnswerForm::whole);
// A call with an indented JSON body and the common headers.
QCoro::Task<ApiCallResponse> sendJson(QString callName, ApiCallType type, QString path, QString token, QByteArray body);

} // namespace endpoint
