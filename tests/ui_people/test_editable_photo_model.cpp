/*
 * Checks, without a page, how EditableStudentPhotoModel::readAnswer sorts the server's reply to a
 * photo upload for person 1234 into an Answer kind. Each AnswerCase gives a status code and an
 * optional JSON text. The test builds an ApiCallResponse from these, calls readAnswer and checks
 * the kind. It also checks that a person record comes back only for Kind::person and that it then
 * carries id 1234. The cases run from a full record through partial and malformed ones to other
 * ids, non-object bodies and failed requests.
 */
#include "ui/pages/people/editable_student_photo_model.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

// What the photo model makes of the server's answer to an upload, without a
// page: only this person's record is one to store.
namespace {
using Kind = EditableStudentPhotoModel::Answer::Kind;

// One reply to feed to readAnswer. The label names the generated test and is what PrintTo shows.
struct AnswerCase
{
    const char *label;
    // The Timeout case uses -1 with no body, and both it and 500 are expected as failed. A 200
    // with no body is notAPerson instead.
    int status;
    const char *body; // nullptr: no JSON body
    Kind kind;
};

// gtest uses this overload to print a parameter, so a failure names the case by its label instead
// of dumping the struct's bytes.
void PrintTo(const AnswerCase &c, std::ostream *os)
{
    *os << c.label;
}

// Every field the person's row is made of.
const char kWhole[] = R"({"personId": 1234, "firstName": "Ada", "lastName": "Lovelace", "personRoles": [14],
    "personStatus": 1, "genderId": 2, "photoConsent": true, "hasOutstandingPayment": false,
    "portraitImageUrl": "https://photos.example/1234.jpg"})";

class PhotoAnswer : public ::testing::TestWithParam<AnswerCase>
{
};
}

TEST_P(PhotoAnswer, OnlyThisPersonsRecordIsStored)
{
    const AnswerCase &c = GetParam();
    ApiCallResponse response;
    response.statusCode = c.status;
    if (c.body) {
        // QJsonDocument::fromJson only accepts an object or array at the top level, so the body is
        // wrapped in an array and element 0 is taken. That lets a bare string such as "stored"
        // reach readAnswer.
        const QJsonDocument doc = QJsonDocument::fromJson(QByteArray("[") + c.body + "]");
        ASSERT_TRUE(doc.isArray()) << c.body;
        response.jsonBody = doc.array().at(0);
    }
    const EditableStudentPhotoModel::Answer answer = EditableStudentPhotoModel::readAnswer(response, 1234);
    EXPECT_EQ(answer.kind, c.kind);
    // The person is filled exactly for Kind::person. Incomplete, withoutPhoto and every other kind
    // must carry none.
    EXPECT_EQ(answer.person.has_value(), c.kind == Kind::person);
    if (answer.person) {
        EXPECT_EQ(answer.person->personId(), 1234);
    }
}

// Labels become test names, so each must be unique and use letters and digits only. Note that
// "1234" given as text is otherPerson, not incomplete. An address without a scheme or host is
// withoutPhoto, while a numeric address is incomplete.
INSTANTIATE_TEST_SUITE_P(Cases, PhotoAnswer,
    ::testing::Values(AnswerCase { "ThisPerson", 200, kWhole, Kind::person },
        // This person's id with only some fields: those are stored, the others stay as they are.
        AnswerCase { "OnlyTheId", 200, R"({"personId": 1234, "portraitImageUrl": "https://p.example/1.jpg"})", Kind::person },
        AnswerCase { "NoNames", 200,
            R"({"personId": 1234, "personRoles": [14], "personStatus": 1, "genderId": 2, "photoConsent": true,
                "hasOutstandingPayment": false, "portraitImageUrl": "https://p.example/1.jpg"})",
            Kind::person },
        AnswerCase { "NoConsent", 200,
            R"({"personId": 1234, "firstName": "Ada", "lastName": "Lovelace", "personRoles": [14], "personStatus": 1,
                "genderId": 2, "hasOutstandingPayment": false, "portraitImageUrl": "https://p.example/1.jpg"})",
            Kind::person },
        // A field of the wrong type: no record of this person.
        AnswerCase { "StatusAsText", 200,
            R"({"personId": 1234, "firstName": "Ada", "lastName": "Lovelace", "personRoles": [14], "personStatus": "1",
                "genderId": 2, "photoConsent": true, "hasOutstandingPayment": false, "portraitImageUrl": "https://p.example/1.jpg"})",
            Kind::incomplete },
        // This person's record that says nothing of the photo: the upload counts as failed.
        AnswerCase { "OnlyTheIdWithoutAnAddress", 200, R"({"personId": 1234})", Kind::withoutPhoto },
        AnswerCase { "AddressNull", 200, R"({"personId": 1234, "portraitImageUrl": null})", Kind::withoutPhoto },
        AnswerCase { "AddressEmpty", 200, R"({"personId": 1234, "portraitImageUrl": ""})", Kind::withoutPhoto },
        AnswerCase { "AddressNoWebAddress", 200, R"({"personId": 1234, "portraitImageUrl": "u"})", Kind::withoutPhoto },
        AnswerCase { "AddressWithoutAHost", 200, R"({"personId": 1234, "portraitImageUrl": "https://"})",
            Kind::withoutPhoto },
        AnswerCase { "AddressNotText", 200, R"({"personId": 1234, "portraitImageUrl": 5})", Kind::incomplete },
        AnswerCase { "IdAsText", 200, R"({"personId": "1234", "firstName": "Ada"})", Kind::otherPerson },
        AnswerCase { "RefusedRequest", 500, R"({"personId": 1234})", Kind::failed },
        AnswerCase { "Timeout", -1, nullptr, Kind::failed }, AnswerCase { "NoBody", 200, nullptr, Kind::notAPerson },
        AnswerCase { "AText", 200, R"("stored")", Kind::notAPerson },
        AnswerCase { "EmptyObject", 200, "{}", Kind::otherPerson },
        AnswerCase { "PersonZero", 200, R"({"personId": 0})", Kind::otherPerson },
        AnswerCase { "AnotherPerson", 200, R"({"personId": 999, "firstName": "Grace"})", Kind::otherPerson }),
    [](const auto &info) { return std::string(info.param.label); });
