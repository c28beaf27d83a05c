/*
 * Sets up each register test with session 5 occurring today from 18:00 to 19:00 as Juniors, and
 * offers helpers that open the AdminAttendance route with matching parameters, tap tiles, find the
 * open overlay and read back Attendance rows. SetUp must call setUpAdmin before inserting the
 * occurrence, since that call opens the managed database that TearDown later closes. Helpers that
 * wait do so on the page's reload counter, so a step counts as done only once the page has read
 * the database again.
 */
#pragma once

#include "admin_fixture.h"

// The register of session 5 today, opened from its route as the picker opens it.
class RegisterPageTest : public ::testing::Test, protected AdminFixture
{
protected:
    static constexpr qint64 kSession = 5;

    void SetUp() override
    {
        setUpAdmin();
        occurrence(kSession, kToday, "18:00 - 19:00", "Juniors", 1, 1, QVariant(), 1, 2, 0);
    }
    void TearDown() override { tearDownAdmin(); }

    // bookingEnabled and type are the only values a test varies; the rest match the occurrence
    // inserted in SetUp, so the page finds that occurrence.
    static FFQueryParams params(bool bookingEnabled = true, qint64 type = 2)
    {
        return withoutNulls({ { "sessionId", intParam(kSession) }, { "sessionDate", textParam(QString(kToday)) },
            { "sessionName", textParam(QString("Juniors")) }, { "clientId", intParam(1) },
            { "sessionTime", textParam(QString("18:00 - 19:00")) }, { "sessionType", intParam(type) },
            { "bookingEnabled", boolParam(bookingEnabled) } });
    }

    AdminAttendanceWidget *openRegister(bool bookingEnabled = true, QSize size = QSize(1080, 1200), qint64 type = 2)
    {
        openRouter("AdminAttendance", params(bookingEnabled, type), size);
        AdminAttendanceWidget *page = current<AdminAttendanceWidget>();
        EXPECT_TRUE(page);
        // The page is ready only once a reload has finished and the spinner is gone; rows read
        // before that would be empty.
        EXPECT_TRUE(waitFor([&] { return page->reloadsDone() >= 1 && !page->showingSpinner(); }));
        return page;
    }

    static QList<qint64> shownIds(AdminAttendanceWidget *page)
    {
        QList<qint64> ids;
        for (const QryAdminAttendanceRow &r : page->shownRows())
            ids << r.personId();
        return ids;
    }

    void tapAndWait(AdminAttendanceWidget *page, qint64 personId)
    {
        QWidget *tile = page->findChild<QWidget *>(QStringLiteral("RegisterTile_%1").arg(personId));
        ASSERT_TRUE(tile);
        // The count is taken before the click so the wait below passes only on the reload the tap
        // causes, not on an earlier one.
        const int before = page->reloadsDone();
        QTest::mouseClick(tile, Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] { return page->reloadsDone() > before; }));
    }

    OverlayDialog *openOverlay() const
    {
        // A closed dialog can still be a child of the window, so an overlay counts as open only
        // while isClosed is false; null when none is.
        for (OverlayDialog *o : m_window->findChildren<OverlayDialog *>())
            if (!o->isClosed())
                return o;
        return nullptr;
    }

    QVariantList attendanceRow(qint64 personId)
    {
        auto rows = db().query("SELECT Attended, Booked, SyncComplete FROM Attendance WHERE PersonId = ? AND "
                               "SessionId = ? AND SessionDate = ?",
            { personId, kSession, kToday });
        // An empty list tells a missing row apart from one written with zeros.
        if (rows.isEmpty())
            return {};
        return { rows[0].value("Attended"), rows[0].value("Booked"), rows[0].value("SyncComplete") };
    }

    // Today's month and day as the database sees them, for a birthday today.
    static QString birthdayToday() { return QDateTime::currentDateTimeUtc().date().toString("2010-MM-dd"); }
};
