#pragma once

#include "app/app_routes.h"
#include "core/app_state.h"
#include "core/clock.h"
#include "db/sqlite_manager.h"
#include "db_queries/managed_query_fixture.h"
#include "held_sync_requests.h"
#include "support/front_desk_state.h"
#include "support/memory_secure_store.h"
#include "support/router_window.h"
#include "support/run_sync.h"
#include "ui/components/admin_common.h"
#include "ui/components/result_sheet.h"
#include "ui/components/result_sounds.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QCoroFuture>
#include <QFuture>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QRect>
#include <QSize>
#include <QTest>
#include <memory>
#include <ostream>
#include <string>

// A screen the pages are shown on: its name in the tests' names, and the
// window the kiosk fills on it, in logical pixels (1024x600 scaled by 1.5
// leaves the pages 683x400).
struct PagesScreen
{
    const char *name;
    QSize size;
};

inline void PrintTo(const PagesScreen &s, std::ostream *os)
{
    *os << s.name;
}

// Every text a person or the server wrote, marked up as a name could be.
inline QString marked(const QString &text)
{
    return QStringLiteral("<b>") + text + QStringLiteral("</b><img src=x>");
}

// What a label shows: its text read as markup when it takes it so, else as written.
inline QString shownText(const QLabel *label)
{
    const bool rich = label->textFormat() == Qt::RichText
        || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
    return rich ? QTextDocumentFragment::fromHtml(label->text()).toPlainText() : label->text();
}

inline QCoro::Task<void> workerAnswered()
{
    QFuture<void> done = SQLiteManager::instance().run([](SqliteDatabase &) {});
    co_await done;
}

// Until the page's reads are answered and laid out: the worker answers in
// order, so a job queued now ends after every read asked before it, and a
// page whose answers built more asks for another round.
inline void settle(QWidget *page)
{
    qsizetype widgets = -1;
    for (int round = 0; round < 10 && widgets != page->findChildren<QWidget *>().size(); ++round) {
        widgets = page->findChildren<QWidget *>().size();
        runSync(workerAnswered());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }
}

// The application's pages over a real database whose every name, session,
// school, location, tag and note holds markup. Today is Thursday 2026-03-12,
// 09:00; sheets close at once and make no sound.
class PagesFixture : public ManagedQueryFixture
{
public:
    static constexpr const char *kToday = "2026-03-12";

    void setUpPages()
    {
        openManagedDatabase(m_clock);
        FFAppState &s = restoreStateAtSchoolOne();
        s.setClientName(marked("North"));
        s.setMonth(3);
        s.setDay(9);
        setQuietFrontDesk(s);
        m_heldSyncs = std::make_unique<HeldSyncRequests>(m_syncRequests);
        seed();
    }

    void tearDownPages()
    {
        // A menu a test left open would outlive its window.
        if (QWidget *popup = QApplication::activePopupWidget())
            popup->close();
        m_window.reset();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_heldSyncs.reset();
        closeManagedDatabase();
    }

    // Two schools, a hall, today's two sessions with a student (Ann Lee, born
    // on 9 March), a prospect with an appointment in the first; a student
    // outside them; a tag, notes, a grade, a contact and the form's lists.
    void seed()
    {
        exec("INSERT INTO Client (ClientId, ClientName, AllowOvertraining) VALUES (1, ?, 0), (2, ?, 0)",
            { marked("North"), marked("South") });
        exec("INSERT INTO SessionLocation (LocationId, ClientId, LocationName) VALUES (1, 1, ?)", { marked("Hall") });
        occurrence(5, kToday, "09:00 - 10:00", marked("Juniors"), 1, 1, QVariant(), 1, 2, 0);
        occurrence(6, kToday, "09:30 - 10:30", marked("Seniors"), 1, 1, QVariant(), 1, 2, 0);
        person(1, marked("Ann"), marked("Lee"), "2010-03-09");
        exec("INSERT INTO ClientPerson (ClientId, PersonId, RoleId) VALUES (1, 1, 14), (1, 2, 16), (1, 3, 14)");
        sessionPerson(5, 1);
        sessionPerson(6, 1);
        exec("INSERT INTO Barcode (PersonId, Barcode) VALUES (1, '1001')");
        person(2, marked("Pat"), marked("Ray"), QVariant(), 16);
        appointment(11, 2, 5, kToday, 0, marked("Trial"), "09:00 - 10:00");
        person(3, marked("Cal"), marked("Fox"));
        exec("INSERT INTO Tag (PersonId, Description, Colour) VALUES (1, ?, '#FF0000')", { marked("Medal") });
        exec("INSERT INTO Grade (PersonId, GradeId, Description, Style) VALUES (1, 1, ?, ?)",
            { marked("Blue belt"), marked("Karate") });
        exec("INSERT INTO StudentNote (PersonId, ClientId, CreatedDate, Note, UserName, SyncComplete) VALUES "
             "(1, 1, '2026-03-01T10:00:00', ?, ?, 1)",
            { marked("Knee"), marked("coach") });
        exec("INSERT INTO SessionNote (SessionId, CreatedDate, Note, UserName, SyncComplete) VALUES "
             "(5, '2026-03-01T10:00:00', ?, ?, 1)",
            { marked("Bring mats"), marked("coach") });
        exec("INSERT INTO EmergencyContact (EmergencyContactId, PersonId, ContactName, Relation, Phone, SyncComplete) "
             "VALUES (1, 1, ?, 'Parent/Guardian', '0123', 1)",
            { marked("Mum") });
        exec("INSERT INTO LookupGender (GenderId, Description) VALUES (3, ?)", { marked("Not Given") });
        exec("INSERT INTO LookupMedicalCondition (ClientId, MedicalConditionId, Description) VALUES (1, 31, ?)",
            { marked("Asthma") });
        exec("INSERT INTO MedicalCondition (PersonId, MedicalId, SyncComplete) VALUES (1, 31, 1)");
    }

    // A shown window holding the application's router at `route`, above "Home".
    FFRouter *open(const QString &route, const FFQueryParams &params, QSize size = QSize(1280, 900))
    {
        (void)showRouterWindow(m_window, m_router, createRoutes(), size);
        m_router->go(QStringLiteral("Home"));
        if (route != QLatin1String("Home"))
            m_router->push(route, params);
        return m_router;
    }

    // As `open`, in a window of `size` as the kiosk's window is: the screen's
    // size, however much its page would like.
    FFRouter *openOnScreen(const QString &route, const FFQueryParams &params, QSize size)
    {
        FFRouter *router = open(route, params, size);
        m_window->layout()->setSizeConstraint(QLayout::SetNoConstraint);
        m_window->setMinimumSize(0, 0);
        m_window->resize(size);
        return router;
    }

    // Every text the window and its dialogs show now, as shown.
    QStringList shownTexts() const
    {
        QStringList out;
        for (QWidget *w : QApplication::allWidgets()) {
            if (!w->isVisible() || !m_window || (w->window() != m_window.get() && !w->window()->isVisible()))
                continue;
            if (auto *label = qobject_cast<QLabel *>(w))
                out << shownText(label);
            else if (auto *button = qobject_cast<QAbstractButton *>(w))
                out << button->text();
            else if (auto *combo = qobject_cast<QComboBox *>(w))
                out << combo->currentText();
            else if (auto *edit = qobject_cast<QLineEdit *>(w))
                out << edit->text();
            else if (auto *edit = qobject_cast<QPlainTextEdit *>(w))
                out << edit->toPlainText();
        }
        return out;
    }

    // The shown labels that read markup held in their text.
    QStringList labelsReadingMarkup() const
    {
        QStringList out;
        for (QWidget *w : QApplication::allWidgets())
            if (auto *label = qobject_cast<QLabel *>(w); label && label->isVisible()
                && label->text().contains(QStringLiteral("<b>")) && !shownText(label).contains(QStringLiteral("<b>")))
                out << label->objectName() + QStringLiteral(": ") + label->text();
        return out;
    }

    FixedClock m_clock { QDateTime(QDate(2026, 3, 12), QTime(9, 0)) };
    std::unique_ptr<QWidget> m_window;
    QList<int> m_syncRequests; // asked for, none run
    std::unique_ptr<HeldSyncRequests> m_heldSyncs;
    FFRouter *m_router = nullptr;
};

// A test of real pages: the fixture set up before each case and torn down after it.
template <typename Base = ::testing::Test> class PagesTest : public Base, protected PagesFixture
{
protected:
    void SetUp() override { setUpPages(); }
    void TearDown() override { tearDownPages(); }
};
