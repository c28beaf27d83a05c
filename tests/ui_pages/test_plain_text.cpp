#include "pages_fixture.h"

#include "support/qt_printers.h"
#include "ui/pages/people/record_parts.h"

#include <functional>
#include <gtest/gtest.h>

// Names, sessions, schools, locations, tags and notes come from the server or
// from a person: every page shows them as written, never read as markup.
namespace {

struct PageCase
{
    const char *label;
    QString route;
    FFQueryParams params;
    // Texts the page shows, markup and all, once it has read them.
    QStringList shows;
    // Steps on the opened page before its texts are read (a tap that opens more).
    std::function<void(FFRouter *)> then = {};
};

class PlainTextPages : public PagesTest<::testing::TestWithParam<PageCase>> {};

// A record's sections, each opened once its list has been read.
void openSections(FFRouter *router)
{
    QWidget *page = router->currentPage();
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->findChild<QWidget *>(QStringLiteral("RecordName")); }, 5000));
    for (RecordPanel *panel : page->findChildren<RecordPanel *>())
        panel->setOpen(true);
}

FFQueryParams registerParams()
{
    return { { "sessionId", "5" }, { "sessionDate", PagesFixture::kToday }, { "sessionName", marked("Juniors") },
        { "clientId", "1" }, { "sessionTime", "09:00 - 10:00" }, { "sessionType", "2" }, { "bookingEnabled", "true" } };
}
}

TEST_P(PlainTextPages, ShowMarkupAsWritten)
{
    const PageCase &c = GetParam();
    FFRouter *router = open(c.route, c.params);
    ASSERT_TRUE(QTest::qWaitFor([&] { return router->currentRouteName() == c.route; }, 5000));
    if (c.then)
        c.then(router);
    // The page shows the marked texts, tags and all.
    const auto missing = [&] {
        const QString all = shownTexts().join(QStringLiteral(" | "));
        QStringList out;
        for (const QString &t : c.shows)
            if (!all.contains(t))
                out << t;
        return out;
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return missing().isEmpty(); }, 5000))
        << "not shown: " << missing().join(QStringLiteral(", ")).toStdString()
        << "\nshown: " << shownTexts().join(QStringLiteral(" | ")).toStdString();
    // Every label with markup in its text shows the markup.
    EXPECT_EQ(labelsReadingMarkup(), QStringList());
}

INSTANTIATE_TEST_SUITE_P(Pages, PlainTextPages,
    ::testing::Values(PageCase { "Home", "Home", {}, { marked("North") } },
        PageCase { "SchoolSelect", "SchoolSelect", {}, { marked("North"), marked("South") } },
        PageCase { "SessionSelect", "SessionSelect", {}, { marked("Juniors"), marked("Hall") } },
        PageCase { "AdminAttendance", "AdminAttendance", registerParams(),
            { marked("Juniors"), QStringLiteral("<b>Ann</b>"), QStringLiteral("<b>Pat</b>") } },
        PageCase { "CrossTraining", "CrossTraining",
            { { "sessionDate", PagesFixture::kToday }, { "sessionId", "5" }, { "sessionName", marked("Juniors") },
                { "sessionTime", "09:00 - 10:00" }, { "clientId", "1" } },
            { marked("Cal") + QStringLiteral(" ") + marked("Fox") } },
        PageCase { "AppointmentList", "AppointmentList", { { "showDate", "2026-03-12T12:00:00.000" } },
            { marked("Pat") + QStringLiteral(" ") + marked("Ray"), marked("Juniors") } },
        PageCase { "StudentNote", "StudentNote",
            { { "personId", "1" }, { "fullName", marked("Ann Lee") }, { "clientId", "1" } }, { marked("Ann Lee") } },
        PageCase { "PersonDetails", "PersonDetails", { { "personId", "1" }, { "clientId", "1" } },
            { marked("Ann") + QStringLiteral(" ") + marked("Lee"), marked("Medal"), marked("Blue belt"), marked("Mum"),
                marked("Asthma"), marked("Juniors") },
            openSections },
        PageCase { "ProspectDetails", "ProspectDetails", { { "personId", "2" }, { "clientId", "1" } },
            { marked("Pat") + QStringLiteral(" ") + marked("Ray") }, openSections },
        PageCase { "CreateNewPerson", "CreateNewPerson", { { "currentClientId", "1" } }, { marked("North") } },
        PageCase { "Profile", "Profile",
            { { "studentId", "1" }, { "studentFullName", marked("Ann Lee") }, { "locationId", "1" },
                { "previousPage", "BarcodeScan" } },
            { marked("Ann Lee"), marked("Juniors"), marked("Seniors") } },
        PageCase { "SelectProfile", "SelectProfile", { { "originalPage", "BarcodeScan" }, { "locationId", "1" } },
            { QStringLiteral("<b>Ann</b>") } },
        PageCase { "QRCode", "QRCode", { { "locationId", "1" } }, { marked("Hall") } }),
    [](const auto &info) { return std::string(info.param.label); });
