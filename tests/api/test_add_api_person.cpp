/*
 * Checks how addApiPerson stores a decoded person in the Person and Barcode tables, reading the
 * results back through a second connection to the fixture's database file. The tests cover how
 * answer fields map to columns, the role rule, defaults for missing fields, replacing an existing
 * row, and rolling back when a barcode insert fails. The parameterized cases then take each
 * carried field in turn and check that an answer writes a column only when it carries that field.
 */
#include "api/add_api_person.h"
#include "api_db_fixture.h"
#include "support/qt_printers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <ostream>
#include <string>
#include <vector>

namespace {
// If the JSON does not parse, the object is empty and fromMap gets no fields at all.
ApiPersonStruct person(const char *json)
{
    return ApiPersonStruct::fromMap(QJsonDocument::fromJson(json).object());
}
} // namespace

class AddApiPerson : public ApiDbTest
{
protected:
    // Returns an empty row when no person has this id, so the expectations that follow fail on
    // missing values instead of crashing.
    SqliteRow personRow(qint64 id)
    {
        const QString sql = QStringLiteral("SELECT * FROM Person WHERE PersonId = %1").arg(id);
        const auto r = rows(sql.toUtf8().constData());
        return r.isEmpty() ? SqliteRow() : r.first();
    }
    QStringList barcodes(qint64 id)
    {
        QStringList out;
        // Sorted so that comparisons do not depend on the order of insertion; each Barcode is
        // taken to be non-null.
        const QString sql = QStringLiteral("SELECT Barcode FROM Barcode WHERE PersonId = %1 ORDER BY Barcode").arg(id);
        for (const SqliteRow &r : rows(sql.toUtf8().constData()))
            out << *r.textValue("Barcode");
        return out;
    }
};

// Roles [2, 18] are stored as RoleId 16, dates in slash form are stored with dashes, the duplicate
// "B1" is stored once, and a missing dateLeft is stored as empty text. EmailOptIn and PhoneOptIn
// are expected to be 1 even though the answer has no field for either.
TEST_F(AddApiPerson, StoresEveryColumn)
{
    runSync(addApiPerson(person(R"({"personId": 5, "firstName": "Amy", "lastName": "Lee", "personRoles": [2, 18],
        "personStatus": 3, "startDate": "2020/01/02", "dateOfBirth": "2010/03/04", "portraitImageUrl": "https://x/p.jpg",
        "emailAddress": "a@b.co", "phoneNumber": "0700", "agreementRef": "AG1", "genderId": 2, "photoConsent": true,
        "hasOutstandingPayment": true, "source": "Web", "barcodes": ["B1", "B2", "B1"]})")));
    const SqliteRow r = personRow(5);
    EXPECT_EQ(r.intValue("RoleId"), 16);
    EXPECT_EQ(r.textValue("FirstName"), "Amy");
    EXPECT_EQ(r.textValue("Surname"), "Lee");
    EXPECT_EQ(r.textValue("DateOfBirth"), "2010-03-04");
    EXPECT_EQ(r.textValue("DateAdded"), "2020-01-02");
    EXPECT_EQ(r.textValue("DateLeft"), "");
    EXPECT_EQ(r.intValue("GenderId"), 2);
    EXPECT_EQ(r.textValue("Email"), "a@b.co");
    EXPECT_EQ(r.intValue("EmailOptIn"), 1);
    EXPECT_EQ(r.intValue("PhoneOptIn"), 1);
    EXPECT_EQ(r.textValue("Source"), "Web");
    EXPECT_EQ(r.intValue("Status"), 3);
    EXPECT_EQ(r.textValue("ImageUrl"), "https://x/p.jpg");
    EXPECT_EQ(r.intValue("PhotoConsent"), 1);
    EXPECT_EQ(r.intValue("MissedPayment"), 1);
    EXPECT_EQ(r.intValue("SyncComplete"), 1);
    EXPECT_EQ(barcodes(5), (QStringList { "B1", "B2" }));
}

struct RoleCase
{
    const char *json;
    qint64 role;
};

class AddApiPersonRole : public AddApiPerson, public ::testing::WithParamInterface<RoleCase>
{
};

// RoleId is 16 when personRoles holds 16 or 18, and 14 otherwise, including when the list is
// missing or empty.
TEST_P(AddApiPersonRole, ProspectWhenRolesHold16Or18)
{
    runSync(addApiPerson(person(GetParam().json)));
    EXPECT_EQ(personRow(1).intValue("RoleId"), GetParam().role);
}

// For example, [2, 18] holds 18 and gives 16, while [14] holds neither and gives 14.
INSTANTIATE_TEST_SUITE_P(Table, AddApiPersonRole,
    ::testing::Values(RoleCase { R"({"personId": 1})", 14 }, RoleCase { R"({"personId": 1, "personRoles": []})", 14 },
        RoleCase { R"({"personId": 1, "personRoles": [14]})", 14 },
        RoleCase { R"({"personId": 1, "personRoles": [2, 18]})", 16 },
        RoleCase { R"({"personId": 1, "personRoles": [16]})", 16 }));

TEST_F(AddApiPerson, DefaultsForAbsentFields)
{
    // An empty portraitImageUrl is stored as NULL, not as empty text, while missing dates are
    // stored as empty text and missing flags as 0.
    runSync(addApiPerson(person(R"({"personId": 2, "portraitImageUrl": ""})")));
    const SqliteRow r = personRow(2);
    EXPECT_TRUE(r.isNull("ImageUrl"));
    EXPECT_EQ(r.textValue("DateLeft"), "");
    EXPECT_EQ(r.textValue("DateOfBirth"), "");
    EXPECT_EQ(r.intValue("PhotoConsent"), 0);
    EXPECT_EQ(r.intValue("MissedPayment"), 0);
    EXPECT_TRUE(barcodes(2).isEmpty());
}

TEST_F(AddApiPerson, AbsentIdIsStoredAsZero)
{
    // With no personId the person and its barcode are both stored under id 0.
    runSync(addApiPerson(person(R"({"firstName": "NoId", "barcodes": ["Z"]})")));
    EXPECT_EQ(personRow(0).textValue("FirstName"), "NoId");
    EXPECT_EQ(barcodes(0), QStringList { "Z" });
}

TEST_F(AddApiPerson, SecondStoreReplacesTheRowAndAddsBarcodes)
{
    // The second answer has no barcode "B1", yet B1 is kept: barcodes are added, not replaced,
    // while the Person row is overwritten in place.
    runSync(addApiPerson(person(R"({"personId": 3, "firstName": "A", "agreementRef": "X", "barcodes": ["B1"]})")));
    runSync(addApiPerson(person(R"({"personId": 3, "firstName": "B", "barcodes": ["B2"]})")));
    EXPECT_EQ(rows("SELECT * FROM Person").size(), 1);
    EXPECT_EQ(personRow(3).textValue("FirstName"), "B");
    EXPECT_EQ(barcodes(3), (QStringList { "B1", "B2" }));
}

TEST_F(AddApiPerson, FailedCommitLeavesTheEarlierRowsAlone)
{
    // The trigger is created only after this first store, so "OLD" goes in normally.
    runSync(addApiPerson(person(R"({"personId": 4, "firstName": "Before", "barcodes": ["OLD"]})")));
    // A trigger refuses one barcode, so the whole batch must roll back.
    SqliteDatabase::open(m_path)->execute("CREATE TRIGGER refuse BEFORE INSERT ON Barcode WHEN NEW.Barcode = 'BAD' "
                                          "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    // "NEW" comes before "BAD", so expecting only "OLD" afterwards shows that the Person update
    // and all the barcode inserts are committed together or not at all.
    EXPECT_ANY_THROW(
        runSync(addApiPerson(person(R"({"personId": 4, "firstName": "After", "barcodes": ["NEW", "BAD"]})"))));
    EXPECT_EQ(personRow(4).textValue("FirstName"), "Before");
    EXPECT_EQ(barcodes(4), QStringList { "OLD" });
}

namespace {
// Each field the answer may carry, with its column, the value first stored,
// another value an answer brings and how that one is stored.
struct CarriedField
{
    const char *key;
    const char *column;
    // The value storeWholePerson writes first.
    QJsonValue stored;
    QJsonValue answered;
    // What the column must hold after an answer carries `answered`: integers as qint64, flags as 0
    // or 1, dates with dashes.
    QVariant written;
};

// Lets gtest print a case by its key.
void PrintTo(const CarriedField &f, std::ostream *os)
{
    *os << f.key;
}

std::vector<CarriedField> carriedFields()
{
    // Each key appears once, so one parameter stands for exactly one column.
    return {
        { "personRoles", "RoleId", QJsonArray { 14 }, QJsonArray { 2, 18 }, qint64(16) },
        { "firstName", "FirstName", "Ada", "Bea", "Bea" },
        { "lastName", "Surname", "Lovelace", "Byron", "Byron" },
        { "dateOfBirth", "DateOfBirth", "2010/05/12", "2011/06/13", "2011-06-13" },
        { "genderId", "GenderId", 2, 1, qint64(1) },
        { "emailAddress", "Email", "ada@example.org", "bea@example.org", "bea@example.org" },
        { "phoneNumber", "Phone", "07123456789", "07999000111", "07999000111" },
        { "agreementRef", "AgreementNo", "AG-7", "AG-8", "AG-8" },
        { "startDate", "DateAdded", "2021/09/01", "2022/10/02", "2022-10-02" },
        { "dateLeft", "DateLeft", "2030/01/01", "2031/02/02", "2031-02-02" },
        { "source", "Source", "Web", "Phone", "Phone" },
        { "personStatus", "Status", 1, 2, qint64(2) },
        { "portraitImageUrl", "ImageUrl", "https://photos.example/old.jpg", "https://photos.example/new.jpg",
            "https://photos.example/new.jpg" },
        { "photoConsent", "PhotoConsent", true, false, qint64(0) },
        { "hasOutstandingPayment", "MissedPayment", true, false, qint64(0) },
    };
}
} // namespace

class AddApiPersonCarried : public AddApiPerson, public ::testing::WithParamInterface<CarriedField>
{
protected:
    // The same id is used for both rounds of a case, so each round rewrites the same row.
    static constexpr qint64 kId = 7;

    // A stored person with every field filled; its row.
    SqliteRow storeWholePerson()
    {
        QJsonObject whole { { "personId", kId } };
        for (const CarriedField &f : carriedFields())
            whole.insert(f.key, f.stored);
        runSync(addApiPerson(ApiPersonStruct::fromMap(whole)));
        return personRow(kId);
    }
    // The answer with this field alone, or with every field but this one.
    static QJsonObject answer(const char *key, bool alone)
    {
        QJsonObject json { { "personId", kId } };
        for (const CarriedField &f : carriedFields())
            if ((qstrcmp(f.key, key) == 0) == alone)
                json.insert(f.key, f.answered);
        return json;
    }
};

// An answer that carries the field writes it; one that carries every other
// field keeps it as stored.
TEST_P(AddApiPersonCarried, WrittenOnlyWhenCarried)
{
    for (const bool alone : { true, false }) {
        SCOPED_TRACE(alone ? "the answer carries it alone" : "the answer carries all but it");
        // Storing every field again resets the row, so the second round starts from the stored
        // values and not from the first round's answer.
        const SqliteRow before = storeWholePerson();
        runSync(addApiPerson(ApiPersonStruct::fromMap(answer(GetParam().key, alone))));
        const SqliteRow after = personRow(kId);
        for (const CarriedField &f : carriedFields()) {
            // The same test as in answer(), so it marks exactly the fields that the answer
            // carried.
            const bool answered = (qstrcmp(f.key, GetParam().key) == 0) == alone;
            // A field missing from the answer must keep its earlier value, not fall back to the
            // defaults a new row gets.
            EXPECT_EQ(after.value(f.column), answered ? f.written : before.value(f.column)) << f.column;
        }
    }
}

// Test names come from the keys, which are letters only as gtest names require.
INSTANTIATE_TEST_SUITE_P(EveryField, AddApiPersonCarried, ::testing::ValuesIn(carriedFields()),
    [](const auto &info) { return std::string(info.param.key); });
