/*
 * Opens the cross-training page above the admin attendance page for one session occurrence and
 * checks who its list offers and how. The people helper seeds students who are members of the
 * session, who are booked on its date, who have an appointment on it or who are free, plus
 * prospects, so each case shows who is left out. The open and settle helpers count listSettled
 * signals against the model's queriesIssued, so a test reads the list only after every issued
 * query has answered and the search timer is idle. The tests cover search, the prospects box,
 * border colours, debouncing, stale and failed answers, paging while scrolling, focus, the scope
 * choice and requery layout.
 */
#include "admin_notes_fixture.h"
#include "support/database_gate.h"
#include "support/pixel_checks.h"
#include "ui/components/no_data_widget.h"
#include "ui/pages/admin_notes/cross_training_mark_widget.h"
#include "ui/pages/admin_notes/cross_training_widget.h"
#include "ui/tessel/tessel_radio_button.h"
#include "ui/tessel/tessel_theme.h"

#include <QCheckBox>
#include <QImage>
#include <QLineEdit>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QThread>
#include <QTimer>
#include <functional>

// The cross-training list: who is listed, by what search, in what colour,
// and which scope an addition takes.
namespace {

class CrossTrainingPage : public AdminNotesFixture
{
public:
    void people()
    {
        occurrence(kSession, kDate, "10:00 - 11:00", "Juniors");
        student(1, "Amy", "Pond");
        student(2, "Bob", "Member");
        // Bob is already a member of the session, so no case lists him.
        sessionPerson(kSession, 2);
        student(3, "Cat", "Attended");
        // Cat has a row for the session on its date, so she is left out.
        attendance(3, kSession, kDate, 0, 1);
        student(4, "Dan", "Appt");
        // Dan's appointment for the occurrence also keeps him off the list.
        appointment(-1, 4, kSession, kDate, 0);
        person(5, "Eve", "Prospect", QVariant(), 16);
        // Eve has only the prospect role, so she is listed only once the prospects box is ticked.
        role(5, 16);
        student(6, "Fay", "Both");
        // Fay holds both roles, and APersonWithAStudentRoleIsNoProspect expects her to be no
        // prospect.
        role(6, 16);
        // Gus belongs to school 2, yet students_only lists him although the page opens with client
        // 1.
        student(7, "Gus", "Other", 1, QVariant(), 2);
        student(8, "Hal", "Tomorrow");
        // Hal's attendance is on the next day, so he stays listed.
        attendance(8, kSession, "2025-03-13", 1, 0);
    }
    // Adds a person with role 14, the role every student here gets, under the given school.
    void student(qint64 id, const QString &first, const QString &last, qint64 status = 1,
        const QVariant &agreement = QVariant(), qint64 clientId = 1)
    {
        person(id, first, last, QVariant(), 14, status, agreement);
        role(id, 14, clientId);
    }
    void role(qint64 personId, qint64 roleId, qint64 clientId = 1)
    {
        exec("INSERT INTO ClientPerson (ClientId, PersonId, RoleId) VALUES (?, ?, ?)", { clientId, personId, roleId });
    }

    CrossTrainingWidget *open()
    {
        openAbove(QStringLiteral("AdminAttendance"), QStringLiteral("CrossTraining"),
            { { "sessionDate", QString::fromLatin1(kDate) }, { "sessionId", QString::number(kSession) },
                { "sessionName", QStringLiteral("Juniors") }, { "sessionTime", QStringLiteral("10:00 - 11:00") },
                { "clientId", QStringLiteral("1") } });
        auto *w = page<CrossTrainingWidget>();
        if (!w)
            return nullptr;
        // A new widget starts its queriesIssued count again, so the settled counter is reset with
        // it. Otherwise a second open in the same test would compare against the first page's
        // answers.
        m_settled = 0;
        // Connected with the widget as context, so the lambda is dropped when the page is
        // destroyed.
        QObject::connect(w, &CrossTrainingWidget::listSettled, w, [this] { ++m_settled; });
        return settle(w) ? w : nullptr;
    }
    // Waits until every query issued so far has answered.
    bool settle(CrossTrainingWidget *w)
    {
        // Three conditions together. The debounce timer must be idle, so no query is still waiting
        // to start. At least one query must have been issued. Every issued query must have
        // settled. For example, after typing, the timer is active, then issued becomes 2 with 1
        // settled, and only at 2 of 2 does the wait end.
        return QTest::qWaitFor(
            [&] { return !w->findChild<QTimer *>("_model.textController")->isActive()
                         && w->model()->queriesIssued() > 0 && m_settled == w->model()->queriesIssued(); },
            5000);
    }
    static QStringList names(CrossTrainingWidget *w)
    {
        QStringList out;
        // The names come in the model's order, which each case's expected list spells out.
        for (const QryCrossTrainingRow &r : w->model()->people)
            out << r.studentName();
        return out;
    }
    int m_settled = 0;
};

class CrossTrainingTest : public ::testing::Test, protected CrossTrainingPage
{
protected:
    void SetUp() override { setUpPages(); }
    void TearDown() override { tearDownPages(); }
};

struct CrossTrainingCase
{
    const char *label;
    bool prospects;
    QString search;
    QStringList expected;
};

class CrossTrainingList : public ::testing::TestWithParam<CrossTrainingCase>, protected CrossTrainingPage
{
protected:
    void SetUp() override { setUpPages(); }
    void TearDown() override { tearDownPages(); }
};
}

TEST_P(CrossTrainingList, ListsThePeopleOutsideTheOccurrence)
{
    const CrossTrainingCase &c = GetParam();
    people();
    CrossTrainingWidget *w = open();
    ASSERT_NE(w, nullptr);
    if (c.prospects)
        click(w->prospectsBox());
    if (!c.search.isEmpty())
        QTest::keyClicks(w->searchField(), c.search);
    ASSERT_TRUE(settle(w));
    EXPECT_EQ(names(w), c.expected);
    // Each listed row must have a card named by its personId. This holds here because the list is
    // short enough for every card to be built.
    for (const QryCrossTrainingRow &r : w->model()->people)
        EXPECT_NE(find<QWidget>(QStringLiteral("CrossTrainingCard_%1").arg(r.personId())), nullptr);
    auto *empty = find<NoDataWidget>("CrossTrainingEmpty");
    if (c.expected.isEmpty()) {
        ASSERT_NE(empty, nullptr);
        EXPECT_EQ(empty->text(), "No results to display.");
    } else {
        EXPECT_EQ(empty, nullptr);
    }
}

// The search ignores case, as "pond" finds Amy Pond, and matches across the first and last names,
// as "y P" does. With the prospects box ticked, Eve joins in alphabetical order. "zzz" gives no
// rows and the empty text.
INSTANTIATE_TEST_SUITE_P(Cases, CrossTrainingList,
    ::testing::Values(CrossTrainingCase { "students_only", false, "", { "Amy Pond", "Fay Both", "Gus Other", "Hal Tomorrow" } },
        CrossTrainingCase { "with_prospects", true, "", { "Amy Pond", "Eve Prospect", "Fay Both", "Gus Other", "Hal Tomorrow" } },
        CrossTrainingCase { "surname_any_case", false, "pond", { "Amy Pond" } },
        CrossTrainingCase { "across_the_blank", false, "y P", { "Amy Pond" } },
        CrossTrainingCase { "prospect_by_name", true, "eve", { "Eve Prospect" } },
        CrossTrainingCase { "nobody", false, "zzz", {} }),
    [](const auto &info) { return std::string(info.param.label); });

TEST_F(CrossTrainingTest, APersonWithAStudentRoleIsNoProspect)
{
    people();
    CrossTrainingWidget *w = open();
    ASSERT_NE(w, nullptr);
    click(w->prospectsBox());
    ASSERT_TRUE(settle(w));
    for (const QryCrossTrainingRow &r : w->model()->people)
        EXPECT_EQ(r.isProspect(), r.personId() == 5 ? 1 : 0) << r.studentName().toStdString();
}

TEST_F(CrossTrainingTest, TypingQuicklyRunsOneQueryAfterTheLastChange)
{
    people();
    CrossTrainingWidget *w = open();
    ASSERT_NE(w, nullptr);
    // Opening the page issues exactly one query.
    EXPECT_EQ(w->model()->queriesIssued(), 1); // the first load
    auto *timer = w->findChild<QTimer *>("_model.textController");
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->interval(), 500);
    // Five characters typed within the 500 ms interval restart the timer each time, so no query is
    // issued while typing.
    QTest::keyClicks(w->searchField(), "Gus O");
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(w->model()->queriesIssued(), 1);
    ASSERT_TRUE(settle(w));
    // The whole string "Gus O" costs one more query, two in all.
    EXPECT_EQ(w->model()->queriesIssued(), 2);
    EXPECT_EQ(names(w), QStringList { "Gus Other" });
}

TEST_F(CrossTrainingTest, AnOlderAnswerNeverReplacesANewerOne)
{
    people();
    CrossTrainingWidget *w = open();
    ASSERT_NE(w, nullptr);
    // The worker is held first, so both questions are asked before either answers.
    auto gate = std::make_unique<DatabaseGate>();
    QCoro::Task<bool> older = w->model()->query(CrossTrainingModel::QueryKind::search, false, "Amy", w);
    QCoro::Task<bool> newer = w->model()->query(CrossTrainingModel::QueryKind::search, false, "Gus", w);
    gate.reset();
    // The older answer is not taken up, whenever it arrives.
    EXPECT_FALSE(runSync(std::move(older)));
    EXPECT_TRUE(runSync(std::move(newer)));
    EXPECT_EQ(names(w), QStringList { "Gus Other" });
}

TEST_F(CrossTrainingTest, AFailedQueryKeepsTheListAndSaysSo)
{
    people();
    CrossTrainingWidget *w = open();
    ASSERT_NE(w, nullptr);
    const QStringList before = names(w);
    // Removing a table the query reads makes the next search fail.
    exec("DROP TABLE ClientPerson");
    QTest::keyClicks(w->searchField(), "Amy");
    ASSERT_TRUE(settle(w));
    // On failure the list already shown is kept unchanged, and the snack bar reports it.
    EXPECT_EQ(names(w), before);
    EXPECT_EQ(snackBar(), "The list of people could not be read.");
}

namespace {
struct BorderCase
{
    const char *label;
    qint64 status;
    QVariant agreement;
    bool prospect;
    // The expected colour is computed from the page's theme, because several cases use theme
    // colours rather than fixed values.
    std::function<QColor(const TesselTheme &)> colour;
};

class CrossTrainingBorders : public ::testing::TestWithParam<BorderCase>, protected CrossTrainingPage
{
protected:
    void SetUp() override { setUpPages(); }
    void TearDown() override { tearDownPages(); }
};
}

TEST_P(CrossTrainingBorders, TheFirstRuleThatHoldsColoursTheCard)
{
    const BorderCase &c = GetParam();
    occurrence(kSession, kDate, "10:00 - 11:00");
    // The prospect flag picks role 16 or 14 for both the person and the ClientPerson row. A
    // prospect's card exists only once the box is ticked below.
    person(1, "Amy", "Pond", QVariant(), c.prospect ? 16 : 14, c.status, c.agreement);
    role(1, c.prospect ? 16 : 14);
    CrossTrainingWidget *w = open();
    ASSERT_NE(w, nullptr);
    if (c.prospect) {
        click(w->prospectsBox());
        ASSERT_TRUE(settle(w));
    }
    EXPECT_EQ(w->cardBorder(1), c.colour(TesselTheme::of(w)));
}

// The cases show which rule wins. Status 2 with an agreement gives one fixed colour. Status 3
// gives customColor6 with an agreement or as a prospect. Status 1 with a non-empty agreement gives
// another fixed colour, ahead of prospect or student. An empty-string agreement counts as none and
// falls through to the student colour.
INSTANTIATE_TEST_SUITE_P(Cases, CrossTrainingBorders,
    ::testing::Values(
        BorderCase { "cancelled_dd", 2, "A1", false, [](const TesselTheme &) { return QColor(0xFFE21C3D); } },
        BorderCase { "suspended_dd", 3, "A1", false, [](const TesselTheme &t) { return t.customColor6(); } },
        BorderCase { "suspended_prospect", 3, QVariant(), true, [](const TesselTheme &t) { return t.customColor6(); } },
        BorderCase { "dd", 1, "A1", false, [](const TesselTheme &) { return QColor(0xFF04A24C); } },
        BorderCase { "prospect", 1, QVariant(), true, [](const TesselTheme &t) { return t.prospect(); } },
        BorderCase { "student", 1, QVariant(), false, [](const TesselTheme &t) { return t.customColor2(); } },
        BorderCase { "empty_agreement_is_no_dd", 1, "", false, [](const TesselTheme &t) { return t.customColor2(); } }),
    [](const auto &info) { return std::string(info.param.label); });

TEST_F(CrossTrainingTest, TheScopeFollowsTheRadioAndStartsAsThisSessionOnly)
{
    people();
    CrossTrainingWidget *w = open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->scope()->model()->radioButtonValue(), "This session only");
    // The app-wide flag follows the radio. It starts true and turns false when Permanently is
    // chosen.
    EXPECT_TRUE(FFAppState::instance().crossTrainingSessionOnly);
    click(w->scope()->radio()->button("Permanently"));
    EXPECT_FALSE(FFAppState::instance().crossTrainingSessionOnly);

    // "Add" hands the scope in effect to the confirmation.
    click(find<FFButtonWidget>("CrossTrainingAdd_1"));
    ASSERT_EQ(openCrossTrainingDialogs(window()).size(), 1);
    CrossTrainingMarkWidget *mark = openCrossTrainingDialogs(window()).first()->content();
    // The dialog's parameters carry the scope in effect, Permanently, along with the session and
    // person the page was opened for.
    EXPECT_FALSE(mark->params().sessionOnly);
    EXPECT_EQ(mark->params().personId, 1);
    EXPECT_EQ(mark->params().sessionId, kSession);
    EXPECT_EQ(mark->params().sessionDate, kDate);
    EXPECT_EQ(mark->params().sessionName, "Juniors");
    EXPECT_EQ(mark->params().sessionTime, "10:00 - 11:00");
    EXPECT_EQ(mark->params().clientId, 1);
    EXPECT_EQ(mark->params().isProspect, 0);
    // The Add button shows loading while its dialog is open and stops once the dialog closes.
    EXPECT_TRUE(find<FFButtonWidget>("CrossTrainingAdd_1")->loading());
    click(find<QWidget>("CrossTrainingMarkClose"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !find<FFButtonWidget>("CrossTrainingAdd_1")->loading(); }, 5000));

    // Closed and opened again: this session only.
    router()->pop();
    ASSERT_TRUE(waitRoute("AdminAttendance"));
    w = open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->scope()->model()->radioButtonValue(), "This session only");
    EXPECT_TRUE(w->scope()->radio()->button("This session only")->chosen());
    EXPECT_TRUE(FFAppState::instance().crossTrainingSessionOnly);
    click(find<FFButtonWidget>("CrossTrainingAdd_1"));
    ASSERT_EQ(openCrossTrainingDialogs(window()).size(), 1);
    EXPECT_TRUE(openCrossTrainingDialogs(window()).first()->content()->params().sessionOnly);
}

TEST_F(CrossTrainingTest, ALongListIsReadAndBuiltAsItScrolls)
{
    occurrence(kSession, kDate, "10:00 - 11:00", "Juniors");
    // More people than one page holds, so paging has to happen as the list scrolls.
    constexpr int kPeople = 300;
    for (int i = 1; i <= kPeople; ++i)
        student(i, QStringLiteral("Pupil%1").arg(i, 3, 10, QLatin1Char('0')), "Long");
    CrossTrainingWidget *w = open();
    ASSERT_NE(w, nullptr);
    // The first read fills exactly one page of kPageSize rows.
    EXPECT_EQ(w->model()->people.size(), CrossTrainingModel::kPageSize) << "the list is read a page at a time";
    const QRegularExpression card(QStringLiteral("^CrossTrainingCard_"));
    auto cards = [&] { return w->findChildren<QFrame *>(card).size(); };
    EXPECT_GT(cards(), 0);
    EXPECT_LT(cards(), CrossTrainingModel::kPageSize) << "only what is in sight, and a screen more, is built at first";
    QScrollBar *bar = w->findChild<QScrollArea *>("CrossTrainingList")->verticalScrollBar();
    // Scrolled to the end, step after step: everyone gets a card, the last one shown.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            // Each poll scrolls to the current end. That asks for the next page and builds more
            // cards, until all 300 have cards.
            bar->setValue(bar->maximum());
            return cards() == kPeople;
        },
        10000));
    const QStringList listed = names(w);
    ASSERT_EQ(listed.size(), kPeople);
    EXPECT_EQ(listed.first(), "Pupil001 Long");
    EXPECT_EQ(listed.last(), "Pupil300 Long");
    // The count of distinct names equals the list size, so no page was read twice.
    EXPECT_EQ(QSet<QString>(listed.begin(), listed.end()).size(), kPeople) << "no one twice";
    ASSERT_NE(find<FFButtonWidget>("CrossTrainingAdd_300"), nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return find<FFButtonWidget>("CrossTrainingAdd_300")->isVisible(); }, 5000));

    // A new answer starts again at the top, with a screenful.
    w->searchField()->setText(QStringLiteral("Pupil00"));
    ASSERT_TRUE(settle(w));
    EXPECT_EQ(bar->value(), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return cards() == 9; }, 5000));
    EXPECT_NE(find<FFButtonWidget>("CrossTrainingAdd_1"), nullptr);
}

class CrossTrainingPages : public CrossTrainingTest
{
protected:
    CrossTrainingWidget *openLongList()
    {
        occurrence(kSession, kDate, "10:00 - 11:00", "Juniors");
        for (int i = 1; i <= 250; ++i)
            student(i, QStringLiteral("Pupil%1").arg(i, 3, 10, QLatin1Char('0')), "Long");
        return open();
    }
};

TEST_F(CrossTrainingPages, AFailedPageKeepsThePeopleShownAndSaysSo)
{
    CrossTrainingWidget *w = openLongList();
    ASSERT_NE(w, nullptr);
    const QStringList before = names(w);
    ASSERT_EQ(before.size(), CrossTrainingModel::kPageSize);
    // With the table gone, the next page read fails.
    exec("DROP TABLE ClientPerson");
    QCoro::Task<void> more = w->model()->fetchMore(w);
    runSync(std::move(more));
    EXPECT_EQ(names(w), before);
    EXPECT_EQ(snackBar(), "The list of people could not be read.");
    // After a failed page, complete() is true, so scrolling does not keep asking for the same
    // page.
    EXPECT_TRUE(w->model()->complete()) << "not asked again and again while the list scrolls";
}

TEST_F(CrossTrainingPages, APageOfAListAlreadyReplacedIsDropped)
{
    CrossTrainingWidget *w = openLongList();
    ASSERT_NE(w, nullptr);
    // Both asked before either answers: a search, then the next page of the whole list shown.
    // The search answers first and replaces the list; the page would follow a list no longer there.
    auto gate = std::make_unique<DatabaseGate>();
    QCoro::Task<bool> search = w->model()->query(CrossTrainingModel::QueryKind::search, false, "Pupil00", w);
    // The page is asked for while the search is still waiting, so the page still follows the
    // unfiltered list.
    QCoro::Task<void> more = w->model()->fetchMore(w);
    gate.reset();
    EXPECT_TRUE(runSync(std::move(search)));
    runSync(std::move(more));
    // Only the search's 9 rows remain. The late page is not appended to them, and the list counts
    // as complete.
    EXPECT_EQ(names(w).size(), 9);
    EXPECT_TRUE(w->model()->complete());
}

TEST_F(CrossTrainingTest, ThePageTakesTheFocusInTheSearchField)
{
    people();
    CrossTrainingWidget *w = open();
    ASSERT_NE(w, nullptr);
    // The window must be active before the search field can actually receive focus.
    window()->activateWindow();
    EXPECT_TRUE(QTest::qWaitFor([&] { return w->searchField()->hasFocus(); }, 2000));
}

// The unchosen mark of the scope choice stands out from the page in both palettes.
TEST(SessionOrPermanent, TheUnchosenMarkIsReadableOnLightAndDark)
{
    for (const bool dark : { false, true }) {
        // Forces each palette in turn. The override is cleared after the loop so later tests use
        // the system palette.
        TesselTheme::setSystemDarkOverride(dark);
        QWidget page;
        page.setAutoFillBackground(true);
        QPalette pal = page.palette();
        // The page is filled with the theme's background, and the contrast is measured against
        // that same colour.
        const QColor background = TesselTheme::of(&page).primaryBackground();
        pal.setColor(QPalette::Window, background);
        page.setPalette(pal);
        auto *choice = new SessionOrPermanentWidget(nullptr, &page);
        page.resize(400, 60);
        choice->resize(400, 40);
        page.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
        RadioButton *permanently = nullptr;
        for (RadioButton *b : choice->findChildren<RadioButton *>())
            if (b->text() == QStringLiteral("Permanently"))
                permanently = b;
        ASSERT_NE(permanently, nullptr);
        const QImage img = page.grab().toImage();
        // The strongest pixel across the mark (the first 32 of the cell, its middle row).
        const QPoint origin = permanently->mapTo(&page, QPoint(0, 16));
        // The search starts at 1, the lowest contrast ratio, which identical colours give. The
        // strongest pixel on the middle row of the mark's 32-pixel cell must then reach a ratio of
        // at least 3.
        double best = 1;
        for (int x = origin.x(); x < origin.x() + 32; ++x)
            best = std::max(best, wcagContrast(img.pixelColor(x, origin.y()), background));
        EXPECT_GE(best, 3.0) << (dark ? "dark" : "light");
    }
    TesselTheme::setSystemDarkOverride(std::nullopt);
}

namespace {
// One way of asking for the list again once it is shown.
struct RequeryCase
{
    const char *label;
    std::function<void(CrossTrainingWidget *)> requery;
    qsizetype listed; // people listed after it
};

class CrossTrainingRequery : public ::testing::TestWithParam<RequeryCase>, protected CrossTrainingPage
{
protected:
    void SetUp() override { setUpPages(); }
    void TearDown() override { tearDownPages(); }

    static QList<QFrame *> cards(CrossTrainingWidget *w)
    {
        return w->findChildren<QFrame *>(QRegularExpression(QStringLiteral("^CrossTrainingCard_")));
    }
    // Scrolled to the end until the whole list is read and every person has a card, then laid out.
    static bool scrollToEnd(CrossTrainingWidget *w, QScrollBar *bar)
    {
        // Each poll scrolls to the end. It stops once the model has read everything and every row
        // has a card.
        const bool built = QTest::qWaitFor(
            [&] {
                bar->setValue(bar->maximum());
                return w->model()->complete() && cards(w).size() == w->model()->people.size();
            },
            10000);
        // After the last cards are built, pending layouts are applied and the view is scrolled
        // again, because the maximum may have grown.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        bar->setValue(bar->maximum());
        return built;
    }
};
}

// A card keeps its height whatever answer it shows, and the whole list can be reached.
TEST_P(CrossTrainingRequery, CardsKeepTheirHeightAndTheWholeListCanBeReached)
{
    occurrence(kSession, kDate, "10:00 - 11:00", "Juniors");
    // More than a page of students, and prospects who sort first.
    for (int i = 1; i <= 250; ++i)
        student(i, QStringLiteral("Pupil%1").arg(i, 3, 10, QLatin1Char('0')), "Long");
    for (int i = 1; i <= 5; ++i) {
        person(1000 + i, QStringLiteral("Ada%1").arg(i), "Prospect", QVariant(), 16);
        role(1000 + i, 16);
    }
    window()->resize(1280, 800);
    CrossTrainingWidget *w = open();
    ASSERT_NE(w, nullptr);
    auto *area = w->findChild<QScrollArea *>("CrossTrainingList");
    QScrollBar *bar = area->verticalScrollBar();
    // Applies pending layouts, so the first card's height is final before it is taken as the
    // reference.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    ASSERT_FALSE(cards(w).isEmpty());
    const int height = cards(w).first()->height();
    ASSERT_GE(height, 80) << "a card holds its photo";

    GetParam().requery(w);
    ASSERT_TRUE(settle(w));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // Cards built for the new answer must keep the height measured before it, both those in sight
    // at once and those built while scrolling.
    for (QFrame *card : cards(w))
        ASSERT_EQ(card->height(), height) << "in sight at once: " << card->objectName().toStdString();
    ASSERT_TRUE(scrollToEnd(w, bar));
    EXPECT_EQ(w->model()->people.size(), GetParam().listed);
    for (QFrame *card : cards(w))
        ASSERT_EQ(card->height(), height) << "after scrolling: " << card->objectName().toStdString();
    // Scrolled to the end, the last card lies whole inside the view.
    QFrame *last = w->findChild<QFrame *>(
        QStringLiteral("CrossTrainingCard_%1").arg(w->model()->people.last().personId()));
    ASSERT_NE(last, nullptr);
    const QRect inView(last->mapTo(area->viewport(), QPoint(0, 0)), last->size());
    // The last card's rectangle, mapped into the viewport, must fit inside it, so the end of the
    // list can be reached.
    EXPECT_TRUE(area->viewport()->rect().contains(inView)) << inView.y() << " in " << area->viewport()->height();
}

// Ticking the box adds the five prospects, giving 255. Ticking it twice, or typing a search and
// then clearing it, brings back the 250 students.
INSTANTIATE_TEST_SUITE_P(Kinds, CrossTrainingRequery,
    ::testing::Values(
        RequeryCase { "ProspectsTicked", [](CrossTrainingWidget *w) { w->prospectsBox()->click(); }, 255 },
        RequeryCase { "ProspectsUnticked",
            [](CrossTrainingWidget *w) {
                w->prospectsBox()->click();
                w->prospectsBox()->click();
            },
            250 },
        RequeryCase { "SearchCleared",
            [](CrossTrainingWidget *w) {
                w->searchField()->setText(QStringLiteral("Pupil00"));
                w->searchField()->clear();
            },
            250 }),
    [](const auto &info) { return std::string(info.param.label); });
