/*
 * Checks that every call carrying credentials takes a redirect as its final answer. The fixture
 * adds a second listener on another port, and the redirect's location points there. kCalls is
 * crossed with five redirect statuses to give the parameterized cases. Each case asserts that the
 * status comes back as a failure, that exactly one request reached the scripted server and carried
 * the secret, and that the other listener saw nothing. A last test shows that a redirect back to
 * the same server is not followed either.
 */
#include "api/endpoints/import_calls.h"
#include "api/endpoints/multipart_calls.h"
#include "api/endpoints/sign_in_calls.h"
#include "api/endpoints/upload_calls.h"
#include "api_test_fixture.h"
#include "core/param_forms.h"
#include "support/run_sync.h"

#include <functional>

namespace {

// One call that carries credentials: a token, or the user name and password.
struct CredentialCall
{
    const char *name;
    QByteArray method;
    const char *path;
    // A factory rather than a started call, so each parameterized run builds and runs a call of
    // its own.
    std::function<QCoro::Task<ApiCallResponse>()> call;
    QByteArray secret; // what must not reach another host
};

// Indexed by the first element of RedirectCase. The secret travels in the body for the sign-in and
// in the Authorization header for the token calls, which is why the test accepts either place.
const CredentialCall kCalls[] = {
    { "SignIn", "POST", "/api/security", [] { return ApiSecurityCall::call("frontdesk", "pa55word"); },
        "pa55word" },
    { "Download", "GET", "/api/client", [] { return ApiGetClientsCall::call("tok-123"); }, "tok-123" },
    { "Upload", "POST", "/api/medicalcondition", [] { return ApiPostMedicalConditionCall::call(8, 5, "tok-123"); },
        "tok-123" },
    { "Photo", "PUT", "/api/person/11/photo",
        [] {
            FFUploadedFile photo;
            photo.name = "face.png";
            photo.bytes = QByteArray("PNG");
            // The multipart PUT is included so that a file upload carrying the token is held to
            // the same rule as the plain calls.
            return ApiPhotoCall::call(7, photo, 11, "tok-123");
        },
        "tok-123" },
};

using RedirectCase = std::tuple<int, int>; // call, status

class ApiRedirect : public ApiServerTest, public ::testing::WithParamInterface<RedirectCase>
{
protected:
    void SetUp() override
    {
        ApiServerTest::SetUp();
        // The listener must be up before root() can give the location that the redirect points to;
        // an ASSERT here stops the test rather than letting it run against nothing.
        ASSERT_TRUE(elsewhere.listen());
        elsewhere.setCheckAuth(false);
    }

    StandInServer elsewhere; // another origin: another port
};

} // namespace

// Credentials stay with the server they were meant for: an answer that points
// elsewhere is the answer, and nothing is sent there.
TEST_P(ApiRedirect, IsTheAnswerAndNothingGoesElsewhere)
{
    const CredentialCall &c = kCalls[std::get<0>(GetParam())];
    const int status = std::get<1>(GetParam());
    // Only this method and path answer with the redirect, so any follow-up request would show up
    // in the request counts or on elsewhere.
    server.script(c.method, c.path, ScriptedReply::redirect(status, elsewhere.root() + "/catch"));

    const ApiCallResponse r = runSync(c.call());

    EXPECT_EQ(r.statusCode, status);
    EXPECT_FALSE(r.succeeded());
    // Counting this path and then all requests separates two failures: a retried call, and a
    // redirect followed to another path on the same server.
    EXPECT_EQ(server.requestsTo(c.method, c.path).size(), 1);
    ASSERT_EQ(server.requests().size(), 1) << "not followed to the same server either";
    // Without this check, a case that never sent its secret would pass trivially, because
    // elsewhere staying empty would prove nothing.
    EXPECT_TRUE(server.requests().constFirst().body.contains(c.secret) || server.requests().constFirst()
                    .header("Authorization")
                    .contains(c.secret))
        << "the case sends what it should keep";
    EXPECT_TRUE(elsewhere.requests().isEmpty());
}

// Four calls times five statuses gives 20 cases, named like "Upload_307".
INSTANTIATE_TEST_SUITE_P(Table, ApiRedirect,
    ::testing::Combine(::testing::Range(0, int(std::size(kCalls))), ::testing::Values(301, 302, 303, 307, 308)),
    [](const ::testing::TestParamInfo<RedirectCase> &info) {
        return std::string(kCalls[std::get<0>(info.param)].name) + "_" + std::to_string(std::get<1>(info.param));
    });

TEST_F(ApiServerTest, RedirectToTheSameServerIsNotFollowedEither)
{
    // The location stays on the same origin, so refusing to follow it cannot be explained by a
    // host check alone.
    server.script("GET", "/api/client", ScriptedReply::redirect(302, server.root() + "/api/other"));
    const ApiCallResponse r = runSync(ApiGetClientsCall::call("tok-123"));
    EXPECT_EQ(r.statusCode, 302);
    // The location is handed back to the caller unchanged in the response headers, looked up by
    // its lower-case name.
    EXPECT_EQ(r.headers.value("location"), server.root() + "/api/other");
    EXPECT_TRUE(server.requestsTo("GET", "/api/other").isEmpty());
}
