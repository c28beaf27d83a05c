/*
 * Tests JsonPath parsing and matching, and getJsonField built on it, against one fixed document.
 * JsonPath(...).read returns every match in order, compared here as JSON text. getJsonField folds
 * the matches into one value: undefined for none, the value itself for one and an array for
 * several. A path that does not parse makes the constructor throw std::invalid_argument.
 */
#include "core/json_map.h"
#include "core/json_path.h"
#include "core/utilities.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

namespace {

// Text that is not a JSON object yields its array, which is empty when the text is neither an
// object nor an array.
QJsonValue decode(const char *text)
{
    return QJsonDocument::fromJson(QByteArray(text)).isObject()
        ? QJsonValue(QJsonDocument::fromJson(QByteArray(text)).object())
        : QJsonValue(QJsonDocument::fromJson(QByteArray(text)).array());
}

// Holds a list whose last element lacks name, a nested tags list, an empty list and a null; the
// cases rely on each of these.
const char *kDoc = R"({
  "status": 200,
  "data": {"token": "abc", "expires": "2026-01-01", "user": {"name": "amy"}},
  "people": [{"id": 1, "name": "Ann"}, {"id": 2, "name": "Bo", "tags": ["x"]}, {"id": 3}],
  "empty": [],
  "nothing": null
})";

struct PathCase
{
    const char *name;
    const char *path;
    const char *matches; // the JSON array of every match, in order
};

class JsonPathMatches : public ::testing::TestWithParam<PathCase>
{
};

TEST_P(JsonPathMatches, InOrder)
{
    // Matches are gathered into an array and compared as JSON text, so both order and values must
    // agree.
    QJsonArray got;
    for (const QJsonValue &v : JsonPath(QString::fromLatin1(GetParam().path)).read(decode(kDoc)))
        got.append(v);
    EXPECT_EQ(QString::fromUtf8(jsonText(got)), QString::fromUtf8(jsonText(decode(GetParam().matches))))
        << GetParam().path;
}

// A negative index counts from the end. A missing member or out-of-range index matches nothing,
// and so does a name on a list or an index on an object, since neither maps over elements. [*]
// yields each element, skipping those without the next member.
INSTANTIATE_TEST_SUITE_P(Paths, JsonPathMatches,
    ::testing::Values(PathCase { "member", "$.status", "[200]" }, PathCase { "nested", "$.data.token", R"(["abc"])" },
        PathCase { "deep", "$.data.user.name", R"(["amy"])" },
        PathCase { "bracket_name", "$['data'][\"token\"]", R"(["abc"])" },
        PathCase { "index", "$.people[1].name", R"(["Bo"])" }, PathCase { "negative_index", "$.people[-1].id", "[3]" },
        PathCase { "index_out_of_range", "$.people[9]", "[]" }, PathCase { "missing_member", "$.data.nope", "[]" },
        PathCase { "member_of_list", "$.people.name", "[]" }, PathCase { "index_of_object", "$.data[0]", "[]" },
        PathCase { "wildcard_list", "$.people[*].id", "[1,2,3]" },
        PathCase { "wildcard_skips_missing", "$.people[*].name", R"(["Ann","Bo"])" },
        PathCase { "dot_wildcard", "$.data.user.*", R"(["amy"])" }, PathCase { "wildcard_empty", "$.empty[*]", "[]" },
        PathCase { "null_value", "$.nothing", "[null]" }, PathCase { "descend", "$..name", R"(["amy","Ann","Bo"])" },
        PathCase { "descend_index", "$..tags[0]", R"(["x"])" }),
    [](const auto &info) { return std::string(info.param.name); });

TEST(JsonPathRoot, DollarIsTheWholeValue)
{
    const QJsonValue doc = decode(kDoc);
    EXPECT_EQ(getJsonField(doc, QStringLiteral("$")), doc);
    const QJsonValue list = decode("[5, 6]");
    EXPECT_EQ(getJsonField(list, QStringLiteral("$")), list);
    EXPECT_EQ(getJsonField(list, QStringLiteral("$[0]")), QJsonValue(5));
    // Two matches, 5 and 6, fold back into an array equal to the list.
    EXPECT_EQ(getJsonField(list, QStringLiteral("$[*]")), list);
}

TEST(GetJsonField, NoneOneOrTheListOfMatches)
{
    const QJsonValue doc = decode(kDoc);
    EXPECT_TRUE(getJsonField(doc, QStringLiteral("$.data.nope")).isUndefined());
    EXPECT_EQ(getJsonField(doc, QStringLiteral("$.data.token")), QJsonValue(QStringLiteral("abc")));
    EXPECT_EQ(getJsonField(doc, QStringLiteral("$.people[*].id")), QJsonValue(QJsonArray { 1, 2, 3 }));
    // One match that is itself a list comes back as that list.
    EXPECT_EQ(getJsonField(doc, QStringLiteral("$.people[1].tags")), QJsonValue(QJsonArray { "x" }));
    // A null match comes back as null, which differs from the undefined given for no match.
    EXPECT_TRUE(getJsonField(doc, QStringLiteral("$.nothing")).isNull());
}

class InvalidPaths : public ::testing::TestWithParam<const char *>
{
};

TEST_P(InvalidPaths, Throw)
{
    EXPECT_THROW(JsonPath(QString::fromLatin1(GetParam())), std::invalid_argument);
}

// Rejected: empty text, no leading $, nothing after a dot or double dot, unclosed brackets or
// quotes, unquoted names in brackets, filters, slices and a space after $.
INSTANTIATE_TEST_SUITE_P(Paths, InvalidPaths,
    ::testing::Values("", "data.token", "$.", "$..", "$[", "$[abc]", "$['a'", "$[1", "$.a[?(@.x)]", "$ .a", "$[0:2]"));

} // namespace
