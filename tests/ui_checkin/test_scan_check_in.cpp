#include "kiosk_fixture.h"

#include "db/database_worker_stats.h"
#include "support/damaged_file.h"
#include "support/database_gate.h"
#include "support/picture_reply.h"
#include "support/stand_in_server.h"
#include "ui/components/loading_spinner_widget.h"
#include "ui/components/my_circular_progress_indicator.h"
#include "ui/components/network_image.h"
#include "ui/components/shrink_label.h"
#include "ui/components/student_image_widget.h"
#include "ui/tessel/ff_button_widget.h"

#include <QElapsedTimer>
#include <QImage>
#include <QLineEdit>
#include <QPointer>
#include <QUuid>
#include <functional>
#include <optional>
#include <QStringList>

namespace {

// The cases of a scan by Amy Pond (code "A100") in a school of their own.
template <typename P> class AmyScans : public KioskParam<P>
{
protected:
    // Amy, her code and `school`, and the scan page open.
    BarcodeScanWidget *amyAtTheScanPage(void (*school)(KioskFixture &f))
    {
        this->person(1, "Amy", "Pond");
        this->barcode(1, "A100");
        school(*this);
        this->router()->go("BarcodeScan", { { "locationId", "0" } });
        return this->template page<BarcodeScanWidget>();
    }
};

// A scan at "BarcodeScan" from Enter on, as the scanner sends it.
class ScanCheckIn : public Kiosk
{
protected:
    BarcodeScanWidget *scanPage()
    {
        router()->go("BarcodeScan", { { "locationId", "0" } });
        return page<BarcodeScanWidget>();
    }
    void scan(BarcodeScanWidget *w, const QString &code)
    {
        w->codeField()->setText(code);
        QTest::keyClick(w->codeField(), Qt::Key_Return);
    }
    // Counts the paints of the "Profile" page until its first sheet opens.
    void watchPaintsUntilTheSheet()
    {
        m_firstSheet.emplace(&ResultSheetNotifier::instance(), &ResultSheetNotifier::opened, [this](ResultSheet *) {
            if (!m_jobsAtSheet)
                m_jobsAtSheet = databaseJobsPosted();
            m_pagePaintsAtSheet = m_pagePaints;
        });
        qApp->installEventFilter(&m_paints);
    }
    void TearDown() override
    {
        qApp->removeEventFilter(&m_paints);
        m_firstSheet.reset();
        Kiosk::TearDown();
    }

    struct Paints : QObject
    {
        int *count;
        explicit Paints(int *c)
            : count(c)
        {
        }
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            if (event->type() == QEvent::Paint && qobject_cast<ProfileWidget *>(watched))
                ++*count;
            return false;
        }
    };
    int m_pagePaints = 0;
    std::optional<int> m_pagePaintsAtSheet;
    std::optional<quint64> m_jobsAtSheet;
    Paints m_paints { &m_pagePaints };
    std::optional<SignalWatch> m_firstSheet;
};

struct ScanCase
{
    const char *label;
    void (*school)(KioskFixture &f);
    QStringList sheets;
    const char *alertText; // the "Attendance Failed" text, or none
    qint64 written;
};

void PrintTo(const ScanCase &c, std::ostream *os)
{
    *os << c.label;
}

void oneOpen(KioskFixture &f)
{
    f.today(10, "Juniors");
    f.sessionPerson(10, 1);
}

void twoOpen(KioskFixture &f)
{
    f.today(10, "Juniors", "10:00 - 11:00");
    f.today(11, "Seniors", "11:00 - 12:00");
    f.sessionPerson(10, 1);
    f.sessionPerson(11, 1);
}

void usedUp(KioskFixture &f)
{
    oneOpen(f);
    f.package(1, 1, 0);
    f.holds(1, 1);
    f.occurrence(20, "2025-03-10", "10:00 - 11:00", "Monday class");
    f.attendance(1, 20, "2025-03-10", 1, 0);
}

class ScanOutcome : public AmyScans<ScanCase>
{
};

// From the scan to the way back, as a student sees it, with one trip to the
// database for the lookup, the sessions, the allowance and the write.
TEST_P(ScanOutcome, OneJobThenTheSheetOrTheAlertThenBackAndASync)
{
    const ScanCase &c = GetParam();
    BarcodeScanWidget *w = amyAtTheScanPage(c.school);
    ASSERT_NE(w, nullptr);
    // The jobs posted by the time the student sees the outcome.
    std::optional<quint64> jobsAtOutcome;
    SignalWatch sheetOpened(&ResultSheetNotifier::instance(), &ResultSheetNotifier::opened, [&](ResultSheet *) {
        if (!jobsAtOutcome)
            jobsAtOutcome = databaseJobsPosted();
    });
    const quint64 before = databaseJobsPosted();
    w->codeField()->setText("A100");
    QTest::keyClick(w->codeField(), Qt::Key_Return);
    if (c.alertText) {
        ASSERT_TRUE(waitAlert());
        jobsAtOutcome = databaseJobsPosted();
        EXPECT_EQ(alert()->title(), "Attendance Failed");
        EXPECT_EQ(alert()->text(), c.alertText);
        QTest::mouseClick(alert()->okButton(), Qt::LeftButton);
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return route() == "BarcodeScan" && !m_syncRequests.isEmpty(); }, 5000));
    ASSERT_TRUE(jobsAtOutcome);
    EXPECT_EQ(*jobsAtOutcome - before, 1u);
    EXPECT_EQ(m_sheets, c.sheets);
    EXPECT_EQ(attendedRows(1), c.written);
    EXPECT_EQ(m_syncRequests, QList<int> { 1 });
}

INSTANTIATE_TEST_SUITE_P(Cases, ScanOutcome,
    ::testing::Values(
        ScanCase { "CheckedIn", oneOpen, { "SuccessWidget: You're all set for Juniors" }, nullptr, 1 },
        ScanCase { "NoSession", [](KioskFixture &) {}, { "FailedWidget: Looks like there's a problem" }, nullptr, 0 },
        ScanCase { "AllowanceUsedUp", usedUp, {}, "You have no more package allowance for lessons", 0 },
        ScanCase { "TheWriteFails",
            [](KioskFixture &f) {
                oneOpen(f);
                f.exec("CREATE TRIGGER NoWrites BEFORE INSERT ON Attendance BEGIN "
                       "SELECT RAISE(ABORT, 'database or disk is full'); END");
            },
            {}, "The attendance could not be saved. Please try again or see your instructor.", 0 }),
    [](const auto &info) { return std::string(info.param.label); });

TEST_F(ScanCheckIn, TheProfileAppearsWithItsSheetInOnePaint)
{
    person(1, "Amy", "Pond");
    barcode(1, "A100");
    oneOpen(*this);
    BarcodeScanWidget *w = scanPage();
    watchPaintsUntilTheSheet();
    const quint64 before = databaseJobsPosted();
    scan(w, "A100");
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_pagePaintsAtSheet.has_value(); }, 5000));
    // The sheet was up before the page was first painted: the two are one repaint.
    EXPECT_EQ(*m_pagePaintsAtSheet, 0);
    EXPECT_EQ(*m_jobsAtSheet - before, 1u);
    ASSERT_TRUE(waitRoute("BarcodeScan"));
    EXPECT_EQ(m_sheets, QStringList { "SuccessWidget: You're all set for Juniors" });
}

// What "Profile" holds when it is first shown, for a scan whose sessions are
// read within the scanner page's hold: on the page made ahead, or on one
// made for the scan when none waited yet.
struct FirstShowCase
{
    const char *label;
    void (*school)(KioskFixture &f);
    int tiles;
    bool madeAhead;
};

void PrintTo(const FirstShowCase &c, std::ostream *os)
{
    *os << c.label;
}

class FirstShow : public AmyScans<FirstShowCase>
{
};

// The page is shown once, with its tiles laid out (none on a day without a
// lesson), never with the spinner that stands for sessions not read yet.
TEST_P(FirstShow, TheProfileIsShownWithItsSessionsLaidOut)
{
    const FirstShowCase &c = GetParam();
    BarcodeScanWidget *w = amyAtTheScanPage(c.school);
    ASSERT_NE(w, nullptr);
    if (c.madeAhead) {
        ASSERT_TRUE(profileMadeAhead());
    } else {
        ASSERT_EQ(router()->spare("Profile"), nullptr);
    }
    struct AtFirstShow : QObject
    {
        std::optional<qsizetype> tiles;
        std::optional<bool> spinner;
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            auto *p = qobject_cast<ProfileWidget *>(watched);
            if (p && event->type() == QEvent::Show && !tiles) {
                tiles = p->tiles().size();
                spinner = p->findChild<LoadingSpinnerWidget *>()->isVisibleTo(p);
            }
            return false;
        }
    } seen;
    qApp->installEventFilter(&seen);
    w->codeField()->setText("A100");
    QTest::keyClick(w->codeField(), Qt::Key_Return);
    const bool shown = QTest::qWaitFor([&] { return seen.tiles.has_value(); }, 5000);
    qApp->removeEventFilter(&seen);
    ASSERT_TRUE(shown);
    EXPECT_EQ(*seen.tiles, c.tiles);
    EXPECT_FALSE(*seen.spinner);
    if (c.tiles != 2) {
        ASSERT_TRUE(waitRoute("BarcodeScan"));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, FirstShow,
    ::testing::Values(FirstShowCase { "OneSessionMadeAhead", oneOpen, 1, true },
        FirstShowCase { "OneSessionMadeForTheScan", oneOpen, 1, false },
        FirstShowCase { "TwoSessionsMadeAhead", twoOpen, 2, true },
        FirstShowCase { "TwoSessionsMadeForTheScan", twoOpen, 2, false },
        FirstShowCase { "NoSessionMadeAhead", [](KioskFixture &) {}, 0, true },
        FirstShowCase { "NoSessionMadeForTheScan", [](KioskFixture &) {}, 0, false }),
    [](const auto &info) { return std::string(info.param.label); });

struct AheadSheetCase
{
    const char *label;
    void (*school)(KioskFixture &f);
    QStringList sheets; // what opens
    bool aheadShown; // the sheet made with the page is the one that opens
};

void PrintTo(const AheadSheetCase &c, std::ostream *os)
{
    *os << c.label;
}

class AheadSheet : public AmyScans<AheadSheetCase>
{
};

// The page made ahead makes its success sheet with it, hidden, before any
// check-in: a check-in that goes through opens that sheet with its text; any
// other outcome never shows it, and it goes with its page.
TEST_P(AheadSheet, TheSheetMadeWithThePageOpensOnlyForASuccess)
{
    const AheadSheetCase &c = GetParam();
    BarcodeScanWidget *w = amyAtTheScanPage(c.school);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(profileMadeAhead());
    QList<QPointer<ResultSheet>> hidden;
    for (ResultSheet *s : window()->findChildren<ResultSheet *>(Qt::FindDirectChildrenOnly))
        hidden.append(s);
    ASSERT_EQ(hidden.size(), 1);
    QPointer<ResultSheet> ahead = hidden.first();
    const ResultSheet *madeAhead = ahead.data(); // compared with, once it may have gone
    EXPECT_FALSE(ahead->isVisible());
    EXPECT_TRUE(openResultSheets(window()).isEmpty());
    EXPECT_TRUE(m_sounds.isEmpty());
    QList<ResultSheet *> opened;
    SignalWatch watch(&ResultSheetNotifier::instance(), &ResultSheetNotifier::opened,
        [&](ResultSheet *sheet) { opened.append(sheet); });
    w->codeField()->setText("A100");
    QTest::keyClick(w->codeField(), Qt::Key_Return);
    if (!c.aheadShown) {
        ASSERT_TRUE(waitAlert());
        QTest::mouseClick(alert()->okButton(), Qt::LeftButton);
    }
    // Back once the attempt has ended: its last step is the sync request.
    ASSERT_TRUE(QTest::qWaitFor([&] { return route() == "BarcodeScan" && !m_syncRequests.isEmpty(); }, 5000));
    EXPECT_EQ(m_sheets, c.sheets);
    EXPECT_EQ(!opened.isEmpty() && opened.first() == madeAhead, c.aheadShown);
    ASSERT_TRUE(QTest::qWaitFor([&] {
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return !ahead;
    }, 5000));
}

INSTANTIATE_TEST_SUITE_P(Cases, AheadSheet,
    ::testing::Values(AheadSheetCase { "CheckedIn", oneOpen, { "SuccessWidget: You're all set for Juniors" }, true },
        AheadSheetCase { "AllowanceUsedUp", usedUp, {}, false }),
    [](const auto &info) { return std::string(info.param.label); });

// Each scan opens the "Profile" made ahead while the scanner page waited, for
// the person scanned: nothing of the one before (name, tiles, selection,
// sheet) is left on the next.
TEST_F(ScanCheckIn, EachScanOpensAPageMadeAheadForItsPersonAlone)
{
    person(1, "Amy", "Pond");
    person(2, "Rory", "Williams");
    barcode(1, "A100");
    barcode(2, "B200");
    today(10, "Juniors", "10:00 - 11:00");
    today(11, "Seniors", "11:00 - 12:00");
    sessionPerson(10, 1);
    sessionPerson(10, 2);
    sessionPerson(11, 2);
    QList<QWidget *> opened; // the pages, as each navigation opens them
    SignalWatch navigations(router(), &FFRouter::locationChanged, [&](const QString &) {
        opened.append(router()->currentPage());
    });
    BarcodeScanWidget *w = scanPage();
    ASSERT_TRUE(profileMadeAhead());
    QPointer<QWidget> first = router()->spare("Profile");
    const QWidget *madeFirst = first.data();
    scan(w, "A100");
    ASSERT_TRUE(waitVisited("Profile"));
    ASSERT_TRUE(waitRoute("BarcodeScan"));
    EXPECT_TRUE(opened.contains(madeFirst));
    // Gone once the scan page has been painted in its place.
    EXPECT_TRUE(QTest::qWaitFor([&] { return first.isNull(); }, 5000))
        << "the page opened for the first scan outlived it";
    EXPECT_EQ(m_sheets, QStringList { "SuccessWidget: You're all set for Juniors" });
    EXPECT_EQ(attendedRows(1), 1);

    w = page<BarcodeScanWidget>();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(profileMadeAhead());
    QPointer<QWidget> second = router()->spare("Profile");
    scan(w, "B200");
    ASSERT_TRUE(waitRoute("Profile"));
    auto *p = page<ProfileWidget>();
    ASSERT_EQ(p, second.data());
    ASSERT_TRUE(waitOpened(p));
    EXPECT_EQ(p->findChild<ShrinkLabel *>("ProfileName")->text(), "Rory Williams");
    ASSERT_EQ(p->tiles().size(), 2);
    EXPECT_TRUE(p->model()->selectedSessionIds.isEmpty());
    EXPECT_TRUE(openResultSheets(window()).isEmpty());
    EXPECT_EQ(m_sheets.size(), 1);
    EXPECT_EQ(attendedRows(2), 0);
}

TEST_F(ScanCheckIn, SeveralSessionsWaitForATapAndTheTappedWriteIsAJobOfItsOwn)
{
    person(1, "Amy", "Pond");
    barcode(1, "A100");
    today(10, "Juniors", "10:00 - 11:00");
    today(11, "Seniors", "11:00 - 12:00");
    sessionPerson(10, 1);
    sessionPerson(11, 1);
    scan(scanPage(), "A100");
    ASSERT_TRUE(waitRoute("Profile"));
    auto *p = page<ProfileWidget>();
    ASSERT_TRUE(waitOpened(p));
    ASSERT_EQ(p->tiles().size(), 2);
    EXPECT_TRUE(m_syncRequests.isEmpty());
    EXPECT_EQ(attendedRows(1), 0);
    // Nothing shows the spinner any more, and a hidden one asks for no frames.
    auto *turning = p->findChild<MyCircularProgressIndicator *>();
    ASSERT_NE(turning, nullptr);
    EXPECT_FALSE(turning->isVisible());
    EXPECT_FALSE(turning->turning());

    QTest::mouseClick(p->tiles()[1], Qt::LeftButton);
    const quint64 before = databaseJobsPosted();
    QTest::mouseClick(p->registerButton(), Qt::LeftButton);
    EXPECT_EQ(databaseJobsPosted() - before, 1u);
    ASSERT_TRUE(QTest::qWaitFor([&] { return route() == "BarcodeScan" && !m_syncRequests.isEmpty(); }, 5000));
    EXPECT_EQ(databaseJobsPosted() - before, 1u);
    EXPECT_EQ(m_sheets, QStringList { "SuccessWidget: You're all set for Seniors" });
    EXPECT_EQ(count("SELECT COUNT(*) FROM Attendance WHERE SessionId = 11 AND Attended = 1 AND SyncComplete = 0"), 1);
    EXPECT_EQ(m_syncRequests, QList<int> { 1 });
}

TEST_F(ScanCheckIn, AScanPageGoneBeforeItsJobRanWritesNothing)
{
    person(1, "Amy", "Pond");
    barcode(1, "A100");
    oneOpen(*this);
    BarcodeScanWidget *w = scanPage();
    auto gate = std::make_unique<DatabaseGate>();
    scan(w, "A100");
    ASSERT_TRUE(w->model()->lookupRunning());
    router()->go("Home"); // staff took the kiosk away before the job ran
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    gate.reset();
    settleDatabase();
    EXPECT_EQ(route(), "Home");
    EXPECT_EQ(count("SELECT COUNT(*) FROM Attendance"), 0);
    EXPECT_TRUE(m_sheets.isEmpty());
}

TEST_F(ScanCheckIn, ThePhotoIsAskedForOnceByTheLookupAndShownOnTheProfile)
{
    StandInServer photos;
    ASSERT_TRUE(photos.listen());
    QImage picture(32, 32, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    photos.script("GET", "/photos/*", pngReply(picture));
    FFAppState::instance().updateSettingsStruct([](SettingsStruct &s) {
        s.PersonImage = true;
        s.MessageDisplayTime = "2 seconds"; // the page stays while the photo comes
    });
    person(1, "Amy", "Pond");
    exec("UPDATE Person SET ImageUrl = ? WHERE PersonId = 1", { photos.root() + "/photos/1.jpg" });
    barcode(1, "A100");
    oneOpen(*this);
    scan(scanPage(), "A100");
    ASSERT_TRUE(waitRoute("Profile"));
    QPointer<StudentImageWidget> image = page<ProfileWidget>()->findChild<StudentImageWidget *>();
    ASSERT_NE(image, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !image || image->shown() == StudentImageWidget::Shown::photo; }, 5000));
    ASSERT_TRUE(image);
    EXPECT_EQ(photos.requestsTo("GET", "/photos/1.jpg").size(), 1);
    ASSERT_TRUE(waitRoute("BarcodeScan"));
}

// How the photo server answers the page's photo, and what its first paint shows.
struct PhotoArrival
{
    const char *label;
    enum Answer { served, inTheCache, hanging, refused, photosOff } answer;
    StudentImageWidget::Shown firstPainted;
};

void PrintTo(const PhotoArrival &c, std::ostream *os)
{
    *os << c.label;
}

class FirstPaint : public KioskParam<PhotoArrival>
{
};

// "Profile" is first painted with its photo box settled: the photo that
// comes within the wait is in that paint, whole (no fade from nothing), and
// one that does not come leaves the page painted after the wait all the same.
TEST_P(FirstPaint, ThePageOpensWithWhatItsPhotoBrought)
{
    const PhotoArrival &c = GetParam();
    StandInServer photos;
    ASSERT_TRUE(photos.listen());
    QImage picture(32, 32, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    photos.script("GET", "/photos/*",
        c.answer == PhotoArrival::hanging       ? ScriptedReply::hanging()
            : c.answer == PhotoArrival::refused ? ScriptedReply::withStatus(404)
                                             : pngReply(picture));
    FFAppState::instance().updateSettingsStruct([&](SettingsStruct &s) {
        s.PersonImage = c.answer != PhotoArrival::photosOff;
        s.MessageDisplayTime = "2 seconds"; // the page stays while the photo comes
    });
    person(1, "Amy", "Pond");
    // A new address each time: no earlier test's photo is in a cache.
    const QString address = photos.root() + "/photos/" + QUuid::createUuid().toString(QUuid::WithoutBraces) + ".jpg";
    exec("UPDATE Person SET ImageUrl = ? WHERE PersonId = 1", { address });
    barcode(1, "A100");
    oneOpen(*this);
    if (c.answer == PhotoArrival::inTheCache) {
        ASSERT_FALSE(runSync(loadNetworkImage(address + StudentImageWidget::sizeQuery(), QSize(80, 80))).isNull());
    }

    // What the box showed at its first paint, and how long after Enter.
    std::optional<StudentImageWidget::Shown> shownAtFirstPaint;
    qint64 firstPaintMs = -1;
    QElapsedTimer sinceEnter;
    struct FirstImagePaint : QObject
    {
        std::function<void(StudentImageWidget *)> seen;
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            if (event->type() == QEvent::Paint)
                if (auto *image = qobject_cast<StudentImageWidget *>(watched))
                    seen(image);
            return false;
        }
    } filter;
    filter.seen = [&](StudentImageWidget *image) {
        if (!shownAtFirstPaint) {
            shownAtFirstPaint = image->shown();
            firstPaintMs = sinceEnter.elapsed();
        }
    };
    qApp->installEventFilter(&filter);
    router()->go("BarcodeScan", { { "locationId", "0" } });
    auto *w = page<BarcodeScanWidget>();
    ASSERT_NE(w, nullptr);
    w->codeField()->setText("A100");
    sinceEnter.start();
    QTest::keyClick(w->codeField(), Qt::Key_Return);
    const bool painted = QTest::qWaitFor([&] { return shownAtFirstPaint.has_value(); }, 5000);
    qApp->removeEventFilter(&filter);
    ASSERT_TRUE(painted) << "the page was never painted";
    QPointer<StudentImageWidget> image = page<ProfileWidget>()->findChild<StudentImageWidget *>();
    ASSERT_NE(image, nullptr);
    if (*shownAtFirstPaint == StudentImageWidget::Shown::loading && c.firstPainted != StudentImageWidget::Shown::loading) {
        // Only a photo slower than the wait may leave the box empty at first.
        EXPECT_GE(firstPaintMs, qint64(StudentImageWidget::kFirstFrameWait.count()));
    } else {
        EXPECT_EQ(int(*shownAtFirstPaint), int(c.firstPainted));
        if (c.firstPainted == StudentImageWidget::Shown::photo) {
            EXPECT_EQ(image->grab().toImage().pixelColor(40, 40), QColor(Qt::darkCyan)) << "faded in from nothing";
        }
    }
    EXPECT_TRUE(window()->updatesEnabled());
    EXPECT_TRUE(page<ProfileWidget>()->updatesEnabled());
    ASSERT_TRUE(waitRoute("BarcodeScan"));
}

INSTANTIATE_TEST_SUITE_P(Cases, FirstPaint,
    ::testing::Values(PhotoArrival { "Served", PhotoArrival::served, StudentImageWidget::Shown::photo },
        PhotoArrival { "InTheCache", PhotoArrival::inTheCache, StudentImageWidget::Shown::photo },
        PhotoArrival { "NeverAnswered", PhotoArrival::hanging, StudentImageWidget::Shown::loading },
        PhotoArrival { "Refused", PhotoArrival::refused, StudentImageWidget::Shown::error },
        PhotoArrival { "PhotosOff", PhotoArrival::photosOff, StudentImageWidget::Shown::placeholder }),
    [](const auto &info) { return std::string(info.param.label); });

// The code is found but the person's lessons cannot be read: the student is
// told the lookup failed, never that there is no lesson, and nothing is written.
TEST_F(ScanCheckIn, LessonsThatCannotBeReadAfterTheLookupAreSaidToHaveFailed)
{
    person(1, "Amy", "Pond");
    barcode(1, "A100");
    oneOpen(*this);
    QStringList trees;
    for (const SqliteRow &r : db().query("SELECT name FROM sqlite_master WHERE tbl_name = 'SessionPerson' AND rootpage > 1"))
        trees << r.value(QStringLiteral("name")).toString();
    ASSERT_FALSE(trees.isEmpty());
    for (const QString &name : trees)
        ASSERT_NO_FATAL_FAILURE(overwriteFirstPage(m_path, name.toUtf8().constData()));
    scan(scanPage(), "A100");
    ASSERT_TRUE(waitAlert());
    EXPECT_EQ(route(), "Profile");
    EXPECT_EQ(alert()->title(), "Lesson Lookup Failed");
    QTest::mouseClick(alert()->okButton(), Qt::LeftButton);
    ASSERT_TRUE(waitRoute("BarcodeScan"));
    EXPECT_TRUE(m_sheets.isEmpty()) << m_sheets.join(", ").toStdString();
    EXPECT_TRUE(m_syncRequests.isEmpty());
}

} // namespace
