/*
 * Checks every message label on kiosk pages against each screen size: every text the label can
 * show must fit and stay inside the window. Each case pairs a place from kPlaces with a screen
 * from kMessageScreens. The place's open function brings a page or overlay to the state that holds
 * its labels and returns the window. The test collects the labels that are not on a hidden page,
 * checks that they are of the MessageLabel kind and are listed in messageTexts(), and passes each
 * listed text to expectWhole. expectWhole sets the text, makes the label visible, measures it and
 * then restores it. pageUnread sets m_closed, which makes page and waitingFor skip settling and
 * makes TearDown reopen the database.
 */
#include "open_lists.h"
#include "pages_fixture.h"

#include "support/label_fit.h"
#include "support/qt_printers.h"
#include "support/widget_rects.h"
#include "ui/actions/confirm_dialog.h"
#include "ui/components/kept_copy_texts.h"
#include "ui/components/read_failure.h"
#include "ui/components/snack_bar.h"
#include "ui/lock/pin_pad_widget.h"
#include "ui/media/media_selection.h"
#include "ui/pages/admin/admin_attendance_model.h"
#include "ui/pages/admin/session_select_model.h"
#include "ui/pages/admin/student_action_options_widget.h"
#include "ui/pages/admin_notes/appointment_list_model.h"
#include "ui/pages/admin_notes/cross_training_model.h"
#include "ui/pages/checkin/kiosk_alert.h"
#include "ui/pages/checkin/profile_model.h"
#include "ui/pages/kiosk/select_profile_model.h"
#include "ui/pages/main/database_problem_widget.h"
#include "ui/pages/main/home_model.h"
#include "ui/pages/main/login_model.h"
#include "ui/pages/main/school_select_model.h"
#include "ui/pages/people/record_model.h"
#include "ui/pages/people/record_parts.h"
#include "ui/pages/tools/sync_model.h"
#include "ui/tessel/message_label.h"
#include "ui/tessel/tessel_dialog.h"

#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QScrollArea>
#include <QStackedLayout>
#include <QTest>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <tuple>

// Every label that tells (an error, a notice, a status line, a read failure,
// the sentences of a wipe and of a damaged file, a form's message) shows its
// whole text on every screen the kiosk fills, and on those scaled by 1.5 as
// QT_SCALE_FACTOR scales them: each of its real texts, wrapped at the
// label's width, fits the height it is shown at, and the window shows all of
// it (scrolled into view where it lies in a scrolling body). The labels are
// found on each page by their kind, MessageLabel; each kind of label has its
// real texts in one table below, which a new one must join.
namespace {

// The Scaled sizes are the full sizes divided by 1.5: 1024x600 becomes 683x400 (1024/1.5 ≈ 683,
// 600/1.5 = 400), and 1280x800 becomes 853x533.
const PagesScreen kMessageScreens[] = { { "1024x600", QSize(1024, 600) }, { "1024x600Scaled", QSize(683, 400) },
    { "1280x800", QSize(1280, 800) }, { "1280x800Scaled", QSize(853, 533) }, { "1920x1080", QSize(1920, 1080) },
    { "1920x1080Scaled", QSize(1280, 720) } };

// All six troubles: sign-in texts take each one twice and the database-problem tables take each
// one once.
const DatabaseTrouble kTroubles[] = { DatabaseTrouble::inUse, DatabaseTrouble::damaged, DatabaseTrouble::diskFull,
    DatabaseTrouble::notWritable, DatabaseTrouble::unknownVersion, DatabaseTrouble::other };

// A kept copy's name, as the data guard gives it, and the folder of the database.
const QString kKeptCopy = QStringLiteral("assets/sqlite_db_files/varnrosteladb-kept-20260312-090000.db");
// The full-path form of the same kept copy, for the snack bar's moved-aside message, which is
// longer than the short name in kKeptCopy.
const QString kKeptAside
    = QStringLiteral("/home/kiosk/rostela/assets/sqlite_db_files/varnrosteladb-kept-20260312-090000.db");

// The read-failure sentences of each listing model, plus the shared readFailedText for three
// subjects; NoDataText shows any of them.
QStringList readFailures()
{
    // Some models expose the text through a function and others through a constant, so both forms
    // appear here.
    return { AdminAttendanceModel::readFailedText(), SessionSelectModel::readFailedText(),
        SelectProfileModel::readFailedText(), SchoolSelectModel::readFailedText(), CrossTrainingModel::kReadFailed,
        AppointmentListModel::kReadFailed, readFailedText(QStringLiteral("months")),
        readFailedText(QStringLiteral("days")), readFailedText(QStringLiteral("data on this device")) };
}

// Every text each kind of message label shows, by its name.
QHash<QString, QStringList> messageTexts()
{
    // The keys are object names: the test finds a label's texts with label->objectName(), so a
    // renamed label drops out of this table.
    QHash<QString, QStringList> t;
    QStringList signIn { LoginTexts::kIncorrect, LoginTexts::kStoreUnreadable, QStringLiteral("PasswordChanged"),
        QStringLiteral("You are not permitted."), QStringLiteral("The server did not answer the sign-in check"),
        QStringLiteral("The application settings could not be stored (database or disk is full)"),
        KeptCopyTexts::kept(kKeptCopy) };
    // Six troubles, each with and without a failed copy, add 12 texts to the seven fixed sign-in
    // texts above.
    for (const DatabaseTrouble trouble : kTroubles)
        for (const bool copyFailed : { false, true })
            signIn << KeptCopyTexts::notEmptied(trouble, copyFailed);
    // LoginError gets 19 texts in all.
    t.insert(QStringLiteral("LoginError"), signIn);
    // These five field labels only ever show the one required-field text.
    for (const char *name :
        { "LoginUsernameError", "LoginPasswordError", "FirstNameError", "LastNameError", "NoteError" })
        t.insert(QLatin1String(name), { LoginTexts::kFieldRequired });
    // The email and mobile labels share the same three texts.
    for (const char *name : { "EmailError", "MobileError" })
        t.insert(QLatin1String(name),
            { QStringLiteral("Either email or mobile number is required"), QStringLiteral("Invalid email"),
                QStringLiteral("Invalid mobile number") });
    t.insert(QStringLiteral("EmergencyMobileError"), { QStringLiteral("Invalid emergency mobile") });
    // WaitError on the first-download page shows the device-data read failure.
    t.insert(QStringLiteral("WaitError"), { readFailedText(QStringLiteral("data on this device")) });

    // The in-use title is given here, and the loop below adds each trouble's title, so there are
    // seven titles and seven explanations in step.
    QStringList titles { QStringLiteral("The local data is in use by another program") };
    QStringList explanations { QStringLiteral("Another program is using the file that holds this device's school "
                                              "data. The kiosk will go on by itself as soon as the file is free.") };
    // One failure sentence per trouble, built from the trouble's words and a full-disk reason.
    QStringList failures;
    for (const DatabaseTrouble trouble : kTroubles) {
        const KeptCopyTexts::ProblemTexts problem = KeptCopyTexts::problemTexts(trouble);
        titles << problem.title;
        explanations << problem.explanation;
        // The prefix and suffix are joined around troubleWords, so the longest trouble words
        // produce the longest line tested.
        failures << QStringLiteral("It could not be done: ") + KeptCopyTexts::troubleWords(trouble)
                + QStringLiteral(" (database or disk is full)");
    }
    // Titles and explanations come from problemTexts for the same troubles that DamagedFile and
    // the sign-in page use.
    t.insert(QStringLiteral("DatabaseProblemTitle"), titles);
    t.insert(QStringLiteral("DatabaseProblemExplanation"), explanations);
    // The reasons tested are the damaged-file reason given to DamagedFile and two not-kept
    // reasons.
    t.insert(QStringLiteral("DatabaseProblemReason"),
        { QStringLiteral("database disk image is malformed"),
            KeptCopyTexts::notKeptReason(QStringLiteral("database or disk is full")),
            KeptCopyTexts::notKeptReason(QStringLiteral("attempt to write a readonly database")) });
    // DatabaseProblemError shows the sentences built in the loop above.
    t.insert(QStringLiteral("DatabaseProblemError"), failures);

    // NoDataText is shared by several list pages, so it must fit every read failure and every
    // empty-list sentence.
    t.insert(QStringLiteral("NoDataText"),
        readFailures()
            + QStringList { QStringLiteral("You have no lessons on the date and location selected above."),
                QStringLiteral("There are no prospect appointments today."),
                QStringLiteral("No results to display.") });
    // RecordEmpty covers the record's read failure and the sentences for empty sections.
    t.insert(QStringLiteral("RecordEmpty"),
        { RecordModel::kReadFailed, QStringLiteral("No memberships or licences found."),
            QStringLiteral("No future appointments found.") });
    t.insert(QStringLiteral("SyncTableCountsReadFailed"), { SyncModel::countsReadFailedText() });
    // The lockout text uses its largest minute and second values, 59 min 59 s, for the widest
    // form.
    t.insert(QStringLiteral("PinStatus"),
        { QStringLiteral("No app PIN is set up for this installation."),
            QStringLiteral("Too many wrong PINs. Try again in 59 min 59 s."),
            QStringLiteral("The two PINs were not the same. Please try again.") });
    // The snack bar is given texts from many pages, including the long moved-aside path.
    t.insert(QStringLiteral("SnackBar"),
        { KeptCopyTexts::kept(kKeptCopy), KeptCopyTexts::movedAside(kKeptAside, DatabaseTrouble::damaged),
            pictureTooLargeText(), pickedFileTooLargeText(), RecordModel::kReadFailed,
            HomeModel::lessonsReadFailedText(), StudentActionOptionsWidget::failedText(),
            QStringLiteral("Password reset is not configured on this installation."),
            QStringLiteral("The photo reached Kelvo but could not be saved on this device."),
            readFailedText(QStringLiteral("data for a new person")) });
    // The alert and the confirm dialog are checked with the same three texts, the longest being
    // the pending-upload warning.
    const QStringList dialogTexts { LoginTexts::kSessionExpiredText, LoginTexts::kLoginRequiredText,
        QStringLiteral("Logging out will lose the pending upload data. You may want to connect to the internet and "
                       "sync before proceeding. Do you want to continue?") };
    t.insert(QStringLiteral("TesselDialogText"), dialogTexts);
    t.insert(QStringLiteral("ConfirmDialogContent"), dialogTexts);
    t.insert(QStringLiteral("KioskAlertTitle"),
        { QStringLiteral("Barcode Lookup Failed"), QStringLiteral("Lesson Lookup Failed"),
            QStringLiteral("Attendance Failed"), QStringLiteral("Booking Required") });
    t.insert(QStringLiteral("KioskAlertText"),
        { QStringLiteral("The scanned barcode does not relate to a known person. Please try again."),
            QStringLiteral("Sorry, the lesson capacity has been reached. Please see your instructor for assistance."),
            ProfileModel::saveFailedText(), ProfileModel::sessionAllowanceText() });
    t.insert(QStringLiteral("MobileScanNotice"),
        { QStringLiteral("Scan mode isn\u2019t available on desktop. Please use a mobile/tablet device, or connect a "
                         "barcode scanner.") });
    t.insert(QStringLiteral("SyncStatusBannerText"), { QStringLiteral("Fetching latest data\u2026") });
    // The returned table is also the list of labels allowed to be message labels: any label it
    // does not name fails the listed check.
    return t;
}

// Names that say a label tells something: such a label is a MessageLabel.
const QRegularExpression kMessageName(QStringLiteral("(Error|Notice|Status|ReadFailed|Reason|Explanation)$"));

// Whether `w` lies in a page of a stack that shows another (a page under the top one).
bool inPageBelow(const QWidget *w)
{
    // Walks up from w to its window; at each level, if the parent's layout is a stack that holds w
    // but shows another page, w is hidden under the top page. The window itself is never tested.
    for (; w && !w->isWindow(); w = w->parentWidget())
        if (auto *stack = qobject_cast<QStackedLayout *>(w->parentWidget()->layout());
            stack && stack->indexOf(const_cast<QWidget *>(w)) >= 0 && stack->currentWidget() != w)
            return true;
    return false;
}

void layOut()
{
    // Delivers pending LayoutRequest events four times, because activating one layout can post
    // requests for others; the fixed count bounds the loop.
    for (int round = 0; round < 4; ++round)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

// Declared ahead because MessagePlace's open function takes the fixture by reference.
class MessageLabels;

// Where message labels show: a page (or what lies over one) brought to the
// state that holds them. Returns the window they are in.
struct MessagePlace
{
    // Used as the first half of each case name and by PrintTo.
    const char *name;
    // Returns the window that holds the labels; the test asserts that it is not null.
    std::function<QWidget *(MessageLabels &)> open;
};

// Each instance is one place at one screen; PagesFixture provides the router, window, database and
// settling.
class MessageLabels : public ::testing::TestWithParam<std::tuple<MessagePlace, PagesScreen>>, protected PagesFixture
{
public:
    QSize screen() const { return std::get<1>(GetParam()).size; }

    // Opens the route at the case's screen size and settles it, unless the database was closed.
    // Returns the fixture's window, not the page.
    QWidget *page(const QString &route, const FFQueryParams &params = {})
    {
        FFRouter *router = openOnScreen(route, params, screen());
        if (!m_closed)
            settle(router);
        return m_window.get();
    }

    // Until a widget named `name` shows in `window`.
    QWidget *waitingFor(QWidget *window, const char *name)
    {
        // Polls for up to 5000 ms. findChildren is used because several widgets may share a name
        // and only one visible match is needed.
        const bool shown = QTest::qWaitFor(
            [&] {
                const QList<QWidget *> named = window->findChildren<QWidget *>(QLatin1String(name));
                return std::any_of(named.begin(), named.end(), [](const QWidget *w) { return w->isVisible(); });
            },
            5000);
        // The miss is not fatal: the window is still returned, so its labels are checked in
        // whatever state it reached.
        EXPECT_TRUE(shown) << name << " never showed";
        if (!m_closed)
            settle(window);
        // Lays out after settling so that sizes are final before they are measured.
        layOut();
        return window;
    }

    void run(const char *sql) { exec(sql); }

    // The page with every read of the database failing, as a closed one's do.
    QWidget *pageUnread(const QString &route, const FFQueryParams &params = {})
    {
        // Closes the database before the page opens, so the page's first reads already fail; the
        // flag is then set for page, waitingFor and TearDown.
        runSync(SQLiteManager::instance().close());
        m_closed = true;
        return page(route, params);
    }

    QWidget *currentPage() const { return m_router->currentPage(); }

    // A window of the screen's size holding `content` alone, as the root window holds a page.
    QWidget *windowOf(QWidget *content)
    {
        // Replacing m_own destroys any earlier window this fixture built.
        m_own = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(m_own.get());
        layout->setContentsMargins(0, 0, 0, 0);
        // With no size constraint, the content's minimum size does not enlarge the window, so it
        // stays at the screen size set below.
        layout->setSizeConstraint(QLayout::SetNoConstraint);
        // Parented to the window before it is added, so the window owns and deletes the content.
        content->setParent(m_own.get());
        layout->addWidget(content);
        m_own->resize(screen());
        m_own->show();
        // Waits for exposure so that geometry and visibility are real before layout runs.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(m_own.get()));
        layOut();
        return m_own.get();
    }

protected:
    void SetUp() override { setUpPages(); }
    void TearDown() override
    {
        // The own window is destroyed before the pages are torn down and the database is reopened.
        m_own.reset();
        if (m_closed)
            runSync(SQLiteManager::instance().initialize(m_path)); // what the fixture closes
        tearDownPages();
    }

    // Shows `text` in `label` as its page would, checks it whole, then puts the label back.
    void expectWhole(QLabel *label, const QString &text, QWidget *window)
    {
        // The page's own text is put back afterwards, so each later text and label starts from the
        // page's state.
        const QString before = label->text();
        QList<QWidget *> shown;
        label->setText(text);
        // A page may hide an empty message or its container. Every hidden widget from the label up
        // to the window is shown and recorded so it can be hidden again.
        for (QWidget *w = label; w && w != window; w = w->parentWidget())
            if (w->isHidden()) {
                w->show();
                shown << w;
            }
        layOut();
        // Each enclosing scroll area, from the innermost out, scrolls the label into view with no
        // margin, relaying out after each one so the next sees new positions.
        for (QWidget *up = label->parentWidget(); up; up = up->parentWidget())
            if (auto *area = qobject_cast<QScrollArea *>(up)) {
                area->ensureWidgetVisible(label, 0, 0);
                layOut();
            }
        const std::string what = label->objectName().toStdString() + " saying \"" + text.toStdString() + "\"";
        EXPECT_TRUE(label->isVisible()) << what;
        // labelFit gives the size the text needs at the label's width and the size the label is
        // shown at; height checks wrapping and width checks a single unbreakable word.
        const LabelFit fit = labelFit(label, text);
        EXPECT_LE(fit.needed.height(), fit.shown.height())
            << what << ": its lines take " << fit.needed.height() << " px, shown in " << fit.shown.height();
        EXPECT_LE(fit.needed.width(), fit.shown.width()) << what << ": a word wider than the label";
        // If the window showed only part of the label's rectangle, the two rectangles would
        // differ.
        EXPECT_EQ(shownInWindow(label), inWindow(label))
            << what << " at " << rectText(inWindow(label)) << ", the window shows " << rectText(shownInWindow(label));
        // Hides again, in reverse order, only the widgets this call showed.
        for (qsizetype i = shown.size() - 1; i >= 0; --i)
            shown.at(i)->hide();
        label->setText(before);
        layOut();
    }

    // Set by pageUnread and read by page, waitingFor and TearDown.
    bool m_closed = false;
    // Holds the window built by windowOf, for places that have no route.
    std::unique_ptr<QWidget> m_own;
};

QWidget *tapped(QWidget *window, const char *name)
{
    // Waits up to 5000 ms for the widget. If it never appears, no click is made and the window is
    // still returned for waitingFor to report.
    QWidget *w = nullptr;
    (void)QTest::qWaitFor([&] { return (w = window->findChild<QWidget *>(QLatin1String(name))) != nullptr; }, 5000);
    if (w) {
        // Scrolled first so that the click at its centre lands on the widget itself.
        scrollIntoView(w);
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
    }
    return window;
}

// Register parameters differing only in session: EmptyRegister passes "99", and UnreadRegister
// passes "5" with the database closed.
FFQueryParams registerOf(const char *sessionId)
{
    return { { "sessionId", sessionId }, { "sessionDate", PagesFixture::kToday }, { "sessionName", "Juniors" },
        { "clientId", "1" }, { "sessionTime", "09:00 - 10:00" }, { "sessionType", "2" }, { "bookingEnabled", "true" } };
}

// Places whose labels appear after an asynchronous read wait for a named widget; the rest return
// once the page has settled.
const MessagePlace kPlaces[] = {
    { "SignIn", [](MessageLabels &t) { return t.page("Login"); } },
    { "NewPerson",
        [](MessageLabels &t) {
            return t.page("CreateNewPerson", { { "currentClientId", "1" } });
        } },
    { "LessonNote",
        [](MessageLabels &t) {
            return t.page("LessonNote", { { "sessionId", "5" } });
        } },
    { "FirstDownload", [](MessageLabels &t) { return t.page("Wait"); } },
    { "NoLessons",
        [](MessageLabels &t) {
            // The rows are deleted before the page opens, so its first read finds none and shows
            // the empty sentence.
            t.run("DELETE FROM SessionInstance");
            return t.waitingFor(t.page("SessionSelect"), "SessionSelectEmpty");
        } },
    { "EmptyRegister", [](MessageLabels &t) { return t.page("AdminAttendance", registerOf("99")); } },
    { "NoAppointments",
        [](MessageLabels &t) {
            // Removing every appointment makes the list show its empty sentence for the given
            // date.
            t.run("DELETE FROM Appointment");
            return t.waitingFor(
                t.page("AppointmentList", { { "showDate", "2026-03-12T12:00:00.000" } }), "AppointmentListEmpty");
        } },
    { "UnreadAppointments",
        [](MessageLabels &t) {
            return t.waitingFor(
                t.pageUnread("AppointmentList", { { "showDate", "2026-03-12T12:00:00.000" } }), "AppointmentListEmpty");
        } },
    { "UnreadMonths",
        [](MessageLabels &t) {
            // With the database closed, the month grid shows its read-failure label instead of
            // months.
            return t.waitingFor(t.pageUnread("MonthPage", { { "originalPage", "BarcodeScan" }, { "locationId", "1" } }),
                "KioskGridReadFailed");
        } },
    { "UnreadProfiles",
        [](MessageLabels &t) {
            return t.waitingFor(
                t.pageUnread("SelectProfile", { { "originalPage", "BarcodeScan" }, { "locationId", "1" } }),
                "SelectProfileReadFailed");
        } },
    { "UnreadSchools",
        [](MessageLabels &t) { return t.waitingFor(t.pageUnread("SchoolSelect"), "SchoolSelectReadFailed"); } },
    { "UnreadRegister",
        [](MessageLabels &t) {
            return t.waitingFor(t.pageUnread("AdminAttendance", registerOf("5")), "AdminAttendanceEmpty");
        } },
    { "UnreadCrossTraining",
        [](MessageLabels &t) {
            return t.waitingFor(
                t.pageUnread("CrossTraining",
                    { { "sessionDate", PagesFixture::kToday }, { "sessionId", "5" }, { "sessionName", "Juniors" },
                        { "sessionTime", "09:00 - 10:00" }, { "clientId", "1" } }),
                "CrossTrainingEmpty");
        } },
    { "EmptyRecord",
        [](MessageLabels &t) {
            QWidget *window = t.page("PersonDetails", { { "personId", "3" }, { "clientId", "1" } });
            // The record's sections open on a tap: their sentences show only then.
            for (RecordPanel *panel : window->findChildren<RecordPanel *>())
                panel->setOpen(true);
            // Waits until the opened sections show their empty sentences.
            return t.waitingFor(window, "RecordEmpty");
        } },
    { "UnreadTableCounts",
        [](MessageLabels &t) {
            QWidget *window = t.pageUnread("Sync");
            // The table counts are read only after the tap, and with the database closed the read
            // fails.
            return t.waitingFor(tapped(window, "SyncShowTables"), "SyncTableCountsReadFailed");
        } },
    { "UnreadBarcode",
        [](MessageLabels &t) {
            // Entering a code and pressing Return starts a lookup that fails with the database
            // closed and opens the kiosk alert. The steps are skipped if the field is not found.
            QWidget *window = t.pageUnread("BarcodeScan", { { "locationId", "1" } });
            auto *field = window->findChild<QLineEdit *>(QStringLiteral("txtBarcode"));
            if (field) {
                QTest::keyClicks(field, QStringLiteral("1001"));
                QTest::keyClick(field, Qt::Key_Return);
            }
            return t.waitingFor(window, "KioskAlertText");
        } },
    { "CameraScan",
        [](MessageLabels &t) {
            return t.page("ScanModeV2", { { "locationId", "1" } });
        } },
    { "DamagedFile",
        [](MessageLabels &t) {
            // The widget is built directly and placed in a screen-sized window, with the damaged
            // trouble and a callback task that finishes at once.
            return t.windowOf(new DatabaseProblemWidget(QStringLiteral("database disk image is malformed"),
                DatabaseTrouble::damaged, []() -> QCoro::Task<QString> { co_return QString(); }));
        } },
    { "PinPad",
        [](MessageLabels &t) {
            QWidget *window = t.page("Home");
            // The PIN pad opens over the Home page's current page, and the test waits for its lock
            // screen.
            PinPadWidget::openVerify(t.currentPage(), QStringLiteral("Enter app PIN"), QStringLiteral("1234"), false);
            return t.waitingFor(window, "PinLockScreen");
        } },
    { "SnackBar",
        [](MessageLabels &t) {
            QWidget *window = t.page("Home");
            // The snack bar opens on the current page, and its label is checked through the
            // SnackBar entry of the table.
            showSnackBar(t.currentPage(), QStringLiteral("Notice"), 600000);
            return window;
        } },
    { "Alert",
        [](MessageLabels &t) {
            QWidget *window = t.page("Home");
            // Named MessageAlert so that waitingFor can find the dialog once open() shows it.
            TesselDialog::alert(t.currentPage(), QStringLiteral("MessageAlert"), LoginTexts::kLoginRequiredTitle,
                LoginTexts::kLoginRequiredText, QStringLiteral("Ok"), true)
                ->open();
            return t.waitingFor(window, "MessageAlert");
        } },
    { "Confirm",
        [](MessageLabels &t) {
            QWidget *window = t.page("Home");
            auto *dialog = new ConfirmDialog(QStringLiteral("Pending Data Uploads"), QStringLiteral("Logging out"),
                QStringLiteral("Cancel"), QStringLiteral("Log Out"), t.currentPage());
            // The name lets waitingFor see the dialog once it shows.
            dialog->setObjectName(QStringLiteral("MessageConfirm"));
            dialog->open();
            return t.waitingFor(window, "MessageConfirm");
        } },
    { "KioskAlert",
        [](MessageLabels &t) {
            QWidget *window = t.page("BarcodeScan", { { "locationId", "1" } });
            // Opened with a short booking text; the test then swaps in each KioskAlertText entry.
            KioskAlert::open(t.currentPage(), QStringLiteral("Booking Required"),
                QStringLiteral("You need to book this lesson before marking attendance."), true);
            return t.waitingFor(window, "KioskAlertText");
        } },
};

// Prints a place by its name in gtest output instead of dumping its bytes.
void PrintTo(const MessagePlace &p, std::ostream *os)
{
    *os << p.name;
}

// Joins place and screen, for example "SignIn_1024x600Scaled".
std::string caseName(const ::testing::TestParamInfo<std::tuple<MessagePlace, PagesScreen>> &info)
{
    return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
}
}

// Every message label of the place, with each of its texts, shows whole.
TEST_P(MessageLabels, ShowTheirWholeText)
{
    QWidget *window = std::get<0>(GetParam()).open(*this);
    ASSERT_NE(window, nullptr);
    const QHash<QString, QStringList> texts = messageTexts();
    // QPointer becomes null if a label is destroyed while earlier texts are being checked; the
    // inner check skips such labels.
    QList<QPointer<QLabel>> labels;
    for (QLabel *label : window->findChildren<QLabel *>()) {
        // Labels on a page hidden under the top one are not on screen, so they are left out.
        if (inPageBelow(label))
            continue;
        // A label is examined if it is a MessageLabel, is in the table, or has a telling name. It
        // must then be both: a QLabel named "NoteError" that is not a MessageLabel fails the first
        // expectation.
        const bool kind = qobject_cast<MessageLabel *>(label) != nullptr;
        const bool listed = texts.contains(label->objectName());
        if (!kind && !listed && !kMessageName.match(label->objectName()).hasMatch())
            continue;
        EXPECT_TRUE(kind) << label->objectName().toStdString() << " tells, but is no MessageLabel";
        EXPECT_TRUE(listed) << "the message label " << label->objectName().toStdString()
                            << " has no texts in the table";
        // Only listed labels are kept, since an unlisted one has no texts to try.
        if (listed)
            labels << label;
    }
    // A place whose labels never appeared fails here instead of passing with nothing checked.
    ASSERT_FALSE(labels.isEmpty()) << "no message label shows here";
    for (const QPointer<QLabel> &label : labels)
        for (const QString &text : texts.value(label->objectName()))
            if (label)
                expectWhole(label, text, window);
}

// 23 places times 6 screens gives 138 cases, each named by caseName.
INSTANTIATE_TEST_SUITE_P(Places, MessageLabels,
    ::testing::Combine(::testing::ValuesIn(kPlaces), ::testing::ValuesIn(kMessageScreens)), caseName);
