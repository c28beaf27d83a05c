/*
 * Tests RemoveNullInterceptor::removeNulls and the interceptor path in
 * FFApiInterceptor::makeApiCall. removeNulls drops top-level keys whose value is JSON null or the
 * text "null", keeps the remaining key order, leaves nested values alone and writes compact JSON;
 * any body that is not a JSON object throws. When an interceptor refuses a body, makeApiCall
 * answers 400 locally and sends nothing; with an empty chain the body goes out unchanged.
 */
#include "api/api_manager.h"
#include "api/remove_null_interceptor.h"
#include "api_test_fixture.h"
#include "support/run_sync.h"

// One table row: the input body and the exact bytes expected back.
struct NullCase
{
    const char *name;
    QByteArray in;
    QByteArray out;
};

void PrintTo(const NullCase &c, std::ostream *os)
{
    *os << c.name;
}

class RemoveNulls : public ::testing::TestWithParam<NullCase>
{
};

TEST_P(RemoveNulls, TopLevelNullsGoOrderStays)
{
    EXPECT_EQ(RemoveNullInterceptor::removeNulls(GetParam().in), GetParam().out);
}

// EscapedNullText shows the removal compares decoded text: an escaped spelling of null is dropped,
// but "Null" with a capital stays. false, 0 and "" are kept.
INSTANTIATE_TEST_SUITE_P(Table, RemoveNulls,
    ::testing::Values(
        NullCase { "NullAndNullText", "{\n  \"z\": 1,\n  \"a\": null,\n  \"m\": \"null\",\n  \"b\": \"x\"\n}",
            R"({"z":1,"b":"x"})" },
        NullCase {
            "FalseAndZeroStay", R"({"optInEmail": false, "n": 0, "e": ""})", R"({"optInEmail":false,"n":0,"e":""})" },
        NullCase { "InnerValuesUntouched", R"({"o": {"b": null, "a": "null"}, "l": [null, 1]})",
            R"({"o":{"b":null,"a":"null"},"l":[null,1]})" },
        NullCase { "EscapesKept", R"({"t": "a \"q\" , } ] \\", "u": "é"})", R"({"t":"a \"q\" , } ] \\","u":"é"})" },
        NullCase { "EscapedNullText", R"({"a": "nul\u006c", "b": 1, "c": "Null"})", R"({"b":1,"c":"Null"})" },
        NullCase { "Empty", "{}", "{}" }),
    [](const auto &info) { return std::string(info.param.name); });

class RemoveNullsRefuses : public ::testing::TestWithParam<QByteArray>
{
};

TEST_P(RemoveNullsRefuses, BodyThatIsNotAnObject)
{
    EXPECT_THROW(RemoveNullInterceptor::removeNulls(GetParam()), std::exception);
}

// Empty text, non-JSON, an array, a bare number and a truncated object must all throw.
INSTANTIATE_TEST_SUITE_P(Table, RemoveNullsRefuses, ::testing::Values("", "not json", "[1,2]", "12", "{\"a\":"));

TEST_F(ApiServerTest, RefusedBodyAnswers400AndSendsNothing)
{
    ApiCallOptions o;
    o.callName = "ApiPostPerson";
    o.callType = ApiCallType::POST;
    o.url = server.root() + "/api/person";
    o.bodyType = BodyType::JSON;
    o.body = "[1]";
    // The body is an array, so the interceptor refuses it before any request is made.
    const ApiCallResponse r = runSync(FFApiInterceptor::makeApiCall(o, { std::make_shared<RemoveNullInterceptor>() }));
    EXPECT_EQ(r.statusCode, 400);
    ASSERT_TRUE(r.jsonBody.has_value());
    // The refusal still carries a JSON body, an empty string value, alongside the error and with
    // no HTTP response object.
    EXPECT_EQ(r.jsonBody->toString(), QString());
    EXPECT_TRUE(r.error.has_value());
    EXPECT_FALSE(r.httpResponse);
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(ApiServerTest, EmptyChainIsAPlainCall)
{
    ApiCallOptions o;
    o.callName = "X";
    o.callType = ApiCallType::POST;
    o.url = server.root() + "/api/x";
    o.bodyType = BodyType::JSON;
    o.body = "{ \"a\": null }";
    const ApiCallResponse r = runSync(FFApiInterceptor::makeApiCall(o, {}));
    EXPECT_EQ(r.statusCode, 200);
    ASSERT_EQ(server.requests().size(), 1);
    // With no interceptor the null survives, and even the spacing of the body is unchanged.
    EXPECT_EQ(server.requests()[0].body, "{ \"a\": null }");
}

TEST(ApiCallOptionsValue, CloneIsEqualAndIndependent)
{
    ApiCallOptions o;
    o.headers = { { "a", 1 } };
    // clone copies deeply: changing the copy's header value leaves the original's value at 1.
    ApiCallOptions c = o.clone();
    EXPECT_EQ(c, o);
    c.headers[0].second = 2;
    EXPECT_EQ(o.headers[0].second.toInt(), 1);
    EXPECT_EQ(apiCallTypeText(ApiCallType::PATCH), "ApiCallType.PATCH");
    EXPECT_EQ(bodyTypeText(BodyType::X_WWW_FORM_URL_ENCODED), "BodyType.X_WWW_FORM_URL_ENCODED");
}
