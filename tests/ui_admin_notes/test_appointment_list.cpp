/*
 * Opens the appointment list page above the session selection for a chosen date and reads back
 * what its cards show. The data helper seeds one occurrence, five people and seven appointments,
 * each changing one thing, so each table case shows which rows the page keeps and what it shows in
 * place of a missing value. The shown helper walks the cards in display order. Further tests open
 * a prospect from a card, show the text of a failed read and check how the session and time labels
 * line up with their icons.
 */
#include "admin_notes_fixture.h"
#include "core/param_forms.h"
#include "ui/components/no_data_widget.h"
#include "ui/pages/admin_notes/appointment_list_widget.h"

#include <QLabel>
#include <QStyle>

// The day's prospect appointments as stored, and the way to each prospect.
namespace {
// One card as text. The defaulted operator== lets EXPECT_EQ compare whole lists, and PrintTo makes
// a failing comparison print the three fields instead of raw bytes.
struct Shown
{
    QString prospect, session, time;
    bool operator==(const Shown &) const = default;
};
void PrintTo(const Shown &s, std::ostream *os)
{
    *os << s.prospect.toStdString() << " | " << s.session.toStdString() << " | " << s.time.toStdString();
}

class AppointmentPage : public AdminNotesFixture
{
public:
    void data()
    {
        occurrence(7, kDate, "10:00 - 11:00", "Juniors");
        person(5, "Eve", "Prospect", QVariant(), 16);
        person(6, "Fay", "Taster", QVariant(), 16);
        person(7, "Gus", "Nameless", QVariant(), 16);
        person(8, "Hal", "Untimed", QVariant(), 16);
        person(9, "Ian", "Elsewhere", QVariant(), 16);
        appointment(-1, 5, 7, kDate, 0, "Trial", "10:00 - 11:00");          // the occurrence's name wins
        appointment(-2, 6, 8, kDate, 1, "Taster", "11:00 - 12:00");         // no occurrence on the device
        appointment(-3, 7, QVariant(), kDate, 0, "", "12:00 - 13:00");      // neither
        appointment(-4, 8, 8, kDate, 1, "Taster", "");                      // no time
        appointment(-5, 9, 7, kDate, 0, "Trial", "09:00 - 10:00", 2);       // another school
        // Person 404 has no Person row, so no table case lists this appointment.
        appointment(-6, 404, 7, kDate, 0, "Trial", "10:00 - 11:00");        // person not on the device
        appointment(-7, 5, 7, "2025-03-13", 0, "Trial", "10:00 - 11:00");   // another day
    }
    AppointmentListWidget *open(const QDate &date)
    {
        // The date goes in as a midnight DateTime, serialised the same way as any other route
        // parameter.
        openAbove(QStringLiteral("SessionSelect"), QStringLiteral("AppointmentList"),
            { { "showDate", serializeParam(QVariant(QDateTime(date, QTime(0, 0))), ParamType::DateTime) } });
        auto *w = page<AppointmentListWidget>();
        // Gives nullptr if the page is missing or has not loaded within five seconds, so each
        // caller's ASSERT_NE stops the test there.
        if (!w || !QTest::qWaitFor([&] { return w->loaded(); }, 5000))
            return nullptr;
        return w;
    }
    QList<Shown> shown(AppointmentListWidget *w) const
    {
        QList<Shown> out;
        // The loop has no bound. It stops at the first missing AppointmentCard_i, so the cards
        // must be numbered from 0 without gaps for all of them to be read.
        for (int i = 0;; ++i) {
            auto *card = w->findChild<QWidget *>(QStringLiteral("AppointmentCard_%1").arg(i));
            if (!card)
                return out;
            out.append({ card->findChild<QLabel *>("AppointmentProspect")->text(),
                card->findChild<QLabel *>("AppointmentSession")->text(),
                card->findChild<QLabel *>("AppointmentTime")->text() });
        }
    }
};

struct AppointmentListCase
{
    const char *label;
    qint64 clientId;
    QDate date;
    QList<Shown> expected;
};

class AppointmentListCases : public ::testing::TestWithParam<AppointmentListCase>, protected AppointmentPage
{
protected:
    void SetUp() override { setUpPages(); }
    void TearDown() override { tearDownPages(); }
};

class AppointmentListTest : public ::testing::Test, protected AppointmentPage
{
protected:
    void SetUp() override { setUpPages(); }
    void TearDown() override { tearDownPages(); }
};
}

TEST_P(AppointmentListCases, ShowsTheAppointmentsOfTheDayAndSchool)
{
    const AppointmentListCase &c = GetParam();
    data();
    // A client id of 0 stands for every school, as the every_school case shows by adding Ian of
    // school 2.
    FFAppState::instance().setClientId(int(c.clientId));
    AppointmentListWidget *w = open(c.date);
    ASSERT_NE(w, nullptr);
    // The title puts the date in dd/MM/yyyy form, for example "Appointments 12/03/2025".
    EXPECT_EQ(w->findChild<QLabel *>("AppointmentListTitle")->text(),
        QStringLiteral("Appointments ") + c.date.toString("dd/MM/yyyy"));
    EXPECT_EQ(shown(w), c.expected);
    // The empty-state widget must exist only when there are no cards.
    auto *empty = w->findChild<NoDataWidget *>("AppointmentListEmpty");
    if (c.expected.isEmpty()) {
        ASSERT_NE(empty, nullptr);
        EXPECT_EQ(empty->text(), "There are no prospect appointments today.");
    } else {
        EXPECT_EQ(empty, nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, AppointmentListCases,
    ::testing::Values(
        AppointmentListCase { "one_school", 1, QDate(2025, 3, 12),
            { { "Hal Untimed", "Taster", "  " }, { "Eve Prospect", "Juniors", "  10:00 - 11:00" },
                { "Fay Taster", "Taster", "  11:00 - 12:00" }, { "Gus Nameless", " - ", "  12:00 - 13:00" } } },
        AppointmentListCase { "every_school", 0, QDate(2025, 3, 12),
            { { "Hal Untimed", "Taster", "  " }, { "Ian Elsewhere", "Juniors", "  09:00 - 10:00" },
                { "Eve Prospect", "Juniors", "  10:00 - 11:00" }, { "Fay Taster", "Taster", "  11:00 - 12:00" },
                { "Gus Nameless", " - ", "  12:00 - 13:00" } } },
        AppointmentListCase { "another_day", 1, QDate(2025, 3, 13), { { "Eve Prospect", "Trial", "  10:00 - 11:00" } } },
        AppointmentListCase { "a_day_without_any", 1, QDate(2025, 4, 1), {} }),
    [](const auto &info) { return std::string(info.param.label); });

// With every school shown, card 1 is Ian, who sorts after Hal's untimed card.
TEST_F(AppointmentListTest, ACardOpensTheProspectWithTheCurrentSchool)
{
    data();
    FFAppState::instance().setClientId(0);
    AppointmentListWidget *w = open(QDate(2025, 3, 12));
    ASSERT_NE(w, nullptr);
    click(w->findChild<QWidget *>("AppointmentCard_1")); // Ian, of school 2
    ASSERT_TRUE(waitRoute("ProspectDetails"));
    EXPECT_EQ(placeholder()->params().value("personId").toLongLong(), 9);
    // The prospect opens with the current client id, 0, not with the school 2 of Ian's
    // appointment.
    EXPECT_EQ(placeholder()->params().value("clientId").toLongLong(), 0);
    // The details page is pushed on top of the list, so the two pages below it stay.
    EXPECT_EQ(router()->depth(), 3);
}

// A read that failed is said as a failure, never as a day without appointments.
TEST_F(AppointmentListTest, AFailedReadSaysSoAndNotThatThereAreNone)
{
    data();
    // With the table gone, the page's read fails.
    exec("DROP TABLE Appointment");
    AppointmentListWidget *w = open(QDate(2025, 3, 12));
    ASSERT_NE(w, nullptr);
    auto *empty = w->findChild<NoDataWidget *>("AppointmentListEmpty");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->text(), "The appointments could not be read.");
    EXPECT_EQ(snackBar(), "The appointments could not be read.");
}

namespace {
// Where a label's text begins, in `in`'s coordinates.
int textLeft(const QLabel *label, const QWidget *in)
{
    // Places a box of the text's measured width and height inside the label's contents under the
    // label's own alignment. For example, right-aligned text in a wide label starts far from the
    // label's left edge.
    const QRect r = QStyle::alignedRect(label->layoutDirection(), label->alignment(),
        QSize(label->fontMetrics().horizontalAdvance(label->text()), label->fontMetrics().height()),
        label->contentsRect());
    return label->mapTo(in, r.topLeft()).x();
}
}

// The session's name stands beside its event icon, as the time stands beside its clock.
TEST_F(AppointmentListTest, TheSessionNameStandsBesideItsIcon)
{
    data();
    FFAppState::instance().setClientId(1);
    AppointmentListWidget *w = open(QDate::fromString(kDate, Qt::ISODate));
    ASSERT_NE(w, nullptr);
    // A wide window, with its posted layout events applied, so the labels have their final
    // geometry before they are measured.
    w->window()->resize(1280, 800);
    QCoreApplication::sendPostedEvents();
    auto *card = w->findChild<QWidget *>(QStringLiteral("AppointmentCard_0"));
    ASSERT_NE(card, nullptr);
    auto *session = card->findChild<QLabel *>("AppointmentSession");
    auto *time = card->findChild<QLabel *>("AppointmentTime");
    ASSERT_TRUE(session && time);
    // Each text's icon sits just left of the label holding it.
    const int sessionGap = textLeft(session, card) - session->mapTo(card, QPoint(0, 0)).x();
    const int timeGap = textLeft(time, card) - time->mapTo(card, QPoint(0, 0)).x();
    EXPECT_LE(sessionGap, 4) << sessionGap;
    EXPECT_LE(qAbs(textLeft(session, card) - textLeft(time, card)), 4); // both lines start together
    EXPECT_LE(timeGap, 4) << timeGap;
}
