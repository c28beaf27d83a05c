#pragma once

#include "api/ff_api_interceptor.h"

#include <QByteArray>

// Takes the top-level members without a value (null, or the text "null")
// out of a JSON object body and re-encodes it compactly, order kept.
class RemoveNullInterceptor : public FFApiInterceptor
{
public:
    QCoro::Task<ApiCallOptions> onRequest(ApiCallOptions options) override;
    QCoro::Task<ApiCallResponse> onResponse(ApiCallResponse response) override;

    // The rewrite itself; throws when the body is not a JSON object.
    static QByteArray removeNulls(const QByteArray &body);
};
