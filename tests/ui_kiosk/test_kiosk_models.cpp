/*
 * Runs the kiosk's models against the fixture's database, with no page involved. It covers the
 * birth months and days that get enabled, the profiles for a chosen birth date, and the QR code's
 * location title and payload. Each setup seeds four people, with people 1 to 3 in today's Juniors
 * occurrence and Di left out, and two locations, one of them with an empty name. A month or day
 * that a model chooses goes into the app state, and the next read depends on it.
 */
#include "kiosk_fixture.h"

#include "ui/pages/kiosk/day_page_model.h"
#include "ui/pages/kiosk/month_page_model.h"
#include "ui/pages/kiosk/qr_code_model.h"
#include "ui/pages/kiosk/select_profile_model.h"

namespace {
// The models of the touchscreen way in and of the QR code, without pages.
class KioskModelTest : public KioskTest
{
protected:
    void SetUp() override
    {
        KioskTest::SetUp();
        person(1, "Ada", "Lovelace", "2012-03-09", 16);
        person(2, "Bob", "Brown", "2010-03-09");
        person(3, "Cy", "Stone", "2011-07-04");
        person(4, "Di", "NotLinked", "2010-11-20");
        occurrence(100, kToday, "10:00 - 11:00", "Juniors", 1, 1);
        for (qint64 id : { 1, 2, 3 })
            sessionPerson(100, id);
        // Location 3 has an empty name, which the QR title test turns into the scan hint.
        exec("INSERT INTO SessionLocation (LocationId, ClientId, LocationName) VALUES (1, 1, 'Main Hall'), "
             "(3, 1, '')");
    }

    // Labels of the enabled cells, in the order the model returned them.
    static QStringList enabled(const QList<GridCellData> &cells)
    {
        QStringList out;
        for (const GridCellData &c : cells)
            if (c.enabled)
                out << c.label;
        return out;
    }
};
}

TEST_F(KioskModelTest, MonthsEnableTheBirthMonthsOfWhoCanCheckInNow)
{
    const QList<GridCellData> months = runSync(MonthPageModel::readMonths(1));
    ASSERT_EQ(months.size(), 12);
    EXPECT_EQ(months[2].label, QStringLiteral("March"));
    EXPECT_EQ(months[2].value, 3);
    // Ada and Bob were born in March and Cy in July; Di's November stays off because she is not in
    // today's session.
    EXPECT_EQ(enabled(months), (QStringList { "March", "July" }));
    // Di joins today's session: November opens.
    sessionPerson(100, 4);
    EXPECT_EQ(enabled(runSync(MonthPageModel::readMonths(1))), (QStringList { "March", "July", "November" }));
}

TEST_F(KioskModelTest, ChosenMonthAndDayLeadTheNextReads)
{
    MonthPageModel::chooseMonth(3);
    EXPECT_EQ(FFAppState::instance().month(), 3);
    // Thirty-one days because the remembered month is March; only the 9th, the birthday Ada and
    // Bob share, is enabled.
    const QList<GridCellData> days = runSync(DayPageModel::readDays(1));
    EXPECT_EQ(days.size(), 31);
    EXPECT_EQ(enabled(days), QStringList { "9" });

    DayPageModel::chooseDay(9);
    EXPECT_EQ(FFAppState::instance().day(), 9);
    const std::optional<QList<ProfileChoice>> people = runSync(SelectProfileModel::readProfiles(1));
    ASSERT_TRUE(people.has_value());
    QList<qint64> ids;
    for (const ProfileChoice &p : *people)
        ids << p.personId;
    // Sorted, so the check does not depend on the order the profiles come back in.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (QList<qint64> { 1, 2 }));
}

TEST_F(KioskModelTest, TheQrCodeNamesItsLocationOrGivesTheHint)
{
    EXPECT_EQ(runSync(QRCodeModel::readLocationName(1)), std::optional<QString>(QStringLiteral("Main Hall")));
    // An id with no location row gives nullopt.
    EXPECT_EQ(runSync(QRCodeModel::readLocationName(77)), std::nullopt);
    EXPECT_EQ(qrCodeLocationTitle(runSync(QRCodeModel::readLocationName(1))), QStringLiteral("Main Hall"));
    EXPECT_EQ(qrCodeLocationTitle(runSync(QRCodeModel::readLocationName(3))),
        QStringLiteral("Please scan using the student app"));
    // The payload ends with the location id and the date of the fixed clock.
    EXPECT_TRUE(QRCodeModel::payloadFor(1).endsWith(QStringLiteral("?locationid=1&currentdate=2026-03-12")));
}
