/*
 * Runs one request through an interceptor chain. Each onRequest may replace the options, in list
 * order. ApiManager then sends the result, and each onResponse may replace the response, in
 * reverse order.
 */
#include "api/ff_api_interceptor.h"

#include "api/api_manager.h"

QCoro::Task<ApiCallResponse> FFApiInterceptor::makeApiCall(
    ApiCallOptions options, QList<std::shared_ptr<FFApiInterceptor>> interceptors)
{
    std::optional<QString> failure;
    try {
        for (const auto &i : interceptors)
            options = co_await i->onRequest(options);
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
    } catch (...) {
        failure = QStringLiteral("interceptor failed");
    }
    // A failure here returns a 400 response with an empty-string body. Its error is the exception
    // text, or "interceptor failed" for an exception that is not a std::exception, and no
    // onResponse runs. Exceptions from ApiManager::call or from any onResponse are not caught
    // here.
    if (failure) {
        ApiCallResponse refused;
        refused.jsonBody = QJsonValue(QString());
        refused.statusCode = 400;
        refused.error = *failure;
        co_return refused;
    }
    ApiCallResponse response = co_await ApiManager::instance().call(options);
    // Reverse order means the first interceptor to rewrite the request is the last to see the
    // response.
    for (auto it = interceptors.crbegin(); it != interceptors.crend(); ++it)
        response = co_await (*it)->onResponse(response);
    co_return response;
}
