/*
 * Pins down the behaviour of the core helpers: converting JSON and variant values, dropping nulls,
 * shortening and capitalising text, choosing defaults, formatting dates and launching addresses.
 * Tables of input and expected output go through one assertion each in the parameterised suites.
 * The relative-date suite installs a fixed clock before each case and removes it after, so "now"
 * is the same instant in every row. The launch tests route an address scheme through
 * QDesktopServices to a catcher object, or expect a runtime_error that names the address.
 */
#include "core/clock.h"
#include "core/utilities.h"
#include "support/qt_printers.h"

#include <QDesktopServices>
#include <QObject>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

// ---- castToType

TEST(CastToType, NumbersBecomeTheTargetType)
{
    // An int 3 comes back as the double 3.0, and a whole-valued double 2.0 is accepted as the
    // integer 2.
    EXPECT_EQ(castToType<double>(QJsonValue(3)), std::optional<double>(3.0));
    EXPECT_EQ(castToType<qint64>(QJsonValue(2.0)), std::optional<qint64>(2));
    EXPECT_EQ(castToType<int>(QJsonValue(-7)), std::optional<int>(-7));
    // 9007199254740993 is 2^53 + 1, which no double holds exactly, so this passes only if a qint64
    // stored in the value is read as an integer and not through a double.
    EXPECT_EQ(castToType<qint64>(QJsonValue(qint64(9007199254740993LL))), std::optional<qint64>(9007199254740993LL));
    EXPECT_EQ(castToType<QString>(QJsonValue(QStringLiteral("x"))), std::optional<QString>(QStringLiteral("x")));
    EXPECT_EQ(castToType<bool>(QJsonValue(true)), std::optional<bool>(true));
}

TEST(CastToType, NoneGivesNone)
{
    // Null, undefined and an invalid variant give an empty optional rather than throwing.
    EXPECT_FALSE(castToType<qint64>(QJsonValue()));
    EXPECT_FALSE(castToType<QString>(QJsonValue(QJsonValue::Undefined)));
    EXPECT_FALSE(castToType<double>(QVariant()));
}

TEST(CastToType, AValueOfAnotherTypeFails)
{
    // 2.5 has a fraction, 1e12 is whole but above int's top of about 2.1e9, and 1e300 is beyond
    // qint64; strings are never parsed into numbers or bools.
    EXPECT_THROW(castToType<qint64>(QJsonValue(2.5)), std::invalid_argument);
    EXPECT_THROW(castToType<qint64>(QJsonValue(QStringLiteral("2"))), std::invalid_argument);
    EXPECT_THROW(castToType<int>(QJsonValue(1e12)), std::invalid_argument);
    EXPECT_THROW(castToType<qint64>(QJsonValue(1e300)), std::invalid_argument);
    EXPECT_THROW(castToType<QString>(QJsonValue(5)), std::invalid_argument);
    EXPECT_THROW(castToType<bool>(QJsonValue(QStringLiteral("true"))), std::invalid_argument);
    EXPECT_THROW(castToType<double>(QJsonValue(QStringLiteral("1.5"))), std::invalid_argument);
}

TEST(CastToType, VariantsFollowTheSameRule)
{
    EXPECT_EQ(castToType<double>(QVariant(3)), std::optional<double>(3.0));
    EXPECT_EQ(castToType<qint64>(QVariant(2.0)), std::optional<qint64>(2));
    // 2147483647.0 is exactly the largest int, the upper edge that is still accepted.
    EXPECT_EQ(castToType<int>(QVariant(2147483647.0)), std::optional<int>(2147483647));
    EXPECT_EQ(castToType<QString>(QVariant(QStringLiteral("a"))), std::optional<QString>(QStringLiteral("a")));
    EXPECT_THROW(castToType<qint64>(QVariant(2.5)), std::invalid_argument);
    EXPECT_THROW(castToType<QString>(QVariant(5)), std::invalid_argument);
    // 2^40 is about 1.1e12, out of int's range, so it throws like the JSON case.
    EXPECT_THROW(castToType<int>(QVariant(qint64(1) << 40)), std::invalid_argument);
}

// ---- withoutNulls

TEST(WithoutNulls, KeepsTheValuesInOrder)
{
    // Only null entries go; the empty string stays, because empty is not null.
    EXPECT_EQ(withoutNulls(QVariantList { 1, QVariant(), QStringLiteral(""), QVariant(), 3 }),
        (QVariantList { 1, QStringLiteral(""), 3 }));
    EXPECT_EQ(withoutNulls(QJsonArray { 1, QJsonValue(), "a" }), (QJsonArray { 1, "a" }));
    // A list of optionals is unwrapped into a plain list of int.
    EXPECT_EQ(withoutNulls(QList<std::optional<int>> { 1, std::nullopt, 2 }), (QList<int> { 1, 2 }));

    JsonMap m;
    m.insert(QStringLiteral("z"), 1);
    m.insert(QStringLiteral("gone"), QJsonValue());
    m.insert(QStringLiteral("a"), QStringLiteral("x"));
    // The expected keys z then a show that the map keeps insertion order rather than sorting its
    // keys.
    EXPECT_EQ(withoutNulls(m).keys(), (QList<QString> { "z", "a" }));

    const QList<QPair<QString, QVariant>> row { { "b", 1 }, { "a", QVariant() }, { "c", 2 } };
    // Pairs are dropped by their value being null; the key plays no part.
    EXPECT_EQ(withoutNulls(row), (QList<QPair<QString, QVariant>> { { "b", 1 }, { "c", 2 } }));
}

// ---- texts

struct Overflow
{
    QString text;
    qsizetype limit;
    QString expected;
};

class MaybeHandleOverflow : public ::testing::TestWithParam<Overflow>
{
};

TEST_P(MaybeHandleOverflow, Shortens)
{
    EXPECT_EQ(maybeHandleOverflow(GetParam().text, GetParam().limit), GetParam().expected);
}

// The limit counts the characters kept before the ellipsis U+2026, so "Alexandra" at 4 gives
// "Alex…", and a limit of 0 on "Bo" leaves only the ellipsis.
INSTANTIATE_TEST_SUITE_P(Texts, MaybeHandleOverflow,
    ::testing::Values(Overflow { "Alexandra", 4, QStringLiteral("Alex") + QChar(0x2026) },
        Overflow { "Alexandra", 9, "Alexandra" }, // limit equal to the length
        Overflow { "Alexandra", 20, "Alexandra" }, Overflow { "", 0, "" }, Overflow { "Bo", 0, QString(QChar(0x2026)) },
        // Never half a character made of two UTF-16 units.
        Overflow { QStringLiteral("a\U0001F600b"), 2, QStringLiteral("a") + QChar(0x2026) }));

struct Capitalised
{
    QString text;
    QString expected;
};

class ToCapitalization : public ::testing::TestWithParam<Capitalised>
{
};

TEST_P(ToCapitalization, UpperCasesTheFirstLetterOfEachPiece)
{
    EXPECT_EQ(toCapitalization(GetParam().text), GetParam().expected);
}

// Pieces are split at whitespace only: "O'neil" stays one piece, the letters after the first are
// left as they are ("McDONALD"), doubled and leading spaces survive, and accented letters are
// upper-cased too.
INSTANTIATE_TEST_SUITE_P(Texts, ToCapitalization,
    ::testing::Values(Capitalised { "mary ann smith", "Mary Ann Smith" }, Capitalised { "mcDONALD", "McDONALD" },
        Capitalised { "", "" }, Capitalised { "o'neil  jr", "O'neil  Jr" }, Capitalised { " lead", " Lead" },
        Capitalised { QStringLiteral("élodie"), QStringLiteral("Élodie") }));

// A null or empty text or variant, or an empty optional, takes the default; a blank " " and a
// variant holding 0 are real values and are kept.
TEST(ValueOrDefault, TheEmptyTextButNotABlank)
{
    EXPECT_EQ(valueOrDefault(QString(), QStringLiteral("-")), QStringLiteral("-"));
    EXPECT_EQ(valueOrDefault(QStringLiteral(""), QStringLiteral("-")), QStringLiteral("-"));
    EXPECT_EQ(valueOrDefault(QStringLiteral(" "), QStringLiteral("-")), QStringLiteral(" "));
    EXPECT_EQ(valueOrDefault(std::optional<QString>(), QStringLiteral("-")), QStringLiteral("-"));
    EXPECT_EQ(valueOrDefault(std::optional<QString>(QStringLiteral("x")), QStringLiteral("-")), QStringLiteral("x"));
    EXPECT_EQ(valueOrDefault(QVariant(), QVariant(QStringLiteral("-"))), QVariant(QStringLiteral("-")));
    EXPECT_EQ(valueOrDefault(QVariant(QStringLiteral("")), QVariant(0)), QVariant(0));
    EXPECT_EQ(valueOrDefault(QVariant(0), QVariant(5)), QVariant(0));
    EXPECT_EQ(valueOrDefault(std::optional<int>(), 4), 4);
}

// ---- dates

struct DatePattern
{
    const char *pattern;
    const char *expected;
};

class DateTimeFormatPatterns : public ::testing::TestWithParam<DatePattern>
{
};

TEST_P(DateTimeFormatPatterns, FormatInTheLocale)
{
    // A morning time with single-digit day, month, hour and minute, so the zero padding of each
    // pattern shows.
    const QDateTime dt(QDate(2026, 3, 7), QTime(9, 5));
    EXPECT_EQ(dateTimeFormat(QString::fromLatin1(GetParam().pattern), dt, QStringLiteral("en_US")),
        QString::fromLatin1(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(Patterns, DateTimeFormatPatterns,
    ::testing::Values(DatePattern { "yyyy-MM-dd", "2026-03-07" }, DatePattern { "dd/MM/yyyy", "07/03/2026" },
        DatePattern { "yyyy/MM/dd", "2026/03/07" }));

TEST(DateTimeFormat, NoDateGivesTheEmptyText)
{
    // Both a missing and an invalid date give the null text, even for the "relative" pattern.
    EXPECT_EQ(dateTimeFormat(QStringLiteral("yyyy-MM-dd"), std::nullopt), QString());
    EXPECT_EQ(dateTimeFormat(QStringLiteral("relative"), QDateTime()), QString());
}

struct Relative
{
    qint64 secondsAgo;
    const char *english;
    const char *brief;
};

class RelativeTexts : public ::testing::TestWithParam<Relative>
{
protected:
    void SetUp() override { Clock::setInstance(&m_clock); }
    // Resetting to null matters because m_clock dies with the fixture, and a later test must not
    // read it.
    void TearDown() override { Clock::setInstance(nullptr); }
    FixedClock m_clock { QDateTime(QDate(2026, 6, 1), QTime(12, 0)) };
};

TEST_P(RelativeTexts, AreEnglish)
{
    // A negative secondsAgo moves the instant into the future.
    const QDateTime then = m_clock.nowLocal().addSecs(-GetParam().secondsAgo);
    EXPECT_EQ(dateTimeFormat(QStringLiteral("relative"), then, QStringLiteral("en")),
        QString::fromLatin1(GetParam().english));
    EXPECT_EQ(dateTimeFormat(QStringLiteral("relative"), then, QStringLiteral("en_short")),
        QString::fromLatin1(GetParam().brief));
}

// Boundaries by example: 30 * 3600 = 108000 s already reads "a day ago", 40 days "about a month
// ago", 400 days "about a year ago"; a future span says "from now" in the long form, while the
// short form "5 d" shows no direction.
INSTANTIATE_TEST_SUITE_P(Spans, RelativeTexts,
    ::testing::Values(Relative { 10, "a moment ago", "now" }, Relative { 60, "a minute ago", "1 min" },
        Relative { 10 * 60, "10 minutes ago", "10 min" }, Relative { 60 * 60, "about an hour ago", "~1 h" },
        Relative { 5 * 3600, "5 hours ago", "5 h" }, Relative { 30 * 3600, "a day ago", "~1 d" },
        Relative { 5 * 86400, "5 days ago", "5 d" }, Relative { 40 * 86400, "about a month ago", "~1 mo" },
        Relative { 90 * 86400, "3 months ago", "3 mo" }, Relative { 400 * 86400, "about a year ago", "~1 yr" },
        Relative { 3 * 365 * 86400, "3 years ago", "3 yr" }, Relative { -5 * 86400, "5 days from now", "5 d" }));

} // namespace

// Stands in for the platform launcher (outside the anonymous namespace, for moc).
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    // Each address the handler receives, in arrival order.
    QList<QUrl> opened;
public slots:
    void open(const QUrl &url) { opened.append(url); }
};

namespace {

// ---- launching addresses

TEST(LaunchURL, HandsTheAddressToTheLauncher)
{
    UrlCatcher catcher;
    // The slot is found by its name "open", which is why UrlCatcher needs moc.
    QDesktopServices::setUrlHandler(QStringLiteral("rostelatest"), &catcher, "open");
    EXPECT_NO_THROW(launchURL(QStringLiteral("rostelatest://record/12?x=1")));
    // Unset before the ASSERT, which returns early on failure, so the scheme is never left
    // pointing at a destroyed catcher.
    QDesktopServices::unsetUrlHandler(QStringLiteral("rostelatest"));
    ASSERT_EQ(catcher.opened.size(), 1);
    EXPECT_EQ(catcher.opened.first(), QUrl(QStringLiteral("rostelatest://record/12?x=1")));
}

TEST(LaunchURL, AFailedLaunchNamesTheAddress)
{
    // A process without a GUI has no launcher: the launch fails.
    try {
        // The message must start with "Could not launch ", then the address, then ": ".
        launchURL(QStringLiteral("mailto:office@example.org"));
        FAIL() << "expected a failure";
    } catch (const std::runtime_error &e) {
        EXPECT_TRUE(
            QString::fromUtf8(e.what()).startsWith(QStringLiteral("Could not launch mailto:office@example.org: ")))
            << e.what();
    }
}

} // namespace

#include "test_utilities.moc"
