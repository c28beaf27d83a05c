/*
 * Tests the app's router against its real route table, each page a placeholder: names and paths,
 * typed query parameters that round-trip through a location, the page stack and when closed pages
 * and their models are disposed and deleted, the reported location, the back gesture, the first
 * route, and pages made ahead of their navigation. RouterTest gives each test a shown router and
 * destroys it in TearDown, then flushes deferred deletes so nothing a test closed outlives it.
 * MadeAhead instead shows a three-route table of its own in a router window. Many tests call
 * flushDeletes right after a navigation because closed pages and models are removed through
 * deferred deletion.
 */
#include "app/app_routes.h"
#include "placeholder_routes.h"
#include "ui/pages/main/initial_page.h"
#include "support/gui/placeholder_page.h"
#include "ui/tessel/nav/app_state_notifier.h"
#include "ui/tessel/nav/ff_router.h"
#include "ui/tessel/tessel_theme.h"
#include "router_window.h"
#include "signal_watch.h"
#include "ui/components/paint_hold.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QShowEvent>
#include <QSize>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include <string>
#include <optional>
#include <chrono>

namespace {
// Delivers every pending DeferredDelete event now, so objects scheduled with deleteLater are
// destroyed at once instead of on a later turn of the event loop.
void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A closed page goes once its window has painted what replaced it.
bool closedPagesGo(const std::function<bool()> &gone)
{
    // Spins events for up to 2 s, since a closed page's deletion waits for its window to paint
    // what replaced it.
    return QTest::qWaitFor(gone, 2000);
}

class RouterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The table as it stands, each page a placeholder: these tests are about
        // names, paths, parameters and the stack, not about the screens.
        router = std::make_unique<FFRouter>(routesWithPlaceholders());
        // A sized, shown router has a window that can paint, which the lifetime tests wait on.
        router->resize(800, 600);
        router->show();
    }
    void TearDown() override
    {
        // The router goes first, so the flush below also runs the deferred deletes it left behind,
        // inside this test.
        router.reset();
        flushDeletes();
    }
    // Null when the current page is not a PlaceholderPage.
    PlaceholderPage *top() const { return qobject_cast<PlaceholderPage *>(router->currentPage()); }

    std::unique_ptr<FFRouter> router;
};

struct RouteCase
{
    const char *name;
    const char *path;
};

class RouteTableTest : public RouterTest, public ::testing::WithParamInterface<RouteCase>
{
};
}

TEST_P(RouteTableTest, NameAndPathMeet)
{
    // Each route is checked both ways: its name gives its path, its path opens a page named after
    // it, and pushing it by name reports that path again.
    const RouteCase &c = GetParam();
    const QString name = QString::fromLatin1(c.name);
    EXPECT_EQ(router->pathOf(name), QString::fromLatin1(c.path));
    router->goLocation(QString::fromLatin1(c.path));
    EXPECT_EQ(router->currentRouteName(), name);
    EXPECT_EQ(router->currentPage()->objectName(), name);
    router->push(name);
    EXPECT_EQ(router->currentLocation(), QString::fromLatin1(c.path));
}

// The name generator renames _initialize to Initialize; every other case keeps its route name.
INSTANTIATE_TEST_SUITE_P(
    AllRoutes, RouteTableTest,
    ::testing::Values(
        RouteCase{"_initialize", "/"}, RouteCase{"Login", "/login"}, RouteCase{"Home", "/home"},
        RouteCase{"SettingsMain", "/settingsMain"}, RouteCase{"SoundOptions", "/soundOptions"},
        RouteCase{"MessageDisplayTime", "/messageDisplayTime"}, RouteCase{"SelfCheckInModes", "/selfCheckInModes"},
        RouteCase{"MonthPage", "/monthPage"}, RouteCase{"DayPage", "/dayPage"},
        RouteCase{"SuccessRegistration", "/successRegistration"},
        RouteCase{"FailedRegistration", "/failedRegistration"}, RouteCase{"LessonNote", "/lessonNote"},
        RouteCase{"CreateNewPerson", "/createNewPerson"}, RouteCase{"Notification", "/notification"},
        RouteCase{"Message", "/message"}, RouteCase{"Conversation", "/conversation"},
        RouteCase{"ProspectDetails", "/prospectDetails"}, RouteCase{"QRCodeLocation", "/qRCodeLocation"},
        RouteCase{"CrossTraining", "/crossTraining"}, RouteCase{"QRCode", "/qRCode"},
        RouteCase{"StudentNote", "/studentNote"}, RouteCase{"PersonDetails", "/personDetails"},
        RouteCase{"About", "/about"}, RouteCase{"ScanModeV2", "/scanModeV2"},
        RouteCase{"SelectProfile", "/selectProfile"}, RouteCase{"Profile", "/profile"}, RouteCase{"Sync", "/sync"},
        RouteCase{"SessionSelect", "/sessionSelect"}, RouteCase{"AppointmentList", "/appointmentList"},
        RouteCase{"AdminAttendance", "/adminAttendance"}, RouteCase{"Wait", "/wait"},
        RouteCase{"BarcodeScan", "/barcodeScan"}, RouteCase{"SchoolSelect", "/schoolSelect"},
        RouteCase{"DiagnosticsPage", "/diagnosticsPage"}, RouteCase{"DevUtilsPage", "/devUtilsPage"}),
    [](const auto &info) {
        std::string n = info.param.name;
        return n == "_initialize" ? std::string("Initialize") : n;
    });

TEST_F(RouterTest, TheTableHoldsThirtyFiveRoutesInOrder)
{
    // 35 is the count of cases in AllRoutes above, so a route added to the table fails here until
    // it also gets a case there.
    ASSERT_EQ(router->routes().size(), 35);
    EXPECT_EQ(router->routes().first().name, QStringLiteral("_initialize"));
    EXPECT_EQ(router->routes().last().name, QStringLiteral("DevUtilsPage"));
}

// ---- parameters ----

namespace {
// A value of each kind that the routes carry, with the characters a query could break on.
QVariant sampleValue(ParamType t, int i)
{
    // Values depend on the parameter's index. Odd ints are -7000000000, beyond 32 bits, even ones
    // 42 + i: i = 0 gives 42, i = 1 gives -7000000000. Strings carry &, +, =, %, a space, a slash,
    // ?, # and a non-ASCII letter before the index. Bools are true at even indexes. Datetimes are
    // milliseconds past a fixed instant in UTC, so millisecond precision must survive the trip.
    switch (t) {
    case ParamType::Int:
        return QVariant(qint64(i % 2 ? -7000000000LL : 42 + i));
    case ::ParamType::String:
        return QStringLiteral("A&B+C=D%E f/é?#%1").arg(i);
    case ParamType::Bool:
        return QVariant(i % 2 == 0);
    case ParamType::DateTime:
        return QDateTime::fromMSecsSinceEpoch(1765800000123LL + i, Qt::UTC);
    // Any other type gives a null QVariant.
    default:
        return {};
    }
}

class RouteParamsTest : public RouterTest, public ::testing::WithParamInterface<const char *>
{
};
}

TEST_P(RouteParamsTest, TypedValuesRoundTripThroughTheLocation)
{
    // Builds a query from the route's own declared parameters, one sample per parameter, pushes
    // it, then reads each value back from the opened page.
    const QString name = QString::fromLatin1(GetParam());
    ASSERT_NE(router->route(name), nullptr);
    const QList<FFRouteParam> params = router->route(name)->params;
    ASSERT_FALSE(params.isEmpty());
    FFQueryParams query;
    QVariantMap expected;
    for (int i = 0; i < params.size(); ++i) {
        const QVariant v = sampleValue(params[i].type, i);
        // serializeParam turns each typed value into the text the location carries; the page must
        // parse it back to the same value.
        query.append({params[i].name, serializeParam(v, params[i].type)});
        expected.insert(params[i].name, v);
    }
    router->push(name, query);
    PlaceholderPage *page = top();
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->objectName(), name);
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        const QVariant got = page->params().value(it.key());
        // Datetimes and 64-bit ints are compared after conversion, so only the value must match
        // and not the QVariant's stored type; every other value must compare equal as a QVariant.
        if (it->typeId() == QMetaType::QDateTime)
            EXPECT_EQ(got.toDateTime(), it->toDateTime()) << it.key().toStdString();
        else if (it->typeId() == QMetaType::LongLong)
            EXPECT_EQ(got.toLongLong(), it->toLongLong()) << it.key().toStdString();
        else
            EXPECT_EQ(got, *it) << it.key().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(RoutesWithParameters, RouteParamsTest,
                         ::testing::Values("SelfCheckInModes", "MonthPage", "DayPage", "LessonNote", "CreateNewPerson",
                                           "ProspectDetails", "QRCodeLocation", "CrossTraining", "QRCode",
                                           "StudentNote", "PersonDetails", "ScanModeV2", "SelectProfile", "Profile",
                                           "AppointmentList", "AdminAttendance", "BarcodeScan"));

TEST_F(RouterTest, QueryCharactersAreEncodedInTheLocation)
{
    // &, +, = and % must appear percent-encoded as %26, %2B, %3D and %25 so the query does not
    // read them as its own syntax, and the page must get back exactly the text that was pushed.
    router->push(QStringLiteral("Profile"), {{QStringLiteral("studentFullName"), QStringLiteral("Ann & Bob+1=50%")}});
    const QString loc = router->currentLocation();
    EXPECT_TRUE(loc.startsWith(QStringLiteral("/profile?studentFullName=")));
    EXPECT_TRUE(loc.contains(QStringLiteral("%26")));
    EXPECT_TRUE(loc.contains(QStringLiteral("%2B")));
    EXPECT_TRUE(loc.contains(QStringLiteral("%3D")));
    EXPECT_TRUE(loc.contains(QStringLiteral("%25")));
    EXPECT_EQ(top()->params().value(QStringLiteral("studentFullName")).toString(), QStringLiteral("Ann & Bob+1=50%"));
}

TEST_F(RouterTest, AbsentValuesAreLeftOutOfTheLocation)
{
    // A null Int serializes to something the router leaves out of the location altogether: only
    // locationId=3 appears, and studentId still reaches the page, as null.
    router->push(QStringLiteral("Profile"),
                 {{QStringLiteral("studentId"), serializeParam(QVariant(), ParamType::Int)},
                  {QStringLiteral("locationId"), QStringLiteral("3")}});
    EXPECT_EQ(router->currentLocation(), QStringLiteral("/profile?locationId=3"));
    EXPECT_TRUE(top()->params().value(QStringLiteral("studentId")).isNull());
}

TEST_F(RouterTest, UnreadableWholeNumberArrivesAsNull)
{
    // "abc" is no whole number, yet the route still opens; only the parameter comes out null.
    router->goLocation(QStringLiteral("/barcodeScan?locationId=abc"));
    ASSERT_EQ(router->currentRouteName(), QStringLiteral("BarcodeScan"));
    EXPECT_TRUE(top()->params().value(QStringLiteral("locationId")).isNull());
}

struct UnreadableCase
{
    const char *location;
    const char *route;
    const char *param;
};

class UnreadableParamTest : public RouterTest, public ::testing::WithParamInterface<UnreadableCase>
{
};

TEST_P(UnreadableParamTest, ArrivesAsNullAndTheRestStillReads)
{
    // One unreadable parameter spoils nothing else: clientId=5 must still read as 5. The key must
    // be present even when its value is null, which also holds when it is absent from the
    // location.
    const UnreadableCase c = GetParam();
    router->goLocation(QString::fromUtf8(c.location));
    ASSERT_EQ(router->currentRouteName(), QString::fromLatin1(c.route));
    const QVariantMap params = top()->params();
    EXPECT_TRUE(params.contains(QString::fromLatin1(c.param)));
    EXPECT_TRUE(params.value(QString::fromLatin1(c.param)).isNull());
    EXPECT_EQ(params.value(QStringLiteral("clientId")).toLongLong(), 5);
}

// Cases: letters, a fraction, a twenty-digit number past the 64-bit range, a missing key, digits
// followed by a letter, and a broken percent escape (%ZZ).
INSTANTIATE_TEST_SUITE_P(
    Values, UnreadableParamTest,
    ::testing::Values(UnreadableCase{"/personDetails?personId=abc&clientId=5", "PersonDetails", "personId"},
                      UnreadableCase{"/personDetails?personId=1.5&clientId=5", "PersonDetails", "personId"},
                      UnreadableCase{"/personDetails?personId=99999999999999999999&clientId=5", "PersonDetails",
                                     "personId"},
                      UnreadableCase{"/personDetails?clientId=5", "PersonDetails", "personId"},
                      UnreadableCase{"/adminAttendance?sessionType=7x&clientId=5", "AdminAttendance", "sessionType"},
                      UnreadableCase{"/studentNote?personId=%ZZ&clientId=5", "StudentNote", "personId"}));

TEST_F(RouterTest, UnreadableDateArrivesAsNull)
{
    // "yesterday" is no readable date, so showDate comes out null.
    router->goLocation(QStringLiteral("/appointmentList?showDate=yesterday"));
    ASSERT_EQ(router->currentRouteName(), QStringLiteral("AppointmentList"));
    EXPECT_TRUE(top()->params().value(QStringLiteral("showDate")).isNull());
}

struct HasLessonsCase
{
    const char *location;
    bool expected;
};

class HasLessonsTest : public RouterTest, public ::testing::WithParamInterface<HasLessonsCase>
{
};

TEST_P(HasLessonsTest, TrueWhenAbsentElseOnlyTheTextTrue)
{
    // hasLessons always arrives as a Bool. It is true when absent, and otherwise only the exact
    // lowercase text "true" reads as true: "True", "1" and "yes" all read as false.
    router->goLocation(QString::fromLatin1(GetParam().location));
    ASSERT_EQ(router->currentRouteName(), QStringLiteral("SelfCheckInModes"));
    const QVariant v = top()->params().value(QStringLiteral("hasLessons"));
    ASSERT_EQ(v.typeId(), QMetaType::Bool);
    EXPECT_EQ(v.toBool(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Texts, HasLessonsTest,
                         ::testing::Values(HasLessonsCase{"/selfCheckInModes", true},
                                           HasLessonsCase{"/selfCheckInModes?hasLessons=true", true},
                                           HasLessonsCase{"/selfCheckInModes?hasLessons=false", false},
                                           HasLessonsCase{"/selfCheckInModes?hasLessons=True", false},
                                           HasLessonsCase{"/selfCheckInModes?hasLessons=1", false},
                                           HasLessonsCase{"/selfCheckInModes?hasLessons=yes", false}));

// ---- lifetimes ----

TEST_F(RouterTest, PushKeepsPagesBelowAliveAndGoDisposesThem)
{
    // A stack of three, built with go and then two pushes; pushing leaves the pages below, and
    // their models, alive and not disposed.
    router->go(QStringLiteral("AppointmentList"));
    QPointer<PlaceholderPage> home = top();
    router->push(QStringLiteral("SessionSelect"));
    QPointer<PlaceholderPage> sessions = top();
    QPointer<PlaceholderModel> homeModel = home->model();
    QPointer<PlaceholderModel> sessionsModel = sessions->model();
    router->push(QStringLiteral("AdminAttendance"), {{QStringLiteral("sessionId"), QStringLiteral("9")}});
    flushDeletes();
    EXPECT_EQ(router->stackRouteNames(),
              (QStringList{QStringLiteral("AppointmentList"), QStringLiteral("SessionSelect"), QStringLiteral("AdminAttendance")}));
    ASSERT_TRUE(home && sessions && homeModel && sessionsModel);
    EXPECT_FALSE(homeModel->disposed());
    EXPECT_FALSE(sessionsModel->disposed());

    bool disposedSignal = false;
    // Connected before the go below, to catch the signal emitted while the stack is taken down.
    QObject::connect(sessionsModel, &TesselModel::modelDisposed, [&] { disposedSignal = true; });
    // go replaces the whole stack even when it names the route already at the bottom: the old
    // AppointmentList page is closed too, not kept.
    router->go(QStringLiteral("AppointmentList"));
    flushDeletes();
    // Disposed as they close; their widgets go once the window has painted what replaced them.
    EXPECT_TRUE(disposedSignal);
    // homeModel may already be deleted here; if it is not, it must at least be disposed.
    EXPECT_TRUE(!homeModel || homeModel->disposed());
    EXPECT_TRUE(closedPagesGo([&] { return home.isNull() && sessions.isNull() && homeModel.isNull(); }));
    EXPECT_EQ(router->stackRouteNames(), QStringList{QStringLiteral("AppointmentList")});
}

// A page closed by a navigation is done with at once (its models disposed,
// so nothing they started writes for it), and its widgets are taken apart
// only once the window has painted what replaced it, or at a bound when no
// paint comes (the window's painting held); closed by a window off screen, at once.
enum class Painting { comes, held, offScreen };

class ClosedPage : public RouterTest, public ::testing::WithParamInterface<Painting>
{
};

TEST_P(ClosedPage, IsDisposedAtOnceAndTakenApartAfterThePaint)
{
    router->go(QStringLiteral("SessionSelect"));
    // Hiding the router stands for a window off screen; otherwise the test waits until it is
    // exposed, so paints can come.
    if (GetParam() == Painting::offScreen)
        router->hide();
    else
        ASSERT_TRUE(QTest::qWaitForWindowExposed(router.get()));
    QPointer<PlaceholderPage> closed = top();
    QPointer<PlaceholderModel> model = closed->model();
    std::optional<PaintHold> hold;
    // In the held case, a 30 s PaintHold on the router window keeps paints from coming, so only
    // the router's own bound can take the page apart.
    if (GetParam() == Painting::held)
        hold.emplace(router.get(), std::chrono::seconds(30));
    int paintsBeforeItWent = -1;
    int paints = 0;
    // Records how many paints had been counted at the moment the closed page was destroyed; it
    // stays -1 if that never happens.
    SignalWatch gone(closed.data(), &QObject::destroyed, [&] { paintsBeforeItWent = paints; });
    // An application-wide filter that counts every Paint event to any object; returning false lets
    // each event through untouched.
    struct PaintCount : QObject
    {
        int *count;
        explicit PaintCount(int *c) : count(c) { }
        bool eventFilter(QObject *, QEvent *e) override
        {
            *count += e->type() == QEvent::Paint;
            return false;
        }
    } counting(&paints);
    qApp->installEventFilter(&counting);
    router->go(QStringLiteral("AppointmentList"));
    ASSERT_TRUE(model);
    // The model is disposed synchronously by go, before any event is handled.
    EXPECT_TRUE(model->disposed());
    EXPECT_FALSE(closed->isVisible());
    // Off screen, the page must go with the first flush of deferred deletes.
    if (GetParam() == Painting::offScreen) {
        flushDeletes(); // on the next turn, as nothing will be painted
        EXPECT_TRUE(closed.isNull());
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return closed.isNull(); }, 5000));
    qApp->removeEventFilter(&counting);
    EXPECT_TRUE(model.isNull());
    // With painting, at least one paint must come before the page is destroyed.
    if (GetParam() == Painting::comes) {
        EXPECT_GT(paintsBeforeItWent, 0) << "taken apart before the window painted";
    }
    // With painting held, no paint is counted before the page goes, so the bound, not a paint,
    // took it apart.
    if (GetParam() == Painting::held) {
        EXPECT_EQ(paintsBeforeItWent, 0) << "the bound is the window's first paint";
    }
}

INSTANTIATE_TEST_SUITE_P(Windows, ClosedPage, ::testing::Values(Painting::comes, Painting::held, Painting::offScreen),
    [](const auto &info) {
        return std::string(info.param == Painting::comes ? "PaintComes"
                : info.param == Painting::held           ? "PaintHeld"
                                                         : "OffScreen");
    });

TEST_F(RouterTest, PopClosesOnlyTheTopPage)
{
    // pop leaves the page below as it was: still alive, visible, current, with its own location,
    // and with one page left nothing can be popped.
    router->go(QStringLiteral("SessionSelect"));
    QPointer<PlaceholderPage> below = top();
    router->push(QStringLiteral("AppointmentList"));
    QPointer<PlaceholderPage> above = top();
    ASSERT_TRUE(router->canPop());
    router->pop();
    flushDeletes();
    EXPECT_TRUE(closedPagesGo([&] { return above.isNull(); }));
    ASSERT_FALSE(below.isNull());
    EXPECT_EQ(router->currentPage(), below.data());
    EXPECT_TRUE(below->isVisible());
    EXPECT_EQ(router->currentLocation(), QStringLiteral("/sessionSelect"));
    EXPECT_FALSE(router->canPop());
}

TEST_F(RouterTest, PushReplacementReplacesTheTopPageOnly)
{
    // pushReplacement swaps only the top page: the bottom survives, the depth stays 2, and the new
    // top carries locationId 2.
    router->go(QStringLiteral("SelfCheckInModes"));
    QPointer<PlaceholderPage> bottom = top();
    router->push(QStringLiteral("ScanModeV2"), {{QStringLiteral("locationId"), QStringLiteral("1")}});
    QPointer<PlaceholderPage> scan = top();
    router->pushReplacement(QStringLiteral("ScanModeV2"), {{QStringLiteral("locationId"), QStringLiteral("2")}});
    flushDeletes();
    EXPECT_TRUE(closedPagesGo([&] { return scan.isNull(); }));
    EXPECT_FALSE(bottom.isNull());
    EXPECT_EQ(router->depth(), 2);
    EXPECT_EQ(top()->params().value(QStringLiteral("locationId")).toLongLong(), 2);
}

struct ReportedLocationCase
{
    bool option;
    const char *afterPush;
    const char *afterPop;
};

class ReportedLocationTest : public RouterTest, public ::testing::WithParamInterface<ReportedLocationCase>
{
protected:
    // The option is a static setting, so it is switched off after each case to keep it from
    // reaching later tests.
    void TearDown() override
    {
        FFRouter::setOptionURLReflectsImperativeAPIs(false);
        RouterTest::TearDown();
    }
};

TEST_P(ReportedLocationTest, FollowsPushesOnlyWithTheImperativeOption)
{
    // With the option, location() and locationChanged follow the push and the pop; without it they
    // stay at /home, while currentLocation still names the top page. In both cases locationChanged
    // is emitted three times, once for each navigation, even when the location it carries does not
    // change.
    const ReportedLocationCase c = GetParam();
    FFRouter::setOptionURLReflectsImperativeAPIs(c.option);
    QStringList reported;
    QObject::connect(router.get(), &FFRouter::locationChanged, [&](const QString &l) { reported << l; });
    router->go(QStringLiteral("Home"));
    router->push(QStringLiteral("QRCode"), {{QStringLiteral("locationId"), QStringLiteral("4")}});
    EXPECT_EQ(router->location(), QString::fromLatin1(c.afterPush));
    EXPECT_EQ(router->currentLocation(), QStringLiteral("/qRCode?locationId=4"));
    router->pop();
    EXPECT_EQ(router->location(), QString::fromLatin1(c.afterPop));
    EXPECT_EQ(reported, (QStringList{QStringLiteral("/home"), QString::fromLatin1(c.afterPush),
                                     QString::fromLatin1(c.afterPop)}));
}

INSTANTIATE_TEST_SUITE_P(Option, ReportedLocationTest,
                         ::testing::Values(ReportedLocationCase{true, "/qRCode?locationId=4", "/home"},
                                           ReportedLocationCase{false, "/home", "/home"}));

TEST_F(RouterTest, SafePopWithNothingToCloseGoesToTheFirstRoute)
{
    // With a single page there is nothing to pop, so safePop goes to the first route, _initialize
    // at "/".
    router->go(QStringLiteral("About"));
    router->safePop();
    EXPECT_EQ(router->currentRouteName(), QStringLiteral("_initialize"));
    EXPECT_EQ(router->currentLocation(), QStringLiteral("/"));
}

TEST_F(RouterTest, UnknownLocationIsBuiltLikeTheFirstRoute)
{
    // An unknown path opens the first route and builds its InitialPage.
    router->goLocation(QStringLiteral("/noSuchPage?x=1"));
    EXPECT_EQ(router->currentRouteName(), QStringLiteral("_initialize"));
    EXPECT_NE(qobject_cast<InitialPage *>(router->currentPage()), nullptr);
}

TEST_F(RouterTest, APageFindsItsRouter)
{
    // of() finds the router that holds a page; instance() must return that same router.
    router->push(QStringLiteral("Sync"));
    EXPECT_EQ(FFRouter::of(router->currentPage()), router.get());
    EXPECT_EQ(FFRouter::instance(), router.get());
}

TEST_F(RouterTest, TransitionRequestReachesThePageParameters)
{
    // A TransitionInfo packed with toExtra must come back whole from FFParameters, and default
    // parameters carry no transition.
    const TransitionInfo slide{true, TransitionType::rightToLeft, 300};
    FFParameters p(QStringLiteral("Home"), FFLocation::parse(QStringLiteral("/home")), slide.toExtra());
    EXPECT_TRUE(p.transitionInfo().hasTransition);
    EXPECT_EQ(p.transitionInfo().transitionType, TransitionType::rightToLeft);
    EXPECT_EQ(p.transitionInfo().durationMs, 300);
    EXPECT_FALSE(FFParameters().transitionInfo().hasTransition);
    router->go(QStringLiteral("Home"), {}, slide.toExtra());
    EXPECT_EQ(router->currentRouteName(), QStringLiteral("Home"));
}

// ---- back gesture ----

struct BackCase
{
    const char *route;
    bool refuses;
};

class BackGestureTest : public RouterTest, public ::testing::WithParamInterface<BackCase>
{
};

TEST_P(BackGestureTest, EscapeAndMouseBack)
{
    // Escape and the mouse Back button each act as a back gesture: on a refusing page the route
    // stays, on any other it pops back to SettingsMain. The stack is rebuilt between the two
    // gestures, since the first may already have popped.
    const QString route = QString::fromLatin1(GetParam().route);
    router->go(QStringLiteral("SettingsMain"));
    router->push(route);
    QWidget *page = router->currentPage();
    ASSERT_TRUE(page->isVisible());

    // The key goes to the page itself, not to the router.
    QTest::keyClick(page, Qt::Key_Escape);
    EXPECT_EQ(router->currentRouteName(), GetParam().refuses ? route : QStringLiteral("SettingsMain"));

    router->go(QStringLiteral("SettingsMain"));
    router->push(route);
    QTest::mouseClick(router->currentPage(), Qt::BackButton);
    EXPECT_EQ(router->currentRouteName(), GetParam().refuses ? route : QStringLiteral("SettingsMain"));
}

INSTANTIATE_TEST_SUITE_P(
    Pages, BackGestureTest,
    ::testing::Values(BackCase{"MonthPage", true}, BackCase{"BarcodeScan", true}, BackCase{"ScanModeV2", true},
                      BackCase{"Profile", true}, BackCase{"QRCode", true}, BackCase{"Home", true},
                      BackCase{"Login", true}, BackCase{"DayPage", false}, BackCase{"SelectProfile", false},
                      BackCase{"About", false}, BackCase{"AdminAttendance", false}, BackCase{"Sync", false}),
    [](const auto &info) { return std::string(info.param.route); });

// ---- first route ----

TEST_F(RouterTest, FirstRouteShowsTheSplashThenTheSignInPageInPlace)
{
    // A new router starts on the first route. The splash is checked only when the notifier says it
    // is showing; once stopped, InitialPage must show the Login page inside itself, still at "/"
    // and with a depth of 1.
    auto *initial = qobject_cast<InitialPage *>(router->currentPage());
    ASSERT_NE(initial, nullptr);
    if (AppStateNotifier::instance().showSplashImage()) {
        EXPECT_TRUE(initial->showingSplash());
        AppStateNotifier::instance().stopShowingSplashImage();
    }
    EXPECT_FALSE(initial->showingSplash());
    ASSERT_NE(initial->loginPage(), nullptr);
    EXPECT_EQ(initial->loginPage()->objectName(), QStringLiteral("Login"));
    EXPECT_TRUE(initial->loginPage()->isVisible());
    EXPECT_EQ(router->currentLocation(), QStringLiteral("/"));
    EXPECT_EQ(router->depth(), 1);
}

// ---- pages made ahead ----

namespace {
// A page that counts its showings, so a page made ahead is seen never to be
// shown before its navigation.
class AheadPage : public QWidget
{
public:
    // The object name lets the test count the Ahead pages among the router's children.
    AheadPage() { setObjectName(QStringLiteral("Ahead")); }
    QString boundTo;
    int shown = 0;

protected:
    // Every show event counts, so a spare that became visible, even briefly, before its navigation
    // shows up here.
    void showEvent(QShowEvent *) override { ++shown; }
};

// What changes between the page made ahead and its navigation.
enum class Meanwhile { nothing, windowResized, darkened, textScaled, pagesClosed, dropped };

struct AheadCase
{
    const char *name;
    Meanwhile meanwhile;
    bool used; // the page made ahead is the one opened
};

class MadeAhead : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Three routes: First at "/", Other that is always built, and Ahead with a string
        // parameter "who". Ahead's builder counts in built; the makeSpare and bindSpare set on it
        // below count spares in madeAhead and bind "who" only at navigation.
        QList<FFRoute> routes { FFRoute { QStringLiteral("First"), QStringLiteral("/"),
                                    [](const FFParameters &) -> QWidget * { return new QWidget; } },
            FFRoute { QStringLiteral("Other"), QStringLiteral("/other"),
                [](const FFParameters &) -> QWidget * { return new QWidget; } },
            FFRoute { QStringLiteral("Ahead"), QStringLiteral("/ahead"),
                [this](const FFParameters &p) -> QWidget * {
                    ++built;
                    auto *page = new AheadPage;
                    page->boundTo = p.getParam(QStringLiteral("who"), ::ParamType::String).toString();
                    return page;
                },
                false, { FFRouteParam { QStringLiteral("who"), ::ParamType::String } } } };
        // A spare is made without parameters; bindSpare gives it "who" once a navigation takes it.
        routes[2].makeSpare = [this] {
            ++madeAhead;
            return new AheadPage;
        };
        routes[2].bindSpare = [](QWidget *page, const FFParameters &p) {
            static_cast<AheadPage *>(page)->boundTo = p.getParam(QStringLiteral("who"), ::ParamType::String).toString();
        };
        ASSERT_TRUE(showRouterWindow(window, router, routes, QSize(900, 700)));
    }
    void TearDown() override
    {
        // The theme overrides set by some cases are undone so dark mode and text scale do not
        // reach later tests.
        TesselTheme::setSystemDarkOverride(std::nullopt);
        TesselTheme::setSystemTextScale(1.0);
        window.reset();
        flushDeletes();
    }

    std::unique_ptr<QWidget> window;
    FFRouter *router = nullptr;
    int built = 0;
    int madeAhead = 0;
};

class MadeAheadTest : public MadeAhead, public ::testing::WithParamInterface<AheadCase>
{
};
}

// A page made ahead waits unseen, out of the stack, and opens for the next
// navigation with its parameters; one made for another look is made again.
TEST_P(MadeAheadTest, OpensForTheNextNavigationOrIsMadeAgain)
{
    const AheadCase &c = GetParam();
    router->go(QStringLiteral("Other"));
    router->prepareSpare(QStringLiteral("Ahead"));
    // A second prepare while a spare waits makes none, so madeAhead stays 1.
    router->prepareSpare(QStringLiteral("Ahead")); // one is enough
    // Other has no makeSpare, so no spare waits for it.
    router->prepareSpare(QStringLiteral("Other")); // a route that is always built
    EXPECT_EQ(router->spare(QStringLiteral("Other")), nullptr);
    QPointer<AheadPage> ahead = static_cast<AheadPage *>(router->spare(QStringLiteral("Ahead")));
    ASSERT_NE(ahead, nullptr);
    EXPECT_EQ(madeAhead, 1);
    // The spare stays off the stack: Other is still current, with a depth of 1.
    EXPECT_NE(router->currentPage(), ahead.data());
    EXPECT_EQ(router->depth(), 1);

    switch (c.meanwhile) {
    case Meanwhile::nothing:
        break;
    // A resize, a theme change or a text scale change makes the spare stale, so the navigation
    // builds a fresh page and the stale spare is deleted; closing pages, or nothing at all, leaves
    // it usable.
    case Meanwhile::windowResized:
        window->resize(700, 600);
        QCoreApplication::processEvents();
        break;
    case Meanwhile::darkened:
        TesselTheme::setSystemDarkOverride(!TesselTheme::isDark());
        break;
    case Meanwhile::textScaled:
        TesselTheme::setSystemTextScale(0.9);
        break;
    case Meanwhile::pagesClosed:
        // The page on top closes over and over: the stack never shows the waiting one.
        router->push(QStringLiteral("Other"));
        // The spare must survive pages being closed over it.
        router->pop();
        router->go(QStringLiteral("Other"));
        break;
    case Meanwhile::dropped:
        // Made for a navigation that did not come.
        router->dropSpare(QStringLiteral("Ahead"));
        // Dropping twice must be harmless, and afterwards no spare waits.
        router->dropSpare(QStringLiteral("Ahead"));
        EXPECT_EQ(router->spare(QStringLiteral("Ahead")), nullptr);
        break;
    }
    // Even a dropped or stale spare must still exist here, with no show yet, so its deletion comes
    // later; a null pointer gives -1 and fails.
    EXPECT_EQ(ahead ? ahead->shown : -1, 0) << "shown before its navigation";

    router->go(QStringLiteral("Ahead"), { { QStringLiteral("who"), QStringLiteral("Amy") } });
    flushDeletes();
    auto *opened = dynamic_cast<AheadPage *>(router->currentPage());
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened == ahead.data(), c.used);
    // A used spare means the builder never ran; otherwise it ran exactly once.
    EXPECT_EQ(built, c.used ? 0 : 1);
    EXPECT_EQ(opened->boundTo, QStringLiteral("Amy"));
    EXPECT_TRUE(opened->isVisible());
    EXPECT_EQ(router->depth(), 1);
    // Taken or stale, none waits any more; a stale one is gone with its holder.
    EXPECT_EQ(router->spare(QStringLiteral("Ahead")), nullptr);
    EXPECT_EQ(ahead.isNull(), !c.used);
    // Exactly one Ahead page is left among the router's children: no spare lingers next to the
    // opened page.
    EXPECT_EQ(router->findChildren<QWidget *>(QStringLiteral("Ahead")).size(), 1);
    // Opened once, it is closed like any page.
    router->go(QStringLiteral("Other"));
    // Once navigated to, the former spare is closed and deleted like any other page.
    EXPECT_TRUE(closedPagesGo([&] { return router->findChildren<QWidget *>(QStringLiteral("Ahead")).isEmpty(); }));
}

INSTANTIATE_TEST_SUITE_P(Cases, MadeAheadTest,
    ::testing::Values(AheadCase { "NothingChanged", Meanwhile::nothing, true },
        AheadCase { "PagesClosedMeanwhile", Meanwhile::pagesClosed, true },
        AheadCase { "WindowResized", Meanwhile::windowResized, false },
        AheadCase { "Darkened", Meanwhile::darkened, false },
        AheadCase { "TextScaled", Meanwhile::textScaled, false },
        AheadCase { "Dropped", Meanwhile::dropped, false }),
    [](const auto &info) { return std::string(info.param.name); });

// A page waiting when its router goes is gone with it.
TEST_F(MadeAhead, AWaitingPageGoesWithItsRouter)
{
    // A spare made with no navigation to follow; destroying the window that holds the router must
    // delete it too.
    router->prepareSpare(QStringLiteral("Ahead"));
    QPointer<QWidget> ahead = router->spare(QStringLiteral("Ahead"));
    ASSERT_NE(ahead, nullptr);
    window.reset();
    EXPECT_TRUE(ahead.isNull());
}
