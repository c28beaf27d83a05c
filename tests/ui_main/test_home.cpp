/*
 * Tests of the Home page and of the school chooser opened from it, each run in the MainRoadTest
 * fixture. HomePage::SetUp replaces the stored state with a signed-in one whose current school is
 * 5 "Alpha", and adds Client rows for 5 and 6. Each test then seeds rows with exec, opens the
 * window on Home through open() and waits for the page's opening before clicking or reading.
 * Parameterised suites cover the new-version notice, the route each button pushes, the chooser's
 * column count by width, and what tapping a school changes in FFAppState, the router stack and the
 * stored values.
 */
#include "main_fixture.h"

#include "core/clock.h"
#include "ui/components/company_logo_widget.h"
#include "ui/components/varn_footer_widget.h"
#include "ui/pages/main/home_widget.h"
#include "ui/pages/main/school_select_widget.h"
#include "ui/pages/main/shimmer_overlay.h"
#include "support/gui/placeholder_page.h"
#include "ui/tessel/ff_button_widget.h"
#include "ui/tessel/tessel_icon_button.h"

#include <QLabel>

namespace {

class HomePage : public MainRoadTest
{
protected:
    // Shared start for every test in this file and in the fixtures derived from it, including the
    // chooser tests.
    void SetUp() override
    {
        // The base setup runs first; only after it are the stored state and the rows put in place.
        MainRoadTest::SetUp();
        QMap<QString, QString> v = signedIn();
        v.insert("ff_clientId", "5");
        v.insert("ff_clientName", "Alpha");
        restoreState(v);
        // Two schools exist so that the tests can tell the current school's rows (5) from another
        // school's rows (6).
        exec("INSERT INTO Client (ClientId, ClientName) VALUES (5, 'Alpha'), (6, 'Bravo')");
    }

    // Uses EXPECT rather than ASSERT because gtest's ASSERT macros return void and cannot be used
    // in a function that returns a pointer. Callers check the result with ASSERT_NE themselves.
    HomeWidget *open()
    {
        openWindow("Home");
        auto *home = page<HomeWidget>();
        EXPECT_NE(home, nullptr);
        // The null check inside the lambda means a missing page makes the wait time out instead of
        // dereferencing null.
        EXPECT_TRUE(QTest::qWaitFor([&] { return home && home->openingDone(); }, 5000));
        return home;
    }

    // Formatted as yyyy-MM-dd, the same form the SessionDate column is given. The date comes from
    // Clock, so it follows whatever clock instance the fixture has set.
    static QString today() { return Clock::instance().nowLocal().date().toString("yyyy-MM-dd"); }

    // The location and session ids are fixed at 31 and 401. Only the owning ClientId changes, and
    // that is what the school-filter cases depend on.
    void addSessionToday(qint64 clientId)
    {
        exec("INSERT INTO SessionLocation (LocationId, ClientId, LocationName) VALUES (31, ?, 'Main Hall')",
            { clientId });
        exec("INSERT INTO SessionInstance (SessionId, SessionDate, SessionType, LocationId, Time, Name, ClientId) "
             "VALUES (401, ?, 1, 31, '18:00', 'Juniors', ?)",
            { today(), clientId });
    }
};

// One row of the version table. The case name becomes the test's name suffix.
struct VersionCase
{
    const char *name;
    const char *stored; // "AppVersion" of the current school, or null
    // Whether the "New Version Available" notice is expected to be visible.
    bool notice;
};

class HomeVersion : public HomePage, public ::testing::WithParamInterface<VersionCase>
{
};

TEST_P(HomeVersion, NoticeOnlyForANewerAnnouncedVersion)
{
    // A null stored value inserts no row for school 5. This is how "None" differs from "Empty",
    // which stores an empty string.
    if (GetParam().stored)
        exec("INSERT INTO AppSetting (ClientId, Key, Value) VALUES (5, 'AppVersion', ?)", { GetParam().stored });
    // Another school's announcement does not count.
    exec("INSERT INTO AppSetting (ClientId, Key, Value) VALUES (6, 'AppVersion', '9.9')");
    HomeWidget *home = open();
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(home->versionNotice()->isVisible(), GetParam().notice);
    EXPECT_EQ(home->model()->appVersion, GetParam().stored && *GetParam().stored ? GetParam().stored : "0.0.0.0");
    if (GetParam().notice) {
        // A visible notice also runs its shimmer animation.
        EXPECT_TRUE(home->versionNotice()->findChild<ShimmerOverlay *>()->running());
        QStringList texts;
        for (QLabel *l : home->versionNotice()->findChildren<QLabel *>())
            texts << l->text();
        EXPECT_TRUE(texts.contains("New Version Available"));
        EXPECT_TRUE(texts.contains("Please update"));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, HomeVersion,
    ::testing::Values(VersionCase { "Newer", "1.5.5.13", true }, VersionCase { "Major", "2", true },
        VersionCase { "Same", "1.5.5.12", false }, VersionCase { "Older", "1.5.5", false },
        VersionCase { "Empty", "", false }, VersionCase { "None", nullptr, false }),
    [](const ::testing::TestParamInfo<VersionCase> &i) { return std::string(i.param.name); });

// The button texts are compared exactly, leading spaces included.
TEST_F(HomePage, NamesTheCurrentSchool)
{
    HomeWidget *home = open();
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(home->findChild<QLabel *>("HomeSchoolName")->text(), "Alpha");
    EXPECT_EQ(home->findChild<QLabel *>("HomeSchoolId")->text(), "5");
    EXPECT_TRUE(home->findChild<CompanyLogoWidget *>()->showingBuiltIn());
    EXPECT_EQ(home->findChild<QLabel *>("HomeCaption")->text(), "Choose Method of Registration");
    EXPECT_EQ(home->findChild<FFButtonWidget *>("HomeSelfCheckIn")->text(), " Self Check-in");
    EXPECT_EQ(home->findChild<FFButtonWidget *>("HomeDisplayQRCode")->text(), "Display QR Code");
    EXPECT_EQ(home->findChild<FFButtonWidget *>("HomeAdminMode")->text(), "  Admin Mode");
    // The top bar: add-person and settings, no back, log-out or refresh.
    EXPECT_NE(home->findChild<TesselIconButton *>("IconBarAddPerson"), nullptr);
    EXPECT_NE(home->findChild<TesselIconButton *>("IconBarSettings"), nullptr);
    EXPECT_EQ(home->findChild<TesselIconButton *>("IconBarBack"), nullptr);
    EXPECT_EQ(home->findChild<TesselIconButton *>("IconBarLogOut"), nullptr);
    EXPECT_EQ(home->findChild<TesselIconButton *>("IconBarRefresh"), nullptr);
    // A notification redraws the school.
    FFAppState::instance().update([] { FFAppState::instance().setClientName("Alpha East"); });
    // The check follows the update with no flush or wait, so the label must be redrawn
    // synchronously when the state notifies.
    EXPECT_EQ(home->findChild<QLabel *>("HomeSchoolName")->text(), "Alpha East");
}

// ---- the ways out

struct WayCase
{
    const char *name;
    const char *control; // object name of the button
    // A value of 0 seeds nothing. Any other value is passed as the session's ClientId, for example
    // 6 for another school's session.
    int sessionsTodayOfSchool; // 0: none; else the school id of one session today
    const char *route;
    // nullopt means the route takes no hasLessons parameter, so it is not checked.
    std::optional<bool> hasLessons;
};

class HomeWays : public HomePage, public ::testing::WithParamInterface<WayCase>
{
};

TEST_P(HomeWays, PushTheirRoute)
{
    const WayCase &c = GetParam();
    if (c.sessionsTodayOfSchool)
        addSessionToday(c.sessionsTodayOfSchool);
    HomeWidget *home = open();
    ASSERT_NE(home, nullptr);
    QWidget *control = home->findChild<QWidget *>(c.control);
    ASSERT_NE(control, nullptr) << c.control;
    QTest::mouseClick(control, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_router->currentRouteName() == c.route; }, 3000))
        << m_router->currentRouteName().toStdString();
    // The route is pushed above Home rather than replacing it.
    EXPECT_EQ(m_router->stackRouteNames(), (QStringList { "Home", c.route }));
    if (c.hasLessons) {
        // In this fixture the target routes are served by PlaceholderPage, which keeps the
        // parameters it was opened with.
        auto *target = page<PlaceholderPage>();
        ASSERT_NE(target, nullptr);
        EXPECT_EQ(target->params().value("hasLessons"), QVariant(*c.hasLessons));
        // The flag is also carried in the route location's text.
        EXPECT_TRUE(m_router->currentLocation().contains(*c.hasLessons ? "hasLessons=true" : "hasLessons=false"));
    }
}

// "KioskOtherSchoolsSession" expects false: a session today counts only when it belongs to the
// current school 5.
INSTANTIATE_TEST_SUITE_P(Cases, HomeWays,
    ::testing::Values(WayCase { "KioskNoSessions", "HomeSelfCheckIn", 0, "SelfCheckInModes", false },
        WayCase { "KioskSessionToday", "HomeSelfCheckIn", 5, "SelfCheckInModes", true },
        WayCase { "KioskOtherSchoolsSession", "HomeSelfCheckIn", 6, "SelfCheckInModes", false },
        WayCase { "QrNoSessions", "HomeDisplayQRCode", 0, "QRCodeLocation", false },
        WayCase { "QrSessionToday", "HomeDisplayQRCode", 5, "QRCodeLocation", true },
        WayCase { "AdminWithoutPin", "HomeAdminMode", 0, "SessionSelect", std::nullopt },
        WayCase { "LogoBox", "HomeLogoBox", 0, "SchoolSelect", std::nullopt },
        WayCase { "Settings", "IconBarSettings", 0, "SettingsMain", std::nullopt }),
    [](const ::testing::TestParamInfo<WayCase> &i) { return std::string(i.param.name); });

TEST_F(HomePage, AddPersonOpensTheFormForTheCurrentSchool)
{
    HomeWidget *home = open();
    ASSERT_NE(home, nullptr);
    QTest::mouseClick(home->findChild<TesselIconButton *>("IconBarAddPerson"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_router->currentRouteName() == "CreateNewPerson"; }, 3000));
    // The current school set in SetUp is passed to the form as currentClientId.
    EXPECT_EQ(page<PlaceholderPage>()->params().value("currentClientId").toLongLong(), 5);
}

TEST_F(HomePage, AllSchoolsTakeEverySchoolsSessions)
{
    restoreState([] {
        auto v = signedIn();
        // A clientId of 0 is expected to mean all schools, so school 6's session alone makes
        // hasLessons true.
        v.insert("ff_clientId", "0");
        return v;
    }());
    addSessionToday(6);
    HomeWidget *home = open();
    ASSERT_NE(home, nullptr);
    QTest::mouseClick(home->findChild<QWidget *>("HomeSelfCheckIn"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_router->currentRouteName() == "SelfCheckInModes"; }, 3000));
    EXPECT_EQ(page<PlaceholderPage>()->params().value("hasLessons"), QVariant(true));
}

TEST_F(HomePage, FooterDoubleTapOpensThePinLockAndThePinReturnsHome)
{
    HomeWidget *home = open();
    ASSERT_NE(home, nullptr);
    // Home is left for another page and returned to before the double-tap, so the gesture is
    // exercised on a page that has been shown again.
    m_router->push("SelfCheckInModes");
    flush();
    auto *footer = home->findChild<VarnFooterWidget *>();
    ASSERT_NE(footer, nullptr);
    m_router->pop();
    flush();
    QTest::mouseDClick(footer, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return pinLock() != nullptr; }, 3000));
    QTest::keyClicks(pinLock(), kPin);
    ASSERT_TRUE(QTest::qWaitFor([&] { return pinLock() == nullptr; }, 3000));
    flush();
    // Entering the PIN pushes a new Home on top of the one already there, giving two Home entries.
    EXPECT_EQ(m_router->stackRouteNames(), (QStringList { "Home", "Home" }));
}

TEST_F(HomePage, BackGestureLeavesThePage)
{
    open();
    m_router->push("Home");
    flush();
    // Home does not consume the back gesture, and the stack keeps its depth of 2.
    EXPECT_FALSE(m_router->handleBack());
    EXPECT_EQ(m_router->depth(), 2);
}

// ---- the school chooser

class SchoolChooser : public HomePage
{
protected:
    // Adds three more schools, for five in all, and a logo setting for school 6, then opens the
    // chooser at the given width.
    SchoolSelectWidget *openChooser(int width)
    {
        exec("INSERT INTO Client (ClientId, ClientName) VALUES (4, 'Charlie'), (8, 'Delta'), (9, 'Echo')");
        exec("INSERT INTO AppSetting (ClientId, Key, Value) VALUES (6, 'CompanyLogo', 'https://logos.invalid/b.png')");
        open();
        // The window is resized before the push, so the chooser lays out at that width from the
        // start.
        m_window->resize(width, 900);
        m_router->push("SchoolSelect");
        auto *chooser = page<SchoolSelectWidget>();
        EXPECT_NE(chooser, nullptr);
        // The null check in the lambda keeps a missing page from being dereferenced during the
        // wait.
        EXPECT_TRUE(QTest::qWaitFor([&] { return chooser && !chooser->loading(); }, 3000));
        flush();
        return chooser;
    }
};

struct WidthCase
{
    int width;
    int columns;
};

class SchoolChooserColumns : public SchoolChooser, public ::testing::WithParamInterface<WidthCase>
{
};

// The boundary is at 600: a width of 599 gives 2 columns, and 600 gives 4.
TEST_P(SchoolChooserColumns, FourFromSixHundredElseTwo)
{
    SchoolSelectWidget *chooser = openChooser(GetParam().width);
    ASSERT_NE(chooser, nullptr);
    ASSERT_EQ(chooser->width(), GetParam().width);
    EXPECT_EQ(chooser->columnCount(), GetParam().columns);
}

INSTANTIATE_TEST_SUITE_P(Widths, SchoolChooserColumns,
    ::testing::Values(WidthCase { 599, 2 }, WidthCase { 600, 4 }, WidthCase { 1024, 4 }, WidthCase { 500, 2 }));

TEST_F(SchoolChooser, TilesInNameOrderWithTheCurrentSchoolFramed)
{
    SchoolSelectWidget *chooser = openChooser(800);
    ASSERT_NE(chooser, nullptr);
    EXPECT_EQ(chooser->findChild<QLabel *>("SchoolSelectTitle")->text(), "Select your school");
    EXPECT_EQ(chooser->findChild<QLabel *>("SchoolSelectSubtitle")->text(), "Application Settings will be applied");
    QStringList names;
    for (const QrySchoolSelectRow &r : chooser->schools())
        names << r.clientName();
    // The tiles are sorted by school name, not by id; for example, Charlie (4) comes after Bravo
    // (6).
    EXPECT_EQ(names, (QStringList { "Alpha", "Bravo", "Charlie", "Delta", "Echo" }));
    const TesselTheme &theme = TesselTheme::of(chooser);
    // Only the current school's tile (5) gets the primary colour. Every other tile uses tertiary.
    EXPECT_EQ(chooser->tileBorder(5), theme.primary());
    EXPECT_EQ(chooser->tileBorder(6), theme.tertiary());
    EXPECT_EQ(chooser->tileBorder(9), theme.tertiary());
}

TEST_F(SchoolChooser, NoSchoolChosenFramesNoTile)
{
    // signedIn() without the ff_clientId entry that SetUp added, so no school is current.
    restoreState(signedIn());
    SchoolSelectWidget *chooser = openChooser(800);
    ASSERT_NE(chooser, nullptr);
    const TesselTheme &theme = TesselTheme::of(chooser);
    for (const QrySchoolSelectRow &r : chooser->schools())
        EXPECT_EQ(chooser->tileBorder(r.clientId()), theme.tertiary());
}

struct ChoiceCase
{
    const char *name;
    qint64 clientId;
    const char *clientName;
    const char *logo;
};

class SchoolChoice : public SchoolChooser, public ::testing::WithParamInterface<ChoiceCase>
{
};

TEST_P(SchoolChoice, TapMakesItCurrentAndOpensAFreshHome)
{
    const ChoiceCase &c = GetParam();
    // Version 1.6 is announced only for the school being tapped. Seeing the notice on the new Home
    // therefore proves the page read the new school's settings.
    exec("INSERT INTO AppSetting (ClientId, Key, Value) VALUES (?, 'AppVersion', '1.6')", { c.clientId });
    SchoolSelectWidget *chooser = openChooser(800);
    ASSERT_NE(chooser, nullptr);
    int notifications = 0;
    QObject::connect(&FFAppState::instance(), &FFAppState::changed, chooser, [&] { ++notifications; });
    QWidget *tile = chooser->findChild<QWidget *>(QStringLiteral("SchoolTile_%1").arg(c.clientId));
    ASSERT_NE(tile, nullptr);
    QTest::mouseClick(tile, Qt::LeftButton);
    // The id, name and logo change with exactly one notification, not one for each field.
    EXPECT_EQ(notifications, 1);
    auto *home = waitForPage<HomeWidget>("Home");
    ASSERT_NE(home, nullptr);
    // Choosing a school leaves Home as the only entry on the stack, rather than pushing it on top
    // of the chooser.
    EXPECT_EQ(m_router->stackRouteNames(), QStringList { "Home" });
    const FFAppState &s = FFAppState::instance();
    EXPECT_EQ(s.clientId(), c.clientId);
    EXPECT_EQ(s.clientName(), c.clientName);
    EXPECT_EQ(s.companyLogo(), c.logo);
    // The new home page reads the new school's announcement.
    ASSERT_TRUE(QTest::qWaitFor([&] { return home->openingDone(); }, 3000));
    EXPECT_TRUE(home->versionNotice()->isVisible());
    EXPECT_EQ(home->findChild<QLabel *>("HomeSchoolName")->text(), c.clientName);
    if (QString(c.logo).isEmpty()) {
        EXPECT_TRUE(home->findChild<CompanyLogoWidget *>()->showingBuiltIn());
    }
    // The store is written asynchronously, so the test waits for pending writes before reading the
    // stored values.
    runSync(FFAppState::instance().waitForWrites());
    EXPECT_EQ(store->values.value("ff_clientId"), QString::number(c.clientId));
    EXPECT_EQ(store->values.value("ff_clientName"), c.clientName);
    EXPECT_EQ(store->values.value("ff_companyLogo"), c.logo);
}

INSTANTIATE_TEST_SUITE_P(Cases, SchoolChoice,
    ::testing::Values(ChoiceCase { "WithoutLogo", 9, "Echo", "" },
        ChoiceCase { "WithLogo", 6, "Bravo", "https://logos.invalid/b.png" }),
    [](const ::testing::TestParamInfo<ChoiceCase> &i) { return std::string(i.param.name); });

TEST_F(SchoolChooser, BackGestureReturnsToHome)
{
    openChooser(800);
    // The chooser consumes the back gesture and pops back to Home.
    EXPECT_TRUE(m_router->handleBack());
    flush();
    EXPECT_EQ(m_router->stackRouteNames(), QStringList { "Home" });
}

} // namespace

// The logo lies in the middle of its 130 box, whole, inside the frame.
TEST_F(HomePage, TheLogoIsCentredInsideItsFrame)
{
    HomeWidget *home = open();
    ASSERT_NE(home, nullptr);
    auto *box = home->findChild<QWidget *>("HomeLogoBox");
    auto *image = home->findChild<QWidget *>("CompanyLogoImage"); // the built-in icon fills it
    ASSERT_TRUE(box && image);
    QCoreApplication::sendPostedEvents(); // the layout places it
    EXPECT_EQ(box->size(), QSize(130, 130));
    const QRect picture(image->mapTo(box, QPoint(0, 0)), image->size());
    // The box's outer 2 pixels on each side belong to the frame, so the picture must fit within
    // the inset rectangle.
    const QRect inside = box->rect().adjusted(2, 2, -2, -2); // within the 2-pixel frame
    EXPECT_TRUE(inside.contains(picture)) << picture.x() << "," << picture.y() << " " << picture.width() << "x"
                                          << picture.height();
    // QRect::right() is left + width - 1, so the right margin is box width - 1 - right. For
    // example, a 100-wide picture at x 15 in the 130 box has right() 114 and margins 15 and 15.
    EXPECT_LE(qAbs(picture.left() - (box->width() - 1 - picture.right())), 1);
    EXPECT_LE(qAbs(picture.top() - (box->height() - 1 - picture.bottom())), 1);
    EXPECT_GE(picture.width(), 100); // still the logo's size, not a thumbnail
}
