/*
 * Tests how API record structs read from and write to JSON. fromMap accepts only exact JSON types
 * and throws ApiRecordError otherwise, with two exceptions: a whole-valued double is taken as an
 * integer, and null counts as absent. A list field holding a non-list is treated as absent, while
 * bad list elements throw. Field accessors called with () return defaults when a value is absent,
 * and has() reports whether it was present. Further tests cover exact large ids, struct-order
 * output maps, equality after defaults and exact-name enum parsing.
 */
#include "api/records/api_person_status_enum.h"
#include "api/records/api_records.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

namespace {
// Invalid JSON or a non-object document gives an empty object here, because
// QJsonDocument::fromJson returns a null document on error.
QJsonObject obj(const char *json)
{
    return QJsonDocument::fromJson(json).object();
}
} // namespace

// fails true means fromMap must throw ApiRecordError; false means it must read without throwing.
struct ReadCase
{
    const char *name;
    const char *json;
    bool fails;
};

void PrintTo(const ReadCase &c, std::ostream *os)
{
    *os << c.name;
}

class PersonRead : public ::testing::TestWithParam<ReadCase>
{
};

TEST_P(PersonRead, WrongTypesFailOthersRead)
{
    if (GetParam().fails)
        EXPECT_THROW(ApiPersonStruct::fromMap(obj(GetParam().json)), ApiRecordError);
    else
        EXPECT_NO_THROW(ApiPersonStruct::fromMap(obj(GetParam().json)));
}

// 12.0 is accepted as the integer 12 but 12.5 throws. A non-list for personRoles is ignored, yet a
// null or text element inside the list throws.
INSTANTIATE_TEST_SUITE_P(Table, PersonRead,
    ::testing::Values(ReadCase { "WholeDouble", R"({"personId": 12.0})", false },
        ReadCase { "Fraction", R"({"personId": 12.5})", true },
        ReadCase { "DigitsText", R"({"personId": "12"})", true },
        ReadCase { "FlagForInt", R"({"personId": true})", true },
        ReadCase { "ObjectForText", R"({"firstName": {}})", true },
        ReadCase { "NumberForText", R"({"firstName": 5})", true },
        ReadCase { "NumberForFlag", R"({"photoConsent": 1})", true },
        ReadCase { "TextForFlag", R"({"photoConsent": "true"})", true },
        ReadCase { "NullsAreAbsent", R"({"personId": null, "firstName": null, "photoConsent": null})", false },
        ReadCase { "RolesNotAList", R"({"personRoles": "14"})", false },
        ReadCase { "RolesNullElement", R"({"personRoles": [14, null]})", true },
        ReadCase { "RolesTextElement", R"({"personRoles": ["14"]})", true },
        ReadCase { "BarcodeNumber", R"({"barcodes": ["A1", 5]})", true },
        ReadCase { "UnknownKeysIgnored", R"({"somethingElse": [1, {}]})", false }),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ApiRecords, ValuesAndDefaults)
{
    const ApiPersonStruct p = ApiPersonStruct::fromMap(
        obj(R"({"personId": 12.0, "personRoles": [14.0, 18], "barcodes": ["A1"], "firstName": "Amy"})"));
    EXPECT_EQ(p.personId(), 12);
    EXPECT_EQ(p.personRoles(), (QList<qint64> { 14, 18 }));
    EXPECT_EQ(p.barcodes(), QStringList { "A1" });
    EXPECT_EQ(p.firstName(), "Amy");
    // has() is false for an absent field, and calling the field then gives its default: empty
    // text, 0, or false.
    EXPECT_FALSE(p.lastName.has());
    EXPECT_EQ(p.lastName(), QString());
    EXPECT_EQ(p.genderId(), 0);
    EXPECT_FALSE(p.photoConsent());
    // A non-list personRoles leaves the field absent, so its accessor gives an empty list.
    const ApiPersonStruct notList = ApiPersonStruct::fromMap(obj(R"({"personRoles": "x"})"));
    EXPECT_FALSE(notList.personRoles.has());
    EXPECT_TRUE(notList.personRoles().isEmpty());
}

TEST(ApiRecords, LargeIdsStayExact)
{
    // 9007199254740993 is 2^53+1, which a double cannot hold and would round to ...992, so the
    // reader must keep the integer digits.
    const ApiPersonStruct p = ApiPersonStruct::fromMap(obj(R"({"personId": 9007199254740993})"));
    EXPECT_EQ(p.personId(), 9007199254740993LL);
}

TEST(ApiRecords, SessionInstanceFlags)
{
    EXPECT_THROW(ApiSessionInstanceStruct::fromMap(obj(R"({"isOpen": 1})")), ApiRecordError);
    EXPECT_FALSE(ApiSessionInstanceStruct::fromMap(obj("{}")).isOpen());
}

TEST(ApiRecords, AttendeesSkipNonObjectsAndFailOnBadOnes)
{
    // The element 5 is skipped because it is not an object, leaving one attendee. An object
    // attendee with a text personId throws, and an object instead of a list leaves the field
    // absent.
    const auto a = ApiAppointmentStruct::fromMap(obj(R"({"attendees": [5, {"personId": 3, "status": 13}]})"));
    ASSERT_EQ(a.attendees().size(), 1);
    EXPECT_EQ(a.attendees()[0].personId(), 3);
    EXPECT_EQ(a.attendees()[0].status(), 13);
    EXPECT_THROW(ApiAppointmentStruct::fromMap(obj(R"({"attendees": [{"personId": "3"}]})")), ApiRecordError);
    EXPECT_FALSE(ApiAppointmentStruct::fromMap(obj(R"({"attendees": {}})")).attendees.has());
}

TEST(ApiRecords, AppointmentIdIsLowerCaseD)
{
    // The key is matched case-sensitively, so "appointmentID" does not fill appointmentId, which
    // stays absent with the default 0.
    const auto a = ApiAppointmentStruct::fromMap(obj(R"({"appointmentID": 4})"));
    EXPECT_FALSE(a.appointmentId.has());
    EXPECT_EQ(a.appointmentId(), 0);
}

class MaybeFromMap : public ::testing::TestWithParam<QJsonValue>
{
};

TEST_P(MaybeFromMap, NonObjectsGiveNoRecord)
{
    EXPECT_FALSE(ApiClientStruct::maybeFromMap(GetParam()).has_value());
}

// An array, text, null, a number and a flag all give nullopt rather than throwing.
INSTANTIATE_TEST_SUITE_P(Table, MaybeFromMap,
    ::testing::Values(QJsonValue(QJsonArray { 1 }), QJsonValue("text"), QJsonValue(QJsonValue::Null), QJsonValue(3),
        QJsonValue(true)));

TEST(ApiRecords, MaybeFromMapPassesFailuresOn)
{
    EXPECT_TRUE(ApiClientStruct::maybeFromMap(QJsonValue(QJsonObject {})).has_value());
    // For an object, field errors still throw instead of becoming nullopt.
    EXPECT_THROW(ApiClientStruct::maybeFromMap(QJsonValue(QJsonObject { { "clientId", "x" } })), ApiRecordError);
}

TEST(ApiRecords, MapsKeepFieldOrderAndLeaveAbsentOut)
{
    const auto c = ApiClientStruct::fromMap(obj(R"({"clientName": "Dojo", "allowOvertraining": true, "clientId": 7})"));
    // Output keys follow the struct's field order rather than the input order, and absent fields
    // are left out.
    EXPECT_EQ(c.toMap().keys(), (QList<QString> { "clientId", "clientName", "allowOvertraining" }));
    EXPECT_EQ(c.toMap().toJson(), R"({"clientId":7,"clientName":"Dojo","allowOvertraining":true})");
    const auto empty = ApiClientStruct::fromMap(QJsonObject {});
    EXPECT_TRUE(empty.toMap().isEmpty());
    EXPECT_EQ(empty.toString(), "ApiClientStruct({})");
    EXPECT_EQ(c.toSerializableMap().keys(), (QList<QString> { "clientId", "clientName", "allowOvertraining" }));
    // The serializable map holds clientId 7 as the text "7".
    EXPECT_EQ(c.toSerializableMap().value("clientId").toString(), "7");
}

TEST(ApiRecords, EqualityAppliesDefaults)
{
    const auto a = ApiClientStruct::fromMap(obj(R"({"clientId": 1})"));
    const auto b = ApiClientStruct::fromMap(obj(R"({"clientId": 1, "clientName": ""})"));
    // Equality applies defaults first, so an absent clientName equals "", and the hashes agree.
    EXPECT_TRUE(a == b);
    EXPECT_EQ(qHash(a), qHash(b));
    const auto p1 = ApiPersonStruct::fromMap(obj(R"({"personRoles": [1, 2]})"));
    const auto p2 = ApiPersonStruct::fromMap(obj(R"({"personRoles": [1, 2]})"));
    const auto p3 = ApiPersonStruct::fromMap(obj(R"({"personRoles": [2, 1]})"));
    EXPECT_TRUE(p1 == p2);
    EXPECT_EQ(qHash(p1), qHash(p2));
    // List order counts: [1, 2] differs from [2, 1].
    EXPECT_FALSE(p1 == p3);
}

struct EnumCase
{
    std::optional<QString> text;
    std::optional<ApiPersonStatusEnum> value;
};

class PersonStatusEnum : public ::testing::TestWithParam<EnumCase>
{
};

TEST_P(PersonStatusEnum, ExactNamesOnly)
{
    // Names must match exactly and are case-sensitive; "archived", empty text and nullopt all give
    // nullopt.
    EXPECT_EQ(deserializeEnum<ApiPersonStatusEnum>(GetParam().text), GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(Table, PersonStatusEnum,
    ::testing::Values(EnumCase { "Archived", ApiPersonStatusEnum::Archived },
        EnumCase { "PendingDDSignup", ApiPersonStatusEnum::PendingDDSignup }, EnumCase { "archived", std::nullopt },
        EnumCase { "", std::nullopt }, EnumCase { std::nullopt, std::nullopt }));

TEST(PersonStatusEnumText, Forms)
{
    // Enum text has the form "TypeName.Value". deserializeEnum of a non-enum type such as int
    // gives nullopt even for a valid name.
    EXPECT_EQ(enumText(ApiPersonStatusEnum::Active), "ApiPersonStatusEnum.Active");
    EXPECT_FALSE(deserializeEnum<int>(QString("Active")).has_value());
}
