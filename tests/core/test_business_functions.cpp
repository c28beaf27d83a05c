/*
 * Tests the free business helpers with table-driven cases: number and version parsing, the texts
 * shown on the profile and admin pages, session selection and filter checks, tile and text
 * colours, and date formatting. Date helpers read the current time through a Clock instance, so
 * those tests install a fixed clock through ClockAt for their whole body. Rows are built as
 * SqliteRow maps holding only the columns each helper reads.
 */
#include "core/business_functions.h"
#include "core/clock.h"
#include "core/environment_values.h"
#include "core/sqlite_row.h"

#include <gtest/gtest.h>

namespace {

// Installs a clock standing at a given local time for one test.
class ClockAt
{
public:
    // Installs the fixed clock for as long as this object lives; the destructor resets the
    // instance to null, so a later test does not see this time.
    explicit ClockAt(const QDateTime &local)
        : m_clock(local)
    {
        Clock::setInstance(&m_clock);
    }
    ~ClockAt() { Clock::setInstance(nullptr); }

private:
    // Owned here, so the installed pointer stays valid until the destructor resets it.
    FixedClock m_clock;
};

// A local date and time, defaulting to noon.
QDateTime local(int y, int m, int d, int h = 12, int min = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min));
}

SqliteRow sessionRow(qint64 id, const QString &name)
{
    return SqliteRow({ { QStringLiteral("SessionId"), id }, { QStringLiteral("SessionName"), name } });
}

SqliteRow attendanceRow(QVariant isAttended)
{
    return SqliteRow({ { QStringLiteral("PersonId"), qint64(1) }, { QStringLiteral("IsAttended"), isAttended } });
}

// ---- findAndParseNumber

struct NumberCase
{
    const char *text;
    qint64 expected;
};

class FindAndParseNumber : public ::testing::TestWithParam<NumberCase>
{
};

TEST_P(FindAndParseNumber, ReadsFirstRunOfDigits)
{
    EXPECT_EQ(findAndParseNumber(QString::fromUtf8(GetParam().text)), GetParam().expected) << GetParam().text;
}

// Sign and decimal point are not part of the number, so "-5" gives 5 and "1.5 s" gives 1. The
// largest qint64 is read whole, but one digit run past it gives 0 rather than a truncated value.
INSTANTIATE_TEST_SUITE_P(Cases, FindAndParseNumber,
    ::testing::Values(NumberCase { "3 seconds", 3 }, NumberCase { "", 0 }, NumberCase { "seconds", 0 },
        NumberCase { "after 10 or 20", 10 }, NumberCase { "-5", 5 }, NumberCase { "007", 7 }, NumberCase { "1.5 s", 1 },
        NumberCase { "9223372036854775807", 9223372036854775807LL }, NumberCase { "99999999999999999999 s", 0 },
        NumberCase { "\xd9\xa3 arabic three", 0 }));

// ---- versionIsNewer

struct VersionCase
{
    const char *version;
    bool newer;
};

class VersionIsNewer : public ::testing::TestWithParam<VersionCase>
{
};

TEST_P(VersionIsNewer, ComparesWithBuiltInVersion)
{
    EXPECT_EQ(versionIsNewer(QString::fromLatin1(GetParam().version)), GetParam().newer) << GetParam().version;
}

INSTANTIATE_TEST_SUITE_P(Cases, VersionIsNewer,
    ::testing::Values(VersionCase { "1.5.6.0", true }, VersionCase { "1.6", true }, VersionCase { "2", true },
        VersionCase { "1.5.5.13", true }, VersionCase { "1.5.5.12", false }, VersionCase { "1.4.9.99", false },
        VersionCase { "1.5.5.12.1", false }, VersionCase { "0.0.0.0", false }, VersionCase { "1.5.5", false },
        VersionCase { "1.5.x.99", false }, VersionCase { "", false }, VersionCase { "1.10", true }));

// ---- texts

TEST(BusinessTexts, ProfileSuccessMessageNamesSessionsInSelectionOrder)
{
    // Sessions are named in the order of the selected ids, not the order of the rows: {2, 4} gives
    // "Sparring, Kids".
    const QList<SqliteRow> rows { sessionRow(4, "Kids"), sessionRow(9, "Adults"), sessionRow(2, "Sparring") };
    EXPECT_EQ(profileSuccessMessage({}, rows), "Nothing was selected");
    EXPECT_EQ(profileSuccessMessage({ 9 }, rows), "You're all set for Adults");
    EXPECT_EQ(profileSuccessMessage({ 2, 4 }, rows), "You're all set for Sparring, Kids");
}

TEST(BusinessTexts, AdminViewHeaderCountsByAttendance)
{
    // One row is attended, one is not, and one has a null IsAttended. The null row is counted as
    // neither, so attended gives 2 and registered gives 1.
    const QList<SqliteRow> rows { attendanceRow(qint64(1)), attendanceRow(qint64(0)), attendanceRow(qint64(1)),
        attendanceRow(QVariant()) };
    EXPECT_EQ(adminViewHeaderText(rows, true), "Attended - 2");
    EXPECT_EQ(adminViewHeaderText(rows, false), "Registered - 1");
    EXPECT_EQ(filterLessonNames(rows, false).size(), 1);
}

TEST(BusinessTexts, EmptyIfNull)
{
    // Only the exact lowercase text "null" counts as null; "Null" is kept as it is. The image
    // helper appends the query only to a real URL.
    EXPECT_EQ(emptyIfNull(std::nullopt), "");
    EXPECT_EQ(emptyIfNull(QStringLiteral("null")), "");
    EXPECT_EQ(emptyIfNull(QStringLiteral("Null")), "Null");
    EXPECT_EQ(emptyIfNull(QStringLiteral("Amy")), "Amy");
    const QString q = QStringLiteral("?width=80&height=80&mode=crop");
    EXPECT_EQ(emptyIfNullImageUrl(std::nullopt, q), "");
    EXPECT_EQ(emptyIfNullImageUrl(QStringLiteral("null"), q), "");
    EXPECT_EQ(emptyIfNullImageUrl(QStringLiteral("https://img.example/p/1.jpg"), q),
        "https://img.example/p/1.jpg?width=80&height=80&mode=crop");
}

TEST(BusinessTexts, SqlSafeTextDoublesSingleQuotes)
{
    EXPECT_EQ(sqlSafeText("O'Brien's"), "O''Brien''s");
    EXPECT_EQ(sqlSafeText("plain"), "plain");
    EXPECT_EQ(sqlSafeText("''"), "''''");
}

// ---- register helpers

TEST(BusinessRegister, CrossAxisCount)
{
    // Narrow widths, even 0 and 359.9, still give 2 columns.
    EXPECT_EQ(getCrossAxisCount(200), 2);
    EXPECT_EQ(getCrossAxisCount(1000), 5);
    EXPECT_EQ(getCrossAxisCount(0), 2);
    EXPECT_EQ(getCrossAxisCount(359.9), 2);
    EXPECT_EQ(getCrossAxisCount(540), 3);
}

TEST(BusinessRegister, UpdateSelectedSessionsTogglesInPlace)
{
    // The list holds 3 twice; the toggle removes one 3 and keeps the later one, giving {5, 3}. An
    // id not present (7) is appended. The same list is returned by reference, not a copy.
    QList<qint64> selected { 3, 5, 3 };
    QList<qint64> &same = updateSelectedSessionsToRegister(3, selected);
    EXPECT_EQ(&same, &selected);
    EXPECT_EQ(selected, (QList<qint64> { 5, 3 }));
    updateSelectedSessionsToRegister(7, selected);
    EXPECT_EQ(selected, (QList<qint64> { 5, 3, 7 }));
}

struct FilterCase
{
    const char *name;
    std::function<void(LessonNameFiltersStruct &)> change;
    bool active;
};

class FilterLessonNamesAny : public ::testing::TestWithParam<FilterCase>
{
};

// A default filter set counts as not narrowing. Each case changes one field and expects whether
// that alone narrows the list.
TEST_P(FilterLessonNamesAny, MarksOnlyNarrowingFilters)
{
    LessonNameFiltersStruct f;
    GetParam().change(f);
    EXPECT_EQ(filterLessonNamesAny(f), GetParam().active) << GetParam().name;
}

// Turning off MedicalCondition is not considered, and PhotoConsent "All" or empty tags count the
// same as unset.
INSTANTIATE_TEST_SUITE_P(Cases, FilterLessonNamesAny,
    ::testing::Values(FilterCase { "nothing set", [](LessonNameFiltersStruct &) {}, false },
        FilterCase { "student off", [](LessonNameFiltersStruct &f) { f.Student = false; }, true },
        FilterCase { "suspended off", [](LessonNameFiltersStruct &f) { f.SuspendedStudent = false; }, true },
        FilterCase { "all on", [](LessonNameFiltersStruct &f) { f.DdStudent = f.Prospect = true; }, false },
        FilterCase {
            "medical off not considered", [](LessonNameFiltersStruct &f) { f.MedicalCondition = false; }, false },
        FilterCase { "empty tags", [](LessonNameFiltersStruct &f) { f.Tags = QStringList(); }, false },
        FilterCase { "a tag", [](LessonNameFiltersStruct &f) { f.Tags = QStringList { "Red" }; }, true },
        FilterCase { "photo consent All", [](LessonNameFiltersStruct &f) { f.PhotoConsent = "All"; }, false },
        FilterCase { "photo consent Given", [](LessonNameFiltersStruct &f) { f.PhotoConsent = "Given"; }, true }));

// ---- colours

struct ColorV2Case
{
    const char *name;
    qint64 isFull, isRegistered, bookingCondition;
    bool selected;
    QRgb expected;
};

class GetColorV2 : public ::testing::TestWithParam<ColorV2Case>
{
};

TEST_P(GetColorV2, ColoursSessionTile)
{
    const ColorV2Case &c = GetParam();
    // The tile's session id is 5, so "selected" means the list contains 5 and not only 8.
    const QList<qint64> selected = c.selected ? QList<qint64> { 8, 5 } : QList<qint64> { 8 };
    EXPECT_EQ(getColorV2(5, selected, c.isFull, c.isRegistered, c.bookingCondition).rgba(), c.expected) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, GetColorV2,
    ::testing::Values(ColorV2Case { "full and selected", 1, 1, 1, true, 0xFF807E7C },
        ColorV2Case { "needs booking, not booked", 0, 0, 2, false, 0xFF807E7C },
        ColorV2Case { "no booking needed", 0, 0, 1, true, 0xFF04A24C },
        ColorV2Case { "booked, selected", 0, 1, 2, true, 0xFF04A24C },
        ColorV2Case { "booked, not selected", 0, 1, 2, false, 0xFFEC7700 }));

struct ColorTextCase
{
    const char *text;
    QRgb expected;
};

class GetColorFromString : public ::testing::TestWithParam<ColorTextCase>
{
};

TEST_P(GetColorFromString, ReadsHexAsOpaqueColour)
{
    EXPECT_EQ(getColorFromString(QString::fromLatin1(GetParam().text)).rgba(), GetParam().expected) << GetParam().text;
}

// Alpha in the text is dropped: "#80123456" becomes opaque. Three digits are read as a plain
// number, not a shorthand, so "#ABC" gives 0x000ABC. Every leading '#' is skipped. Invalid text
// gives a fully transparent zero, and an over-long string keeps its last six digits.
INSTANTIATE_TEST_SUITE_P(Cases, GetColorFromString,
    ::testing::Values(ColorTextCase { "#FF0000", 0xFFFF0000 }, ColorTextCase { "00ff00", 0xFF00FF00 },
        ColorTextCase { "#80123456", 0xFF123456 }, ColorTextCase { "#ABC", 0xFF000ABC },
        ColorTextCase { "##1a2b3c", 0xFF1A2B3C }, ColorTextCase { "#GG0000", 0x00000000 },
        ColorTextCase { "", 0x00000000 }, ColorTextCase { "#", 0x00000000 }, ColorTextCase { "0x12", 0x00000000 },
        ColorTextCase { "AABBCCDDEEFF00112233", 0xFF112233 }));

// ---- dates

struct StartDateCase
{
    QDateTime now;
    const char *expected;
};

class GetDataStartDate : public ::testing::TestWithParam<StartDateCase>
{
};

TEST_P(GetDataStartDate, FirstDayOfPreviousMonth)
{
    ClockAt clock(GetParam().now);
    EXPECT_EQ(getDataStartDate("yyyy-MM-dd"), GetParam().expected);
}

// Always the first of the previous month, including across a year (January gives December of the
// year before) and from the last minute of a month.
INSTANTIATE_TEST_SUITE_P(Cases, GetDataStartDate,
    ::testing::Values(StartDateCase { local(2026, 3, 1, 0, 0), "2026-02-01" },
        StartDateCase { local(2026, 3, 31, 23, 59), "2026-02-01" },
        StartDateCase { local(2026, 1, 1, 0, 0), "2025-12-01" }, StartDateCase { local(2026, 1, 31), "2025-12-01" },
        StartDateCase { local(2024, 2, 29), "2024-01-01" }, StartDateCase { local(2026, 12, 15), "2026-11-01" }));

TEST(BusinessDates, DataStartDateInOtherPattern)
{
    ClockAt clock(local(2026, 1, 10));
    EXPECT_EQ(getDataStartDate("dd/MM/yyyy"), "01/12/2025");
}

struct FormatCase
{
    std::optional<QString> text;
    const char *pattern;
    bool today;
    const char *expected;
};

class FormatDate : public ::testing::TestWithParam<FormatCase>
{
};

TEST_P(FormatDate, ParsesIsoAndFormats)
{
    // The clock stands at 23:30 on the last day of the year, so a "today" result taken from the
    // wrong day or year would show.
    ClockAt clock(local(2026, 12, 31, 23, 30));
    const FormatCase &c = GetParam();
    EXPECT_EQ(formatDate(c.text, c.pattern, c.today), c.expected) << c.text.value_or("<none>").toStdString();
}

// ISO text with or without a time, with a space or a 'T', fractional seconds and Z, or compact
// digits is accepted. An impossible date gives empty text. The today flag only applies to absent
// text: unreadable or empty text gives "" even with it set.
INSTANTIATE_TEST_SUITE_P(Cases, FormatDate,
    ::testing::Values(FormatCase { "2024-03-05", "dd/MM/yyyy", false, "05/03/2024" },
        FormatCase { "2024-03-05T10:15:00", "yyyy-MM-dd HH:mm", false, "2024-03-05 10:15" },
        FormatCase { "2024-03-05 10:15:00", "HH:mm", false, "10:15" },
        FormatCase { "2024-03-05T10:15:00.250Z", "dd/MM/yyyy HH:mm", false, "05/03/2024 10:15" },
        FormatCase { "20240305", "yyyy/MM/dd", false, "2024/03/05" },
        FormatCase { "2024-03-05", "EEE d MMM", false, "Tue 5 Mar" },
        FormatCase { "not a date", "dd/MM/yyyy", true, "" }, FormatCase { "", "dd/MM/yyyy", true, "" },
        FormatCase { "2024-02-30", "dd/MM/yyyy", false, "" },
        FormatCase { std::nullopt, "yyyy-MM-dd", true, "2026-12-31" },
        FormatCase { std::nullopt, "yyyy-MM-dd", false, "" }));

TEST(BusinessDates, TodayPlusDaysSteps24Hours)
{
    // Steps whole 24-hour days from now and keeps the time of day: from Dec 31, minus 28 gives Dec
    // 3.
    ClockAt clock(local(2026, 12, 31, 8, 0));
    EXPECT_EQ(todayPlusDays(1), local(2027, 1, 1, 8, 0));
    EXPECT_EQ(todayPlusDays(-28).date(), QDate(2026, 12, 3));
    EXPECT_EQ(todayPlusDays(0), local(2026, 12, 31, 8, 0));
}

TEST(BusinessDates, QrCodeTextCarriesLocationAndToday)
{
    // At five past midnight, currentdate is already the new day. Without a URL argument, the
    // landing page configured in the environment values is used.
    ClockAt clock(local(2027, 1, 2, 0, 5));
    EXPECT_EQ(getJsonQRCode(42, "https://land.example/checkin"),
        "https://land.example/checkin?locationid=42&currentdate=2027-01-02");
    FFDevEnvironmentValues::instance().QRLandingPage = QStringLiteral("https://qr.example/");
    EXPECT_EQ(getJsonQRCode(0), "https://qr.example/?locationid=0&currentdate=2027-01-02");
}

} // namespace
