#pragma once

#include "api/api_call_options.h"
#include "api/api_call_response.h"

#include <QCoroTask>
#include <memory>

// Rewrites a request before it is sent and its response after it arrives.
class FFApiInterceptor
{
public:
    virtual ~FFApiInterceptor() = default;
    virtual QCoro::Task<ApiCallOptions> onRequest(ApiCallOptions options) = 0;
    virtual QCoro::Task<ApiCallResponse> onResponse(ApiCallResponse response) = 0;

    // Runs the chain for one request; a failing onRequest answers 400 and sends nothing.
    static QCoro::Task<ApiCallResponse> makeApiCall(
        ApiCallOptions options, QList<std::shared_ptr<FFApiInterceptor>> interceptors);
};
