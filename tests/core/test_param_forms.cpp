/*
 * Tests serializeParam and deserializeParam, which turn values of each ParamType into text and
 * back, along with shortestDoubleText and the value types they carry. Failure is a null result or
 * nullopt. Most kinds also print a line starting "Error serializing parameter: " or "Error
 * deserializing parameter: ", so the fixture captures console output. Lists travel as JSON arrays
 * of element texts. Reading back a record, an enum or an SQLite row needs, in turn, a builder, a
 * registered enum type or a row class name.
 */
#include "core/param_forms.h"
#include "core/settings_records.h"
#include "support/qt_printers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTimeZone>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Collects what the code prints to the console.
class ConsoleCapture
{
public:
    // Clearing first means each test sees only the lines printed while its own capture is alive.
    ConsoleCapture()
    {
        lines().clear();
        // The lambda has no captures, so it converts to a plain QtMessageHandler; that is why the
        // lines live in a static list rather than in the object.
        m_previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext &, const QString &msg) { lines().append(msg); });
    }
    // Restores the handler that was active before, so captures must end in the reverse order of
    // their creation.
    ~ConsoleCapture() { qInstallMessageHandler(m_previous); }
    static QStringList &lines()
    {
        static QStringList l;
        return l;
    }

private:
    QtMessageHandler m_previous;
};

class ParamForms : public ::testing::Test
{
protected:
    // True if any captured line starts with the prefix.
    bool printed(const QString &prefix) const
    {
        for (const QString &l : ConsoleCapture::lines())
            if (l.startsWith(prefix))
                return true;
        return false;
    }
    // As a fixture member, the capture spans the whole test body.
    ConsoleCapture m_console;
};

// ---- writing and reading back, kind by kind

struct RoundTrip
{
    const char *name;
    QVariant value;
    ParamType type;
    QString text;
};

class RoundTrips : public ParamForms, public ::testing::WithParamInterface<RoundTrip>
{
};

TEST_P(RoundTrips, WritesItsTextAndReadsItBack)
{
    const RoundTrip &c = GetParam();
    // The text must match exactly, the value read back must equal the original, and neither
    // direction may print anything.
    EXPECT_EQ(serializeParam(c.value, c.type), std::optional<QString>(c.text));
    const QVariant back = deserializeParam(c.text, c.type);
    EXPECT_EQ(back, c.value);
    EXPECT_TRUE(ConsoleCapture::lines().isEmpty()) << ConsoleCapture::lines().join(u'\n').toStdString();
}

// The same instant as kLocal but with a different time spec, so the two are written with different
// letters.
const QDateTime kUtc = QDateTime::fromMSecsSinceEpoch(1'700'000'000'123LL, Qt::UTC);
const QDateTime kLocal = QDateTime::fromMSecsSinceEpoch(1'700'000'000'123LL, Qt::LocalTime);

// DateTime text is u or l, for UTC or local time, followed by milliseconds since the epoch. A
// range joins two such texts with |; kLocal.addDays(1) adds 86400000, giving 1700086400123. Whole
// doubles keep .0, as in 2.0 and 1.0,2.0. Colours take the shortest hex form: three or four digits
// when every channel repeats its nibble, with alpha last and only below 255. So
// 0x11,0x22,0x33,0x44 gives #1234, but red at 0x80 needs #ff000080. Places and files are JSON
// objects, and a file's bytes are a number array.
INSTANTIATE_TEST_SUITE_P(Kinds, RoundTrips,
    ::testing::Values(RoundTrip { "int", QVariant::fromValue<qint64>(42), ParamType::Int, "42" },
        RoundTrip { "negative_int", QVariant::fromValue<qint64>(-7), ParamType::Int, "-7" },
        RoundTrip { "int_max", QVariant::fromValue<qint64>(std::numeric_limits<qint64>::max()), ParamType::Int,
            "9223372036854775807" },
        RoundTrip { "whole_double", 2.0, ParamType::Double, "2.0" },
        RoundTrip { "fraction", 0.1, ParamType::Double, "0.1" },
        RoundTrip { "string", QStringLiteral("Ada Lovelace"), ParamType::String, "Ada Lovelace" },
        RoundTrip { "empty_string", QString(QLatin1String("")), ParamType::String, "" },
        RoundTrip { "true", true, ParamType::Bool, "true" }, RoundTrip { "false", false, ParamType::Bool, "false" },
        RoundTrip { "utc", kUtc, ParamType::DateTime, "u1700000000123" },
        RoundTrip { "local", kLocal, ParamType::DateTime, "l1700000000123" },
        RoundTrip { "before_epoch", QDateTime::fromMSecsSinceEpoch(-1, Qt::UTC), ParamType::DateTime, "u-1" },
        RoundTrip { "range", QVariant::fromValue(DateTimeRange { kUtc, kLocal.addDays(1) }), ParamType::DateTimeRange,
            "u1700000000123|l1700086400123" },
        RoundTrip { "latlng", QVariant::fromValue(LatLng { 51.5, -0.12 }), ParamType::LatLng, "51.5,-0.12" },
        RoundTrip { "latlng_whole", QVariant::fromValue(LatLng { 1, 2 }), ParamType::LatLng, "1.0,2.0" },
        RoundTrip { "white", QVariant::fromValue(QColor(255, 255, 255)), ParamType::Color, "#fff" },
        RoundTrip { "red", QVariant::fromValue(QColor(255, 0, 0)), ParamType::Color, "#f00" },
        RoundTrip { "red_half", QVariant::fromValue(QColor(255, 0, 0, 0x80)), ParamType::Color, "#ff000080" },
        RoundTrip { "short_alpha", QVariant::fromValue(QColor(0x11, 0x22, 0x33, 0x44)), ParamType::Color, "#1234" },
        RoundTrip { "long_colour", QVariant::fromValue(QColor(0x12, 0x34, 0x56)), ParamType::Color, "#123456" },
        RoundTrip { "place",
            QVariant::fromValue(FFPlace { { 1.5, 2.0 }, "Dojo", "1 High St", "Leeds", "WY", "UK", "LS1" }),
            ParamType::FFPlace,
            R"({"latLng":"1.5,2.0","name":"Dojo","address":"1 High St","city":"Leeds","state":"WY","country":"UK","zipCode":"LS1"})" },
        RoundTrip { "file",
            QVariant::fromValue(
                FFUploadedFile { "a.jpg", QByteArray("\x00\xff\x10", 3), 100.0, 50.5, std::nullopt, "orig.jpg" }),
            ParamType::FFUploadedFile,
            R"({"name":"a.jpg","bytes":[0,255,16],"height":100.0,"width":50.5,"blurHash":null,"originalFilename":"orig.jpg"})" },
        RoundTrip { "json_object",
            QVariant::fromValue(QJsonValue(QJsonObject { { "a", 1 }, { "b", QJsonArray { "x", true } } })),
            ParamType::JSON, R"({"a":1,"b":["x",true]})" },
        RoundTrip { "json_text", QVariant::fromValue(QJsonValue(QStringLiteral("hi"))), ParamType::JSON, "\"hi\"" }),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(ParamForms, UtcAndLocalTimesKeepTheirKind)
{
    const QDateTime utc = deserializeParam(QStringLiteral("u1700000000123"), ParamType::DateTime).toDateTime();
    EXPECT_EQ(utc.timeSpec(), Qt::UTC);
    EXPECT_EQ(utc, kUtc);
    // The l letter gives a local time.
    const QDateTime local = deserializeParam(QStringLiteral("l1700000000123"), ParamType::DateTime).toDateTime();
    EXPECT_EQ(local.timeSpec(), Qt::LocalTime);
    // Digits without a letter are a local time.
    const QDateTime bare = deserializeParam(QStringLiteral("1700000000123"), ParamType::DateTime).toDateTime();
    EXPECT_EQ(bare.timeSpec(), Qt::LocalTime);
    EXPECT_EQ(bare.toMSecsSinceEpoch(), 1'700'000'000'123LL);
}

TEST_F(ParamForms, ALocalTimeOneMillisecondBeforeTheEpochIsWrittenMinusOne)
{
    // The minus sign follows the letter, so a local time 1 ms before the epoch is l-1.
    EXPECT_EQ(serializeParam(QDateTime::fromMSecsSinceEpoch(-1, Qt::LocalTime), ParamType::DateTime),
        std::optional<QString>(QStringLiteral("l-1")));
}

// ---- texts that do not read

struct Unreadable
{
    const char *name;
    const char *text;
    ParamType type;
    bool printsError; // "gives null" quietly, or an error line
};

class UnreadableTexts : public ParamForms, public ::testing::WithParamInterface<Unreadable>
{
};

TEST_P(UnreadableTexts, GiveNull)
{
    const Unreadable &c = GetParam();
    // Every case must read as null; printsError says whether an error line comes with it.
    EXPECT_TRUE(deserializeParam(QString::fromUtf8(c.text), c.type).isNull());
    EXPECT_EQ(printed(QStringLiteral("Error deserializing parameter: ")), c.printsError)
        << ConsoleCapture::lines().join(u'\n').toStdString();
}

// Integer text must be decimal digits, possibly negative, with no spaces, hex or fraction, and
// within 64 bits, so 9223372036854775808, one past the maximum, fails. These, malformed doubles
// and wrong LatLng part counts fail silently. DateTime accepts counts up to 8640000000000000
// either side of the epoch, so one more fails; the bare negative text is read as a local time. A
// file height written as the integer 100 is refused, and so is a byte of 256.
INSTANTIATE_TEST_SUITE_P(Kinds, UnreadableTexts,
    ::testing::Values(Unreadable { "int_fraction", "1.5", ParamType::Int, false },
        Unreadable { "int_blank", " 5", ParamType::Int, false },
        Unreadable { "int_hex", "0x10", ParamType::Int, false },
        Unreadable { "int_beyond_64_bits", "9223372036854775808", ParamType::Int, false },
        Unreadable { "int_empty", "", ParamType::Int, false },
        Unreadable { "double_word", "abc", ParamType::Double, false },
        Unreadable { "double_two_points", "1.2.3", ParamType::Double, false },
        Unreadable { "date_u_alone", "u", ParamType::DateTime, true },
        Unreadable { "date_other_letter", "x123", ParamType::DateTime, true },
        Unreadable { "date_empty", "", ParamType::DateTime, true },
        Unreadable { "date_out_of_range", "u8640000000000001", ParamType::DateTime, true },
        Unreadable { "date_below_range", "-8640000000000001", ParamType::DateTime, true },
        Unreadable { "range_one_part", "u1", ParamType::DateTimeRange, true },
        Unreadable { "range_three_parts", "u1|u2|u3", ParamType::DateTimeRange, true },
        Unreadable { "latlng_three_parts", "1,2,3", ParamType::LatLng, false },
        Unreadable { "latlng_one_part", "1.5", ParamType::LatLng, false },
        Unreadable { "latlng_not_a_number", "1.5,north", ParamType::LatLng, true },
        Unreadable { "colour_two_digits", "#ff", ParamType::Color, true },
        Unreadable { "colour_five_digits", "#fffff", ParamType::Color, true },
        Unreadable { "colour_not_hex", "#ggg", ParamType::Color, true },
        Unreadable { "colour_word", "blurple", ParamType::Color, true },
        Unreadable { "colour_rgb_two_args", "rgb(1, 2)", ParamType::Color, true },
        Unreadable { "place_not_object", "[1]", ParamType::FFPlace, true },
        Unreadable { "place_bad_position", R"({"latLng":"x,y"})", ParamType::FFPlace, true },
        Unreadable { "file_whole_height", R"({"height":100})", ParamType::FFUploadedFile, true },
        Unreadable { "file_bad_byte", R"({"bytes":[256]})", ParamType::FFUploadedFile, true },
        Unreadable { "file_not_json", "{", ParamType::FFUploadedFile, true },
        Unreadable { "json_broken", "{\"a\":", ParamType::JSON, true }),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(ParamForms, BoolIsTrueOnlyForExactlyTrue)
{
    // Any text other than the exact lowercase true reads as false, not null, the empty text
    // included.
    for (const char *text : { "True", "TRUE", "1", "yes", "" })
        EXPECT_EQ(deserializeParam(QString::fromLatin1(text), ParamType::Bool), QVariant(false)) << text;
    EXPECT_EQ(deserializeParam(QStringLiteral("true"), ParamType::Bool), QVariant(true));
}

TEST_F(ParamForms, NullInNullOut)
{
    // A null value serializes to nullopt whether alone or as a list.
    EXPECT_FALSE(serializeParam(QVariant(), ParamType::String));
    EXPECT_FALSE(serializeParam(QVariant(), ParamType::Int, true));
    EXPECT_TRUE(deserializeParam(std::nullopt, ParamType::String).isNull());
    // The JSON text null reads as a null result, and nothing is printed for any of these.
    EXPECT_TRUE(deserializeParam(QStringLiteral("null"), ParamType::JSON).isNull());
    EXPECT_TRUE(ConsoleCapture::lines().isEmpty());
}

TEST_F(ParamForms, AValueOfAnotherKindPrintsOneLineAndGivesNull)
{
    // A text value offered as Int is refused with nullopt and one error line.
    EXPECT_FALSE(serializeParam(QStringLiteral("12"), ParamType::Int));
    ASSERT_EQ(ConsoleCapture::lines().size(), 1);
    EXPECT_TRUE(ConsoleCapture::lines().first().startsWith(QStringLiteral("Error serializing parameter: ")));
    EXPECT_FALSE(serializeParam(QVariant::fromValue<qint64>(1), ParamType::Bool));
    EXPECT_FALSE(serializeParam(QStringLiteral("x"), ParamType::DataStruct));
    EXPECT_FALSE(serializeParam(QDateTime(), ParamType::DateTime));
    // Each of the four refusals printed exactly one line; an invalid QDateTime counts as a
    // mismatch.
    EXPECT_EQ(ConsoleCapture::lines().size(), 4);
}

// ---- colours read from CSS

struct CssColour
{
    const char *text;
    QColor expected;
};

class CssColours : public ParamForms, public ::testing::WithParamInterface<CssColour>
{
};

TEST_P(CssColours, ReadAsTheColour)
{
    // Compared through rgba(), so only the channel values matter, not how the colour is stored.
    const QVariant v = deserializeParam(QString::fromLatin1(GetParam().text), ::ParamType::Color);
    ASSERT_FALSE(v.isNull()) << GetParam().text;
    EXPECT_EQ(v.value<QColor>().rgba(), GetParam().expected.rgba())
        << GetParam().text << " -> " << v.value<QColor>().name(QColor::HexArgb).toStdString();
}

// Hex ignores case. Percentages scale to 255, so 50% gives 127.5, read as 128, and a 25% alpha
// gives 64. Out-of-range channels such as 300 and -5 are clamped to 255 and 0. hsl takes degrees
// or turns, 0.5turn being 180 degrees, which gives cyan. Names ignore case, and surrounding spaces
// are trimmed.
INSTANTIATE_TEST_SUITE_P(Forms, CssColours,
    ::testing::Values(CssColour { "#fff", QColor(255, 255, 255) }, CssColour { "#F00", QColor(255, 0, 0) },
        CssColour { "#f008", QColor(255, 0, 0, 0x88) }, CssColour { "#1c4494", QColor(0x1c, 0x44, 0x94) },
        CssColour { "#ff000080", QColor(255, 0, 0, 0x80) }, CssColour { "rgb(28, 68, 148)", QColor(28, 68, 148) },
        CssColour { "rgba(255,0,0,0.5)", QColor(255, 0, 0, 128) },
        CssColour { "rgb(100%, 0%, 50%)", QColor(255, 0, 128) },
        CssColour { "rgb(255 0 0 / 25%)", QColor(255, 0, 0, 64) }, CssColour { "rgb(300, -5, 0)", QColor(255, 0, 0) },
        CssColour { "hsl(120, 100%, 50%)", QColor(0, 255, 0) }, CssColour { "hsl(0, 0%, 50%)", QColor(128, 128, 128) },
        CssColour { "hsla(240, 100%, 50%, 0.5)", QColor(0, 0, 255, 128) },
        CssColour { "hsl(0.5turn 100% 50%)", QColor(0, 255, 255) }, CssColour { "red", QColor(255, 0, 0) },
        CssColour { "CornflowerBlue", QColor(100, 149, 237) }, CssColour { "rebeccapurple", QColor(0x66, 0x33, 0x99) },
        CssColour { "transparent", QColor(0, 0, 0, 0) }, CssColour { "  navy ", QColor(0, 0, 128) }));

// ---- lists

TEST_F(ParamForms, AListIsAJsonArrayOfTexts)
{
    // Each element is written by its own kind into a string, so the integers 14 and 2 become "14"
    // and "2". A QVariantList, a QList<qint64> and a QStringList are all accepted.
    EXPECT_EQ(serializeParam(QVariantList { qint64(14), qint64(2) }, ParamType::Int, true),
        std::optional<QString>(QStringLiteral(R"(["14","2"])")));
    EXPECT_EQ(serializeParam(QVariant::fromValue(QList<qint64> { 14, 2 }), ParamType::Int, true),
        std::optional<QString>(QStringLiteral(R"(["14","2"])")));
    // Element text is escaped as JSON, so the quote in b"c becomes \".
    EXPECT_EQ(serializeParam(QStringList { "a", "b\"c" }, ParamType::String, true),
        std::optional<QString>(QStringLiteral(R"(["a","b\"c"])")));
    EXPECT_EQ(deserializeParam(QStringLiteral(R"(["14","2"])"), ParamType::Int, true),
        QVariant(QVariantList { qint64(14), qint64(2) }));
}

TEST_F(ParamForms, AnEmptyListIsWrittenButReadsAsNull)
{
    const auto text = serializeParam(QStringList(), ParamType::String, true);
    EXPECT_EQ(text, std::optional<QString>(QStringLiteral("[]")));
    // Reading [] gives null, so an empty list does not survive a round trip.
    EXPECT_TRUE(deserializeParam(text, ParamType::String, true).isNull());
}

TEST_F(ParamForms, OnlyTextElementsAreRead)
{
    // A non-empty array with no string elements, by contrast, gives a non-null empty list.
    const QVariant numbers = deserializeParam(QStringLiteral("[1,2,3]"), ParamType::Int, true);
    ASSERT_FALSE(numbers.isNull());
    EXPECT_TRUE(numbers.toList().isEmpty());
    // The number 2 is skipped and the unreadable "x" is dropped, leaving 1 and 3.
    EXPECT_EQ(deserializeParam(QStringLiteral(R"(["1",2,"x","3"])"), ParamType::Int, true),
        QVariant(QVariantList { qint64(1), qint64(3) }));
}

TEST_F(ParamForms, ListElementsThatCannotBeWrittenAreLeftOut)
{
    // The text "x" and the null are left out of the written list, and an error line is printed for
    // the failures.
    EXPECT_EQ(
        serializeParam(QVariantList { qint64(1), QStringLiteral("x"), QVariant(), qint64(3) }, ParamType::Int, true),
        std::optional<QString>(QStringLiteral(R"(["1","3"])")));
    EXPECT_TRUE(printed(QStringLiteral("Error serializing parameter: ")));
}

TEST_F(ParamForms, AListTextThatIsNotAnArrayGivesNull)
{
    // A JSON object and a broken array text are not lists.
    EXPECT_TRUE(deserializeParam(QStringLiteral(R"({"a":"1"})"), ParamType::String, true).isNull());
    EXPECT_TRUE(deserializeParam(QStringLiteral("[\"a\""), ParamType::String, true).isNull());
    EXPECT_TRUE(printed(QStringLiteral("Error deserializing parameter: ")));
    // A single value offered as a list is refused.
    EXPECT_FALSE(serializeParam(QStringLiteral("abc"), ParamType::String, true));
}

// ---- places and files

TEST_F(ParamForms, APlaceWithoutPositionLiesAtZeroZero)
{
    // A missing latLng gives (0, 0), and a JSON null city reads as an empty string.
    const QVariant v = deserializeParam(QStringLiteral(R"({"name":"Dojo","city":null})"), ParamType::FFPlace);
    ASSERT_FALSE(v.isNull());
    const FFPlace p = v.value<FFPlace>();
    EXPECT_EQ(p.latLng, (LatLng { 0.0, 0.0 }));
    EXPECT_EQ(p.name, QStringLiteral("Dojo"));
    EXPECT_TRUE(p.city.isEmpty());
}

TEST_F(ParamForms, AFileWithMissingFieldsReadsTheirDefaults)
{
    const QVariant v = deserializeParam(QStringLiteral("{}"), ParamType::FFUploadedFile);
    ASSERT_FALSE(v.isNull());
    const FFUploadedFile f = v.value<FFUploadedFile>();
    // A missing name or bytes reads as present but empty, while height, width and blurHash stay
    // absent.
    EXPECT_EQ(f.name, std::optional<QString>(QString()));
    EXPECT_EQ(f.bytes, std::optional<QByteArray>(QByteArray()));
    EXPECT_FALSE(f.height);
    EXPECT_FALSE(f.width);
    EXPECT_FALSE(f.blurHash);
    EXPECT_TRUE(f.originalFilename.isEmpty());
}

TEST_F(ParamForms, AnEmptyFileWritesNullsForItsAbsentFields)
{
    // Absent optionals are written as null; originalFilename is plain text, so it is written as an
    // empty string.
    EXPECT_EQ(FFUploadedFile().serialize(),
        QStringLiteral(
            R"({"name":null,"bytes":null,"height":null,"width":null,"blurHash":null,"originalFilename":""})"));
}

TEST(ParamValueTypes, DebugTextsAndHashes)
{
    // toString writes whole coordinates with .0.
    EXPECT_EQ((LatLng { 1.0, -2.5 }).toString(), QStringLiteral("LatLng(lat: 1.0, lng: -2.5)"));
    EXPECT_EQ(qHash(LatLng { 1.0, 2.0 }), qHash(LatLng { 1.0, 2.0 }));
    FFPlace a { { 1, 2 }, "a", "", "", "", "", "" };
    FFPlace b = a;
    b.name = "b";
    EXPECT_NE(a, b);
    // The place hash covers only the position, so places that differ only in name are unequal yet
    // hash alike.
    EXPECT_EQ(qHash(a), qHash(b)); // the position alone
    EXPECT_TRUE(a.toString().contains(QStringLiteral("\n  name: a,\n")));
    FFUploadedFile f { "x.png", QByteArray(5, 'x'), std::nullopt, std::nullopt, std::nullopt, "" };
    // A file's text gives its byte count rather than the bytes.
    EXPECT_TRUE(f.toString().contains(QStringLiteral("bytes: 5,")));
}

// ---- records, enums, rows

BaseStructPtr buildLogin(const QJsonObject &o)
{
    // The StructBuilder used to read LoginDetailsStruct records back; it receives the parsed JSON
    // object.
    return std::make_shared<LoginDetailsStruct>(LoginDetailsStruct::fromSerializableMap(o));
}

TEST_F(ParamForms, ARecordTravelsAsItsSerializedText)
{
    auto login = std::make_shared<LoginDetailsStruct>();
    login->Username = QStringLiteral("amy");
    const auto text = serializeParam(QVariant::fromValue<BaseStructPtr>(login), ParamType::DataStruct);
    // A record is written as its JSON object text.
    EXPECT_EQ(text, std::optional<QString>(QStringLiteral(R"({"Username":"amy"})")));
    // Reading a record back needs the builder, passed as the fourth argument.
    const QVariant back = deserializeParam(text, ParamType::DataStruct, false, buildLogin);
    const auto record = std::dynamic_pointer_cast<const LoginDetailsStruct>(back.value<BaseStructPtr>());
    ASSERT_TRUE(record);
    EXPECT_EQ(*record, *login);
}

TEST_F(ParamForms, ARecordTextOfNullIsAnEmptyRecord)
{
    // The text null still yields a LoginDetailsStruct, with Username unset.
    const QVariant back = deserializeParam(QStringLiteral("null"), ParamType::DataStruct, false, buildLogin);
    const auto record = std::dynamic_pointer_cast<const LoginDetailsStruct>(back.value<BaseStructPtr>());
    ASSERT_TRUE(record);
    EXPECT_FALSE(record->Username);
}

TEST_F(ParamForms, ARecordNeedsABuilderAndAnObject)
{
    // Without a builder, a record reads as null with no error line.
    EXPECT_TRUE(deserializeParam(QStringLiteral(R"({"Username":"amy"})"), ParamType::DataStruct).isNull());
    EXPECT_FALSE(printed(QStringLiteral("Error deserializing parameter: ")));
    // With a builder, text that is not a JSON object is an error.
    EXPECT_TRUE(deserializeParam(QStringLiteral("[1]"), ParamType::DataStruct, false, buildLogin).isNull());
    EXPECT_TRUE(printed(QStringLiteral("Error deserializing parameter: ")));
}

TEST_F(ParamForms, AFailingBuilderGivesNull)
{
    // The builder's exception is caught, and its message follows the error prefix.
    const StructBuilder throwing = [](const QJsonObject &) -> BaseStructPtr { throw std::runtime_error("bad record"); };
    EXPECT_TRUE(deserializeParam(QStringLiteral("{}"), ParamType::DataStruct, false, throwing).isNull());
    EXPECT_TRUE(ConsoleCapture::lines().contains(QStringLiteral("Error deserializing parameter: bad record")));
}

TEST_F(ParamForms, EnumValuesTravelByName)
{
    // Registers the enum type name with a check that accepts only its valid value names.
    registerEnumType(QStringLiteral("TestStatusEnum"),
        [](const QString &n) { return n == QLatin1String("Active") || n == QLatin1String("Lapsed"); });
    const QVariant active
        = QVariant::fromValue(EnumValue { QStringLiteral("TestStatusEnum"), QStringLiteral("Active") });
    EXPECT_EQ(serializeParam(active, ParamType::Enum), std::optional<QString>(QStringLiteral("Active")));
    // Reading needs the enum type name as the fifth argument; a value name the check rejects reads
    // as null.
    EXPECT_EQ(deserializeParam(QStringLiteral("Active"), ParamType::Enum, false, {}, QStringLiteral("TestStatusEnum")),
        active);
    EXPECT_TRUE(deserializeParam(QStringLiteral("Gone"), ParamType::Enum, false, {}, QStringLiteral("TestStatusEnum"))
                    .isNull());
    // Writing a value name the check rejects gives nullopt and an error line.
    EXPECT_FALSE(serializeParam(
        QVariant::fromValue(EnumValue { QStringLiteral("TestStatusEnum"), QStringLiteral("Gone") }), ParamType::Enum));
    EXPECT_TRUE(printed(QStringLiteral("Error serializing parameter: ")));
}

TEST_F(ParamForms, ARowTravelsAsItsDataInColumnOrder)
{
    const SqliteRow row(QList<SqliteRow::Column> { { "PersonId", qint64(12) }, { "Surname", QStringLiteral("Ng") },
        { "Balance", 2.0 }, { "Photo", QVariant() }, { "Abc", 0.25 } });
    const auto text = serializeParam(QVariant::fromValue(row), ParamType::SqliteRow);
    ASSERT_TRUE(text);
    // The text keeps the columns in the order given rather than sorting names, and Balance 2.0
    // keeps its .0.
    EXPECT_EQ(*text, QStringLiteral(R"({"PersonId":12,"Surname":"Ng","Balance":2.0,"Photo":null,"Abc":0.25})"));
    // A row is read back under a class name, passed as the fifth argument.
    const QVariant back = deserializeParam(text, ParamType::SqliteRow, false, {}, QStringLiteral("QryProfileRow"));
    ASSERT_FALSE(back.isNull());
    const SqliteRow read = back.value<SqliteRow>();
    ASSERT_EQ(read.data().size(), 5);
    EXPECT_EQ(read.data().at(0).first, QStringLiteral("PersonId"));
    EXPECT_EQ(read.data().at(4).first, QStringLiteral("Abc"));
    // Integers read back as qint64 and 2.0 as a double, so the .0 in the text keeps the two kinds
    // apart.
    EXPECT_EQ(read.value("PersonId").typeId(), QMetaType::LongLong);
    EXPECT_EQ(read.value("Balance").typeId(), QMetaType::Double);
    EXPECT_TRUE(read.isNull("Photo"));
    EXPECT_EQ(read.textValue("Surname"), std::optional<QString>(QStringLiteral("Ng")));
}

TEST_F(ParamForms, ARowOfAnUnknownClassGivesNull)
{
    EXPECT_TRUE(
        deserializeParam(QStringLiteral(R"({"a":1})"), ParamType::SqliteRow, false, {}, QStringLiteral("NoSuchRow"))
            .isNull());
    // The count of known row class names is pinned, so adding or removing a row class changes this
    // test.
    EXPECT_EQ(sqliteRowClassNames().size(), 46);
    // A known class with text that is not an object gives null and an error line.
    EXPECT_TRUE(
        deserializeParam(QStringLiteral("[1]"), ParamType::SqliteRow, false, {}, QStringLiteral("GetClientsRow"))
            .isNull());
    EXPECT_TRUE(printed(QStringLiteral("Error deserializing parameter: ")));
}

TEST_F(ParamForms, ABlobColumnReadsBackAsBytes)
{
    const SqliteRow row(QList<SqliteRow::Column> { { "Data", QByteArray("\x01\x02", 2) } });
    const auto text = serializeParam(QVariant::fromValue(row), ParamType::SqliteRow);
    // Blob bytes are written as an array of numbers.
    EXPECT_EQ(text, std::optional<QString>(QStringLiteral(R"({"Data":[1,2]})")));
    const SqliteRow read = deserializeParam(text, ParamType::SqliteRow, false, {}, QStringLiteral("GetAppSettingRow"))
                               .value<SqliteRow>();
    // Read back as a GetAppSettingRow, the number array becomes a QByteArray again.
    EXPECT_EQ(read.value("Data"), QVariant(QByteArray("\x01\x02", 2)));
}

// ---- the shortest double text

struct DoubleText
{
    double value;
    const char *text;
};

class DoubleTexts : public ::testing::TestWithParam<DoubleText>
{
};

TEST_P(DoubleTexts, IsShortestAndReadsBack)
{
    // The text must be the shortest that reads back to the same double. Reading it must restore
    // both the value and the sign, so -0.0 stays negative.
    EXPECT_EQ(shortestDoubleText(GetParam().value), QString::fromLatin1(GetParam().text));
    const QVariant back = deserializeParam(QString::fromLatin1(GetParam().text), ::ParamType::Double);
    ASSERT_FALSE(back.isNull());
    EXPECT_EQ(std::signbit(back.toDouble()), std::signbit(GetParam().value));
    EXPECT_EQ(back.toDouble(), GetParam().value);
}

// Plain notation with .0 holds up to 1e20, and exponent notation starts at 1e21. Small values stay
// plain at 0.000001 and switch to an exponent at 1.5e-7. 0.1 + 0.2 needs 17 significant digits.
INSTANTIATE_TEST_SUITE_P(Values, DoubleTexts,
    ::testing::Values(DoubleText { 2.0, "2.0" }, DoubleText { 0.0, "0.0" }, DoubleText { -0.0, "-0.0" },
        DoubleText { 0.1, "0.1" }, DoubleText { 0.1 + 0.2, "0.30000000000000004" }, DoubleText { -123.456, "-123.456" },
        DoubleText { 1e20, "100000000000000000000.0" }, DoubleText { 1e21, "1e+21" }, DoubleText { 1.5e-7, "1.5e-7" },
        DoubleText { 0.000001, "0.000001" },
        DoubleText { std::numeric_limits<double>::max(), "1.7976931348623157e+308" },
        DoubleText { std::numeric_limits<double>::denorm_min(), "5e-324" }));

TEST(DoubleTextReading, AcceptsExponentsAndSigns)
{
    // For doubles, exponents, a leading plus, a missing leading zero and integer text are all
    // accepted.
    EXPECT_EQ(deserializeParam(QStringLiteral("1e3"), ParamType::Double), QVariant(1000.0));
    EXPECT_EQ(deserializeParam(QStringLiteral("+.5"), ParamType::Double), QVariant(0.5));
    EXPECT_EQ(deserializeParam(QStringLiteral("-2.5E-1"), ParamType::Double), QVariant(-0.25));
    EXPECT_EQ(deserializeParam(QStringLiteral("7"), ParamType::Double), QVariant(7.0));
}

} // namespace
