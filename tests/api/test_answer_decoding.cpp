/*
 * Checks ApiCallResponse::decodeBody against a reference rule, byTheRule, over a table of content
 * types and bodies. Each body is read both whole and in array parts. JsonArrayParts is also tested
 * directly on generated arrays, including whether it keeps elements in order and stops where it is
 * told. Finally, answers served by the scripted server go through ApiManager::makeApiCall to show
 * that large and non-JSON bodies decode the same way there.
 */
#include "api/api_call_response.h"
#include "api/api_manager.h"
#include "api/json_array_parts.h"
#include "api_test_fixture.h"
#include "support/run_sync.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>

namespace {

// The rule every answer is read by: the text by its charset (Latin-1
// without one), wrapped in an array so that a bare value decodes too, and
// exactly one value inside it.
std::optional<QJsonValue> byTheRule(const QByteArray &contentType, const QByteArray &bytes)
{
    // Looks for the parameter name without regard to case; its value is kept as written, and if
    // there are several, the last one wins.
    QByteArray charset;
    for (const QByteArray &part : contentType.split(';'))
        if (part.trimmed().toLower().startsWith("charset="))
            charset = part.trimmed().mid(8);
    // Only a bare application/json type without a charset means UTF-8; any other type without one
    // stays Latin-1.
    if (charset.isEmpty() && contentType.split(';').first().trimmed() == "application/json")
        charset = "utf-8";
    QString text = QString::fromLatin1(bytes);
    if (!charset.isEmpty()) {
        QStringDecoder decoder(charset.constData(), QStringConverter::Flag::Stateless);
        text = decoder.decode(bytes);
        // Bytes that are not valid in the charset give no value at all, rather than text with
        // replacement characters.
        if (decoder.hasError())
            return std::nullopt;
    }
    if (text.trimmed().isEmpty())
        return std::nullopt;
    QJsonParseError error;
    // Wrapping the text lets a bare value parse and counts top-level values: "12345" becomes
    // [12345], a single element, while "[1],[2]" becomes [[1],[2]], two elements, and "1 2"
    // becomes "[1 2]", which is a parse error.
    const QJsonDocument doc = QJsonDocument::fromJson("[" + text.toUtf8() + "]", &error);
    if (error.error != QJsonParseError::NoError || doc.array().size() != 1)
        return std::nullopt;
    return doc.array().at(0);
}

struct AnswerCase
{
    const char *name;
    QByteArray contentType;
    QByteArray body;
};

void PrintTo(const AnswerCase &c, std::ostream *os)
{
    *os << c.name;
}

// A 200 answer with the case's bytes; expected results come from byTheRule, never from the table
// itself.
HttpResponse answer(const AnswerCase &c)
{
    HttpResponse r;
    r.statusCode = 200;
    r.contentType = c.contentType;
    r.bodyBytes = c.body;
    return r;
}

const QByteArray kJson = "application/json";

// These bodies cover the charset, the top-level shape, syntax errors, numbers, escapes, nesting
// depth and content types other than JSON.
const AnswerCase kAnswers[] = {
    { "Array", kJson, "[1,2,{\"a\":[3,\"x,]\"]}]" },
    { "Object", kJson, "{\"a\":1}" },
    { "EmptyArray", kJson, "[ ]" },
    { "SpaceAround", kJson, " \r\n\t[1] \n" },
    { "ByteOrderMark", kJson, "\xEF\xBB\xBF[1]" },
    { "ByteOrderMarkBeforeANumber", kJson, "\xEF\xBB\xBF" "7" },
    { "BareNumber", kJson, "12345" },
    { "BareText", kJson, "\"caf\xC3\xA9\"" },
    { "BareNull", kJson, "null" },
    { "Empty", kJson, "" },
    { "OnlySpace", kJson, "  \n" },
    { "TwoValues", kJson, "1 2" },
    { "TwoArrays", kJson, "[1],[2]" },
    { "GarbageAfter", kJson, "[1] x" },
    { "NulAfter", kJson, QByteArray("[1]\0", 4) },
    { "NotUtf8InAString", kJson, "[\"\xff\xfe\"]" },
    { "NotUtf8Bare", kJson, "\"\xff\xfe\"" },
    { "Surrogate", kJson, "[\"\xED\xA0\x80\"]" },
    { "Overlong", kJson, "[\"\xC0\x80\"]" },
    { "TrailingComma", kJson, "[1,]" },
    { "EmptyElement", kJson, "[1,,2]" },
    { "CutShort", kJson, "[1,{\"a\":" },
    { "WrongBracket", kJson, "[{]}" },
    { "UnclosedString", kJson, "[\"a]" },
    { "EscapedQuote", kJson, "[\"a\\\",b\",\"\\\\\"]" },
    { "Nested", kJson, "[{\"a\":{\"b\":[1,{\"c\":null}],\"d\":true}},[],{}]" },
    { "Numbers", kJson, "[0,-0,1.5e-3,-12.25,2E+10,7e0]" },
    { "Escapes", kJson, "[\"\\/\\b\\f\\n\\r\\t\\u00e9\\uD83D\\uDE00\"]" },
    { "UnknownEscape", kJson, "[\"\\q\"]" },
    { "TabInAString", kJson, "[\"a\tb\"]" },
    { "FourByteCharacter", kJson, "[\"\xF0\x9F\x98\x80\"]" },
    { "LeadingZero", kJson, "[01]" },
    { "LoneMinus", kJson, "[-]" },
    { "DotWithoutDigits", kJson, "[1.]" },
    { "DotFirst", kJson, "[.5,-.5]" },
    { "TooLarge", kJson, "[1e999]" },
    { "TooSmall", kJson, "[1e-999]" },
    { "LongInteger", kJson, "[123456789012345678901234567890]" },
    { "ExponentWithoutDigits", kJson, "[1e]" },
    { "PlusSign", kJson, "[+1]" },
    { "CutLiteral", kJson, "[tru]" },
    { "CapitalLiteral", kJson, "[True]" },
    { "ShortUnicodeEscape", kJson, "[\"\\u12\"]" },
    { "KeyWithoutColon", kJson, "[{\"a\" 1}]" },
    { "NumberAsKey", kJson, "[{1:2}]" },
    { "TrailingCommaInAnObject", kJson, "[{\"a\":1,}]" },
    { "MissingComma", kJson, "[1 2]" },
    { "MissingCommaInAnObject", kJson, "[{\"a\":1 \"b\":2}]" },
    { "ColonInAnArray", kJson, "[1:2]" },
    { "CutInAString", kJson, "[\"a\\" },
    { "CutUtf8", kJson, "[\"\xC3\"]" },
    { "AboveUnicode", kJson, "[\"\xF4\x90\x80\x80\"]" },
    { "DeepButNotTooDeep", kJson, QByteArray(200, '[') + QByteArray(200, ']') },
    { "TooDeep", kJson, QByteArray(3000, '[') + QByteArray(3000, ']') },
    { "Html", "text/html", "<html></html>" },
    { "Latin1WithoutCharset", "text/plain", "[\"caf\xe9\"]" },
    { "Latin1Charset", "application/json; charset=iso-8859-1", "[\"caf\xe9\"]" },
    { "Utf8CharsetNamed", "text/plain; charset=UTF-8", "[\"caf\xC3\xA9\"]" },
};

class AnswerDecoding : public ::testing::TestWithParam<AnswerCase>
{
};

TEST_P(AnswerDecoding, WholeAnswerReadsAsTheWrappedText)
{
    // Without a form, decodeBody never splits the array and must agree with the rule even when the
    // rule gives no value.
    const ApiCallResponse::DecodedBody body = ApiCallResponse::decodeBody(answer(GetParam()));
    EXPECT_FALSE(body.array);
    EXPECT_EQ(body.json, byTheRule(GetParam().contentType, GetParam().body));
}

TEST_P(AnswerDecoding, AnswerInPartsHoldsTheSameElements)
{
    const std::optional<QJsonValue> whole = byTheRule(GetParam().contentType, GetParam().body);
    const ApiCallResponse::DecodedBody body = ApiCallResponse::decodeBody(answer(GetParam()), AnswerForm::arrayInParts);
    // Only a UTF-8 array is split; in every other case the answer is read whole.
    if (!body.array) {
        // Not an array in UTF-8: read whole, as without parts.
        EXPECT_EQ(body.json, whole);
        return;
    }
    EXPECT_FALSE(body.json);
    ASSERT_TRUE(whole && whole->isArray());
    // part(0, size) asks for every element, so it must equal the whole array.
    EXPECT_EQ(body.array->part(0, body.array->size()), whole->toArray());
}

INSTANTIATE_TEST_SUITE_P(Table, AnswerDecoding, ::testing::ValuesIn(kAnswers),
    [](const auto &info) { return std::string(info.param.name); });

TEST(AnswerDecodingText, BodyTextIsDecodedByItsCharset)
{
    HttpResponse r;
    r.contentType = "text/plain";
    // Without a charset, text/plain is read as Latin-1, just as byTheRule reads it.
    r.bodyBytes = "caf\xe9";
    EXPECT_EQ(r.body(), QString::fromUtf8("café"));
    r.contentType = kJson;
    r.bodyBytes = "\"\xff\"";
    EXPECT_EQ(r.body(), QString()) << "bytes not valid in the charset read as no text";
}

// Elements whose text holds every mark the split must step over.
QJsonArray awkwardElements(int n)
{
    QJsonArray out;
    for (int i = 0; i < n; ++i) {
        // Five shapes in turn: objects and arrays with brackets, commas, quotes and backslashes
        // inside strings, non-ASCII text, true or null, and numbers.
        switch (i % 5) {
        case 0: out.append(QJsonObject { { "id", i }, { "text", QStringLiteral("a,b]c}\"d\\") } }); break;
        case 1: out.append(QJsonArray { i, QJsonArray { "[", "]" }, QJsonObject { { "{", "}" } } }); break;
        case 2: out.append(QStringLiteral("é, \u2603 [%1]").arg(i)); break;
        // Index 3 is odd and gives null; index 8 is even and gives true.
        case 3: out.append(i % 2 == 0 ? QJsonValue(true) : QJsonValue()); break;
        default: out.append(i * 1.5); break;
        }
    }
    return out;
}

struct PartsCase
{
    int elements;
    QJsonDocument::JsonFormat format;
};

class ArrayParts : public ::testing::TestWithParam<PartsCase>
{
};

TEST_P(ArrayParts, EveryElementOnceInOrder)
{
    const QJsonArray all = awkwardElements(GetParam().elements);
    // Parses the arrays' own serialization, compact or indented, so the split must also step over
    // whitespace.
    const std::optional<JsonArrayParts> parts = JsonArrayParts::read(QJsonDocument(all).toJson(GetParam().format));
    ASSERT_TRUE(parts);
    ASSERT_EQ(parts->size(), all.size());
    QJsonArray seen;
    parts->forEach([&](qsizetype i, const QJsonValue &v) {
        EXPECT_EQ(i, seen.size());
        seen.append(v);
    });
    EXPECT_EQ(seen, all);
    // Only for arrays of more than three elements, so cases 0 and 1 skip it. part(1, 2) takes two
    // elements starting at index 1.
    if (all.size() > 3) {
        EXPECT_EQ(parts->part(1, 2), (QJsonArray { all.at(1), all.at(2) }));
        EXPECT_EQ(parts->at(all.size() - 1), all.last());
    }
}

TEST_P(ArrayParts, ARangeStopsWhereItIsTold)
{
    const QJsonArray all = awkwardElements(GetParam().elements);
    const std::optional<JsonArrayParts> parts = JsonArrayParts::read(QJsonDocument(all).toJson(GetParam().format));
    ASSERT_TRUE(parts);
    const qsizetype from = all.size() / 3, stopAt = all.size() * 2 / 3;
    qsizetype calls = 0;
    // The callback returning false at stopAt ends the walk, and forEach returns the index it
    // stopped at. With 0 elements, from and stopAt are both 0, so the expected end and call count
    // are 0.
    const qsizetype end = parts->forEach(from, all.size(), [&](qsizetype i, const QJsonValue &v) {
        if (i == stopAt)
            return false;
        EXPECT_EQ(v, all.at(i));
        ++calls;
        return true;
    });
    EXPECT_EQ(end, stopAt < all.size() ? stopAt : all.size());
    EXPECT_EQ(calls, (stopAt < all.size() ? stopAt : all.size()) - from);
}

// Sizes are none, one, exactly kPartSize, more than two parts, and one past a part in indented
// form.
INSTANTIATE_TEST_SUITE_P(Sizes, ArrayParts,
    ::testing::Values(PartsCase { 0, QJsonDocument::Compact }, PartsCase { 1, QJsonDocument::Compact },
        PartsCase { int(JsonArrayParts::kPartSize), QJsonDocument::Compact },
        PartsCase { int(JsonArrayParts::kPartSize) * 2 + 7, QJsonDocument::Compact },
        PartsCase { int(JsonArrayParts::kPartSize) + 1, QJsonDocument::Indented }));

// ---- through the call layer: an answer too large to decode on the caller's thread

class LargeAnswer : public ApiServerTest
{
protected:
    QJsonArray serve(int n)
    {
        QJsonArray all;
        for (int i = 0; i < n; ++i)
            all.append(QJsonObject { { "personId", i + 1 }, { "name", QStringLiteral("Person %1, \"P\"").arg(i) } });
        server.script("GET", "/api/x", ScriptedReply::withBody(QJsonDocument(all).toJson(QJsonDocument::Compact)));
        return all;
    }
    ApiCallResponse call(bool inParts)
    {
        ApiCallOptions options;
        options.arrayInParts = inParts;
        return runSync(ApiManager::instance().makeApiCall(
            "Test", server.root() + "/api/x", ApiCallType::GET, {}, {}, std::nullopt, std::nullopt, options));
    }
};

TEST_F(LargeAnswer, DecodesWholeAsASmallOneDoes)
{
    const QJsonArray all = serve(5000);
    const ApiCallResponse r = call(false);
    ASSERT_EQ(r.statusCode, 200);
    // This makes sure the answer really is large before decoding is compared.
    ASSERT_GT(r.httpResponse->bodyBytes.size(), 64 * 1024);
    ASSERT_TRUE(r.jsonBody && r.jsonBody->isArray());
    EXPECT_EQ(r.jsonBody->toArray(), all);
    EXPECT_FALSE(r.arrayBody);
}

TEST_F(LargeAnswer, ArrayInPartsHoldsEveryElement)
{
    const QJsonArray all = serve(5000);
    const ApiCallResponse r = call(true);
    ASSERT_EQ(r.statusCode, 200);
    EXPECT_FALSE(r.jsonBody);
    ASSERT_TRUE(r.arrayBody);
    EXPECT_EQ(r.arrayBody->part(0, r.arrayBody->size()), all);
}

TEST_F(LargeAnswer, ALargeBodyThatIsNotJsonHasNone)
{
    // A trailing comma makes the 100 KiB body invalid JSON, so neither decoded form exists, but
    // the text stays whole: 102400 digits plus "[", "," and "]".
    server.script("GET", "/api/x", ScriptedReply::withBody("[" + QByteArray(100 * 1024, '1') + ",]"));
    for (bool inParts : { false, true }) {
        const ApiCallResponse r = call(inParts);
        EXPECT_EQ(r.statusCode, 200);
        EXPECT_FALSE(r.jsonBody);
        EXPECT_FALSE(r.arrayBody);
        EXPECT_EQ(r.bodyText().size(), 100 * 1024 + 3);
    }
}

} // namespace
