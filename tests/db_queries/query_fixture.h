/*
 * Gives query tests a real, migrated database file in a temporary folder, plus helpers that insert
 * rows with the columns the queries read and fill the rest with fixed values. openDatabase must
 * run before any helper, since each goes through m_db. QueryTest and QueryParamTest call it from
 * SetUp. The temporary folder, with the file in it, is removed along with the fixture.
 */
#pragma once

#include "db/queries/query_indexes.h"
#include "db/schema.h"
#include "db/sqlite_database.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>

// The school day the query tests' rows stand on.
inline const QString kDate = QStringLiteral("2026-03-12");

// A real database file in a temporary folder, migrated to the current schema,
// used directly on the test thread (the perform functions take the database).
class QueryFixture
{
public:
    void openDatabase()
    {
        // ASSERT in a void function returns from openDatabase early, leaving m_db unset.
        ASSERT_TRUE(m_dir.isValid());
        m_path = m_dir.filePath(QStringLiteral("assets/sqlite_db_files/varnrosteladb.db"));
        m_db = SqliteDatabase::open(m_path);
        // A throwaway file: no need to wait for the disk at each migration step.
        m_db->execute("PRAGMA synchronous=OFF");
        // Schema migration runs before the query indexes, which are built on its tables.
        performSetupDatabase(*m_db);
        performCreateQueryIndexes(*m_db);
    }

    SqliteDatabase &db() { return *m_db; }
    void exec(const char *sql, const QVariantList &values = {}) { m_db->execute(sql, values); }
    // A NULL result converts to 0.
    qint64 count(const char *sql, const QVariantList &values = {}) { return m_db->scalar(sql, values).toLongLong(); }
    QVariant scalar(const char *sql, const QVariantList &values = {}) { return m_db->scalar(sql, values); }

    // A person with the columns the queries read; the rest take plain values.
    void person(qint64 id, const QString &first, const QString &last, const QVariant &dob = QVariant(),
                qint64 roleId = 14, qint64 status = 1, const QVariant &agreementNo = QVariant(), qint64 syncComplete = 1)
    {
        // GenderId 1, an empty DateLeft and zero flags are fixed. SyncComplete defaults to 1,
        // which the upload tests treat as already synced, so plain fixture rows add nothing to
        // upload.
        exec("INSERT INTO Person (PersonId, RoleId, GenderId, FirstName, Surname, AgreementNo, DateOfBirth, Status, "
             "EmailOptIn, PhoneOptIn, PhotoConsent, SyncComplete, MissedPayment, DateLeft) "
             "VALUES (?, ?, 1, ?, ?, ?, ?, ?, 0, 0, 0, ?, 0, '')",
             {id, roleId, first, last, agreementNo, dob, status, syncComplete});
    }

    void occurrence(qint64 sessionId, const QString &date, const QVariant &time, const QVariant &name = "Juniors",
                    qint64 clientId = 1, qint64 locationId = 1, const QVariant &capacity = QVariant(),
                    qint64 isOpen = 1, qint64 type = 2, qint64 bookingCondition = 1)
    {
        // SyncComplete is fixed at 1 here, and the bound values follow the column order, not the
        // parameter order.
        exec("INSERT INTO SessionInstance (SessionId, SessionDate, SessionType, LocationId, Time, Name, ClientId, "
             "Capacity, IsOpen, SyncComplete, BookingCondition) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 1, ?)",
             {sessionId, date, type, locationId, time, name, clientId, capacity, isOpen, bookingCondition});
    }

    void attendance(qint64 personId, qint64 sessionId, const QString &date, qint64 attended, qint64 booked,
                    qint64 syncComplete = 1)
    {
        exec("INSERT INTO Attendance (PersonId, SessionId, SessionDate, Attended, Booked, SyncComplete) "
             "VALUES (?, ?, ?, ?, ?, ?)",
             {personId, sessionId, date, attended, booked, syncComplete});
    }

    void appointment(qint64 id, qint64 personId, const QVariant &sessionId, const QString &date, qint64 attended,
                     const QString &name = "Trial", const QString &time = "10:00 - 11:00", qint64 clientId = 1,
                     qint64 syncComplete = 1)
    {
        // sessionId is a QVariant, so an appointment can be stored with a NULL session.
        exec("INSERT INTO Appointment (AppointmentId, ClientId, PersonId, SessionId, AppointmentName, SessionDate, "
             "SessionTime, Attended, SyncComplete) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
             {id, clientId, personId, sessionId, name, date, time, attended, syncComplete});
    }

    void sessionPerson(qint64 sessionId, qint64 personId, qint64 syncComplete = 1)
    {
        exec("INSERT INTO SessionPerson (SessionId, PersonId, SyncComplete) VALUES (?, ?, ?)",
             {sessionId, personId, syncComplete});
    }

    // Each fixture gets a fresh folder, which QTemporaryDir removes by default when the fixture is
    // destroyed.
    QTemporaryDir m_dir;
    QString m_path;
    std::unique_ptr<SqliteDatabase> m_db;
};

// QueryFixture is inherited protected, so its helpers are reachable from test bodies but not from
// outside.
class QueryTest : public ::testing::Test, protected QueryFixture
{
protected:
    void SetUp() override { openDatabase(); }
};

template<typename P>
class QueryParamTest : public ::testing::TestWithParam<P>, protected QueryFixture
{
protected:
    void SetUp() override { openDatabase(); }
};

// Table cases print as their label, not as bytes.
template<typename T>
    requires requires(const T &t) { t.label; }
// The requires clause limits this overload to types with a label member; other parameter types
// keep gtest's default printing.
void PrintTo(const T &c, std::ostream *os)
{
    *os << c.label;
}
