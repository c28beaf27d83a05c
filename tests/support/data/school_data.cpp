/*
 * Builds a seeded set of rows for a database of martial arts schools and writes it into SQLite.
 * Builder draws every random choice from one QRandomGenerator seeded from the options, so the same
 * seed and the same `now` give the same rows. It fills GeneratedTable entries held in a deque and
 * then moves them into SchoolData. SchoolData::table() finds a table by name, toJson() turns each
 * row into an object keyed by its columns, and writeSchoolData() inserts the rows in batches and
 * then creates the query indexes.
 */
#include "data/school_data.h"

#include "core/clock.h"
#include "db/queries/query_indexes.h"
#include "db/sqlite_database.h"

#include <QJsonArray>
#include <QRandomGenerator>
#include <deque>
#include <stdexcept>

namespace {
const QStringList kFirstNames = {"Olivia", "Noah",   "Amelia", "Oliver", "Isla",  "George", "Ava",    "Arthur",
                                 "Mia",    "Leo",    "Ivy",    "Harry",  "Lily",  "Oscar",  "Freya",  "Archie",
                                 "Grace",  "Jack",   "Sophia", "Henry",  "Aoife", "Zainab", "Priya",  "Mateusz",
                                 "Chloe",  "Muhammad", "Ella", "Theo",   "Rosie", "Finley", "Siobhan", "D'Arcy"};
const QStringList kSurnames = {"Smith",  "Jones",  "Taylor", "Brown",  "Williams", "Wilson", "Johnson", "Davies",
                               "Patel",  "Robinson", "Wright", "Thompson", "Evans", "Walker", "White", "Roberts",
                               "Green",  "Hall",   "Wood",   "Jackson", "Clarke", "Khan",   "Nowak",  "O'Neill",
                               "Murphy", "Kaur",   "Hughes", "Edwards", "Lewis", "Hill",   "Moore",  "Ali"};
const QStringList kSessionNames = {"Little Dragons", "Juniors Beginners", "Juniors Intermediate", "Teens",
                                   "Adults Beginners", "Adults Advanced", "Kickboxing", "Sparring",
                                   "Open Mat", "Black Belt Club", "Family Class", "Women's Self Defence"};
const QStringList kLocations = {"Main Hall", "Studio 2", "Community Centre", "Leisure Centre", "School Gym"};
const QStringList kSchools = {"Northgate Martial Arts", "Riverside Karate Club", "Eastfield Taekwondo",
                              "Westbrook Judo", "Hilltop Kickboxing"};
const QStringList kStyles = {"Karate", "Kickboxing", "Jiu-Jitsu"};
const QStringList kBelts = {"White", "Yellow", "Orange", "Green", "Blue", "Purple", "Brown", "Black"};
const QStringList kTags = {"Leader", "Competition Team", "Needs Support", "Instructor Cadet", "New"};
const QStringList kColours = {"#FF5722", "#4CAF50", "#2196F3", "#9C27B0", "#FFC107"};
const QStringList kConditions = {"Asthma", "Epilepsy", "Diabetes", "Nut allergy", "Heart condition"};
const QStringList kInterests = {"Fitness", "Self defence", "Confidence", "Competition", "Discipline"};

// Only the hour wraps at 24, so a session that starts at hour 23 ends at "00:mm".
QString hhmm(int hour, int minute)
{
    return QStringLiteral("%1:%2").arg(hour % 24, 2, 10, QLatin1Char('0')).arg(minute, 2, 10, QLatin1Char('0'));
}

QString dateText(const QDate &d)
{
    return d.toString(QStringLiteral("yyyy-MM-dd"));
}

class Builder
{
public:
    // m_o is declared before m_rng, so it is initialised first and m_o.seed is already set when
    // the generator is seeded.
    explicit Builder(SchoolDataOptions o) : m_o(std::move(o)), m_rng(m_o.seed) { }

    SchoolData build();

private:
    GeneratedTable &table(const QString &name, const QStringList &columns)
    {
        // A deque keeps the references handed out valid while tables are added.
        m_tables.push_back(GeneratedTable{name, columns, {}});
        return m_tables.back();
    }
    // pick(n) gives 0 to n-1. chance(30) is true for the picks 0 to 29, which is 30 of the 100
    // values.
    int pick(int n) { return int(m_rng.bounded(quint32(n))); }
    bool chance(int percent) { return pick(100) < percent; }
    template<typename T>
    const T &any(const QList<T> &list) { return list.at(pick(int(list.size()))); }

    SchoolDataOptions m_o;
    QRandomGenerator m_rng;
    SchoolData m_data;
    std::deque<GeneratedTable> m_tables;
};

// One recurring weekly session. build() turns it into a SessionInstance row for each matching day
// in the range.
struct Session
{
    qint64 id;
    qint64 clientId;
    qint64 locationId;
    int weekday; // 1 Monday .. 7 Sunday
    QString name;
    QString time;
    qint64 type;
    QVariant capacity;
    qint64 bookingCondition;
    qint64 isOpen;
};

SchoolData Builder::build()
{
    // Without a valid `now` in the options, the clock's local time is used and stored in the
    // returned options, so the data records the moment it was built from.
    const QDateTime now = m_o.now.isValid() ? m_o.now : Clock::instance().nowLocal();
    const QDate today = now.date();
    m_data.options = m_o;
    m_data.options.now = now;
    // The range runs from daysBack days before today to the last day of next month.
    m_data.firstDay = today.addDays(-m_o.daysBack);
    // Calendar arithmetic: the first day of the month after next, minus one day.
    m_data.lastDay = QDate(today.year(), today.month(), 1).addMonths(2).addDays(-1);

    // Schools and their settings.
    auto &client = table("Client", {"ClientId", "ClientName", "AllowOvertraining"});
    auto &setting = table("AppSetting", {"ClientId", "Key", "Value"});
    for (int s = 1; s <= m_o.schools; ++s) {
        // School names cycle through the five in kSchools, and past the fifth the number is
        // appended, so school 6 is "Northgate Martial Arts6". Even-numbered schools allow
        // overtraining.
        client.rows.append({qint64(s), kSchools.at((s - 1) % kSchools.size()) + (s > kSchools.size() ? QString::number(s) : QString()),
                            qint64(s % 2 == 0 ? 1 : 0)});
        setting.rows.append({qint64(s), "CompanyLogo", QStringLiteral("https://images.example.test/logo/%1.png").arg(s)});
        setting.rows.append({qint64(s), "AppVersion", "1.5.5.12"});
    }
    setting.rows.append({qint64(10000), "DownloadSize", "12 MB"});

    auto &location = table("SessionLocation", {"LocationId", "ClientId", "LocationName"});
    // Index 0 is left unused, so school numbers 1 to schools index the list directly.
    QList<QList<qint64>> locationsOf(m_o.schools + 1);
    qint64 nextLocation = 1;
    for (int s = 1; s <= m_o.schools; ++s)
        for (int l = 0; l < m_o.locationsPerSchool; ++l) {
            // Location names cycle, so a school with more than five locations repeats names, while
            // each LocationId stays unique.
            location.rows.append({nextLocation, qint64(s), kLocations.at(l % kLocations.size())});
            locationsOf[s].append(nextLocation++);
        }

    table("LookupGender", {"GenderId", "Description"}).rows = {{qint64(1), "Male"}, {qint64(2), "Female"},
                                                               {qint64(3), "Non-binary"}, {qint64(4), "Prefer not to say"}};
    auto &lookupMedical = table("LookupMedicalCondition", {"ClientId", "MedicalConditionId", "Description"});
    for (int s = 1; s <= m_o.schools; ++s)
        for (int c = 0; c < kConditions.size(); ++c)
            lookupMedical.rows.append({qint64(s), qint64(c + 1), kConditions.at(c)});
    auto &source = table("ProspectSource", {"SourceId", "ClientId", "SourceName"});
    // The first three sources have a null ClientId. Each school then gets one more source with id
    // 100 plus its number.
    source.rows = {{qint64(1), QVariant(), "Website"}, {qint64(2), QVariant(), "Walk-in"}, {qint64(3), QVariant(), "Referral"}};
    for (int s = 1; s <= m_o.schools; ++s)
        source.rows.append({qint64(100 + s), qint64(s), QStringLiteral("Leaflet drop %1").arg(s)});
    auto &stage = table("ProspectStage", {"StageId", "ClientId", "StageName", "SortOrder"});
    for (int s = 1; s <= m_o.schools; ++s) {
        const QStringList stages = {"Enquiry", "Trial booked", "Trial attended", "Offer made"};
        // Stage ids 1 to 4 repeat for every school; the ClientId tells them apart.
        for (int i = 0; i < stages.size(); ++i)
            stage.rows.append({qint64(i + 1), qint64(s), stages.at(i), qint64(i + 1)});
    }

    // Recurring sessions: start hours spread around now's hour, so today has
    // sessions that have ended, run now and are still to come.
    QList<Session> sessions;
    QList<QList<int>> sessionsOf(m_o.schools + 1);
    qint64 nextSession = 1000;
    for (int s = 1; s <= m_o.schools; ++s)
        for (int k = 0; k < m_o.sessionsPerSchool; ++k) {
            // k % 9 spreads the start from four hours before now's hour to four after, and adding
            // 24 keeps the sum non-negative before the modulo. For example, at 02:xx with k = 0
            // the start is (2 + 0 - 4 + 24) % 24 = 22.
            const int start = (now.time().hour() + (k % 9) - 4 + 24) % 24;
            const int minute = (k % 3 == 0) ? 30 : 0;
            Session se;
            se.id = nextSession++;
            se.clientId = s;
            se.locationId = locationsOf[s].at(k % locationsOf[s].size());
            // Session k falls on weekday k % 7 + 1, so k = 0, 7 and 14 are Mondays. Type 1 is used
            // for k = 4, 9 and so on. Capacity is null for k = 0, 4, 8 and otherwise 20, 30 or 40.
            // BookingCondition 2 is used for k = 5, 11 and so on, and sessions with k = 10, 21 and
            // so on are closed.
            se.weekday = k % 7 + 1;
            se.name = kSessionNames.at(k % kSessionNames.size());
            se.time = hhmm(start, minute) + " - " + hhmm(start + 1, minute);
            se.type = (k % 5 == 4) ? 1 : 2;
            se.capacity = (k % 4 == 0) ? QVariant() : QVariant(qint64(20 + (k % 3) * 10));
            se.bookingCondition = (k % 6 == 5) ? 2 : 1;
            se.isOpen = (k % 11 == 10) ? 0 : 1;
            // sessionsOf holds positions in `sessions`, not session ids.
            sessionsOf[s].append(int(sessions.size()));
            sessions.append(se);
        }

    auto &instance = table("SessionInstance", {"SessionId", "SessionDate", "SessionType", "LocationId", "Time", "Name",
                                               "ClientId", "Capacity", "IsOpen", "SyncComplete", "BookingCondition"});
    QList<QList<QDate>> datesOf(sessions.size());
    // Every instance is written as already synced. datesOf keeps each session's days, so bookings
    // and attendance below fall only on days the session runs.
    for (QDate d = m_data.firstDay; d <= m_data.lastDay; d = d.addDays(1))
        for (int i = 0; i < sessions.size(); ++i) {
            const Session &se = sessions.at(i);
            if (se.weekday != d.dayOfWeek())
                continue;
            datesOf[i].append(d);
            instance.rows.append({se.id, dateText(d), se.type, se.locationId, se.time, se.name, se.clientId, se.capacity,
                                  se.isOpen, qint64(1), se.bookingCondition});
        }

    // Packages: session packages (weekly, monthly, unlimited) and an open one per school.
    auto &package = table("Package", {"PackageId", "Name", "WeeklySessions", "MonthlySessions"});
    auto &packageSession = table("PackageSession", {"SessionId", "PackageId"});
    QList<QList<qint64>> packagesOf(m_o.schools + 1);
    for (int s = 1; s <= m_o.schools; ++s) {
        // Each school's packages are ids base+1 to base+4; school 2 gets 21 to 24. The fourth, at
        // position 3, is the open one.
        const qint64 base = s * 10;
        package.rows.append({base + 1, "Juniors 1 a week", qint64(1), qint64(0)});
        package.rows.append({base + 2, "Adults 8 a month", qint64(0), qint64(8)});
        package.rows.append({base + 3, "Unlimited", QVariant(), QVariant()});
        package.rows.append({base + 4, "Open mat 2 a week", qint64(2), qint64(6)});
        packagesOf[s] = {base + 1, base + 2, base + 3, base + 4};
        for (int i : sessionsOf[s]) {
            // The session at position i is tied to one of the first three packages, chosen by i %
            // 3.
            const qint64 p = base + 1 + (i % 3);
            packageSession.rows.append({sessions.at(i).id, p});
        }
    }

    // People.
    auto &person = table("Person", {"PersonId", "RoleId", "GenderId", "FirstName", "Surname", "AgreementNo",
                                    "DateOfBirth", "DateAdded", "Email", "Status", "EmailOptIn", "Phone", "PhoneOptIn",
                                    "Source", "ImageUrl", "PhotoConsent", "SyncComplete", "MissedPayment", "DateLeft"});
    auto &clientPerson = table("ClientPerson", {"ClientId", "PersonId", "RoleId"});
    auto &barcode = table("Barcode", {"PersonId", "Barcode"});
    auto &sessionPerson = table("SessionPerson", {"SessionId", "PersonId", "SyncComplete"});
    auto &packagePerson = table("PackagePerson", {"PersonId", "PackageId"});
    auto &attendance = table("Attendance", {"PersonId", "SessionId", "SessionDate", "Attended", "Booked", "SyncComplete"});
    auto &appointment = table("Appointment", {"AppointmentId", "ClientId", "PersonId", "SessionId", "AppointmentName",
                                              "SessionDate", "SessionTime", "Attended", "SyncComplete"});
    auto &tag = table("Tag", {"PersonId", "Description", "Colour"});
    auto &grade = table("Grade", {"PersonId", "GradeId", "Description", "Style"});
    auto &interest = table("Interest", {"PersonId", "Description"});
    auto &licence = table("Licence", {"PersonId", "Description", "ExpiryDate"});
    auto &contact = table("EmergencyContact", {"EmergencyContactId", "PersonId", "ContactName", "Relation", "Phone",
                                               "SyncComplete"});
    auto &medical = table("MedicalCondition", {"PersonId", "MedicalId", "SyncComplete"});
    auto &agreement = table("Agreement", {"AgreementRef", "StartDate", "PayerFirstName", "PayerLastName",
                                          "PayerMobile", "PayerEmail"});
    auto &studentNote = table("StudentNote", {"PersonId", "ClientId", "CreatedDate", "Note", "UserName", "SyncComplete"});

    qint64 nextAppointment = 500000;
    qint64 nextContact = 1;
    for (int n = 1; n <= m_o.people; ++n) {
        const qint64 id = n;
        // People are dealt round-robin to schools: person 1 and person schools+1 both go to school
        // 1.
        const int school = 1 + (n - 1) % m_o.schools;
        // Every pick and chance draws from the one generator, so adding, removing or reordering a
        // draw shifts every later value for the same seed.
        const bool prospect = chance(10);
        const QString first = any(kFirstNames);
        const QString last = any(kSurnames);
        // The day stops at 28, so every month gives a valid date.
        const QDate birth(1960 + pick(60), 1 + pick(12), 1 + pick(28));
        const QVariant dob = chance(4) ? QVariant() : QVariant(dateText(birth));
        QVariant agreementNo;
        // About 45% of members get an agreement, and 70% of those get an all-digit reference. Of
        // the rest, half get an empty AgreementNo and half a null one.
        if (!prospect && chance(45)) {
            const QString ref = chance(70) ? QString::number(100000 + n) : QStringLiteral("DD-%1").arg(n);
            // The column keeps an all-digit reference as an integer, as the imports leave it.
            agreementNo = ref.startsWith("DD") ? QVariant(ref) : QVariant(ref.toLongLong());
            agreement.rows.append({ref, dateText(today.addDays(-pick(900))), any(kFirstNames), last,
                                   QStringLiteral("07%1").arg(700000000 + n), QStringLiteral("payer%1@example.test").arg(n)});
        } else if (chance(50)) {
            agreementNo = QString();
        }
        const int statusRoll = pick(100);
        // Status is 1 for rolls 0 to 84, 2 for rolls 85 to 92 and 3 for rolls 93 to 99.
        const qint64 status = statusRoll < 85 ? 1 : statusRoll < 93 ? 2 : 3;
        person.rows.append({id, qint64(prospect ? 16 : 14), qint64(1 + pick(4)), first, last, agreementNo, dob,
                            dateText(today.addDays(-pick(2000))), QStringLiteral("%1.%2%3@example.test").arg(first.toLower(), last.toLower()).arg(n),
                            status, qint64(chance(60)), QStringLiteral("07%1").arg(800000000 + n), qint64(chance(50)),
                            prospect ? QVariant(any(QStringList{"Website", "Walk-in", "Referral"})) : QVariant(),
                            chance(30) ? QVariant(QStringLiteral("https://images.example.test/people/%1.jpg").arg(n)) : QVariant(),
                            qint64(chance(70)), qint64(1), qint64(chance(5)), QString()});
        // In ClientPerson a member with a non-empty AgreementNo gets role 2, while Person's RoleId
        // stays 14 for every member.
        const qint64 schoolRole = prospect ? 16 : (agreementNo.isNull() || agreementNo.toString().isEmpty() ? 14 : 2);
        clientPerson.rows.append({qint64(school), id, schoolRole});
        // The extra role 15 goes to school 1 + n % schools. With a single school, that is the
        // person's own school again.
        if (!prospect && chance(5))
            clientPerson.rows.append({qint64(1 + n % m_o.schools), id, qint64(15)});
        barcode.rows.append({id, QStringLiteral("RST%1").arg(10000000 + n)});
        if (chance(10))
            barcode.rows.append({id, QStringLiteral("KEY-%1").arg(n, 6, 10, QLatin1Char('0'))});

        const QList<int> &mySessions = sessionsOf[school];
        if (prospect) {
            // A trial lesson or two: attended in the past, to come from today on.
            for (int t = 0; t < 1 + pick(2); ++t) {
                const int i = mySessions.at(pick(int(mySessions.size())));
                if (datesOf[i].isEmpty())
                    continue;
                const QDate d = datesOf[i].at(pick(int(datesOf[i].size())));
                const Session &se = sessions.at(i);
                appointment.rows.append({nextAppointment++, se.clientId, id, se.id, se.name, dateText(d), se.time,
                                         qint64(d < today && chance(70)), qint64(1)});
            }
            interest.rows.append({id, any(kInterests)});
            continue;
        }
        QList<int> registered;
        // A repeated pick is dropped, so a member has one to three distinct sessions.
        for (int r = 0; r < 1 + pick(3); ++r) {
            const int i = mySessions.at(pick(int(mySessions.size())));
            if (!registered.contains(i))
                registered.append(i);
        }
        // Most hold the package that covers their first session; the rest an
        // open package, or another one of the school.
        const int packageRoll = pick(100);
        // registered.first() is a position in `sessions`, so % 3 picks the same package that
        // PackageSession tied that session to. Rolls 0 to 69 take that package, rolls 70 to 89 the
        // open one, and rolls 90 to 99 a random one of the first three.
        const qint64 covering = packagesOf[school].at(registered.first() % 3);
        packagePerson.rows.append({id, packageRoll < 70 ? covering
                                       : packageRoll < 90 ? packagesOf[school].at(3)
                                                          : packagesOf[school].at(pick(3))});
        for (int i : registered) {
            sessionPerson.rows.append({sessions.at(i).id, id, qint64(1)});
            // On past days the member attended in 75% of cases, and about a fifth of those are
            // marked booked. On today and later days, 15% are booked but not yet attended.
            for (const QDate &d : datesOf[i]) {
                if (d < today) {
                    if (chance(75))
                        attendance.rows.append({id, sessions.at(i).id, dateText(d), qint64(1), qint64(chance(20)), qint64(1)});
                } else if (chance(15)) {
                    attendance.rows.append({id, sessions.at(i).id, dateText(d), qint64(0), qint64(1), qint64(1)});
                }
            }
        }
        if (chance(20))
            tag.rows.append({id, any(kTags), any(kColours)});
        const QString style = any(kStyles);
        // GradeId and the belt's name are drawn separately, so they need not match.
        grade.rows.append({id, qint64(1 + pick(int(kBelts.size()))), any(kBelts) + " Belt", style});
        if (chance(25))
            licence.rows.append({id, "Association Membership", dateText(today.addDays(pick(400) - 100))});
        if (chance(60))
            contact.rows.append({nextContact++, id, any(kFirstNames) + " " + last, any(QStringList{"Mother", "Father", "Partner", "Guardian"}),
                                 QStringLiteral("07%1").arg(900000000 + n), qint64(1)});
        if (chance(8))
            medical.rows.append({id, qint64(1 + pick(int(kConditions.size()))), qint64(1)});
        if (chance(3))
            studentNote.rows.append({id, qint64(school), now.toUTC().toString("yyyy-MM-ddTHH:mm:ss"),
                                     "Great progress in sparring", "instructor", qint64(1)});
    }
    // Lesson notes on some of the sessions, written last week.
    auto &sessionNote = table("SessionNote", {"SessionId", "CreatedDate", "Note", "UserName", "SyncComplete"});
    const QStringList notes = {"Worked on kata; grading in two weeks", "Sparring: gum shields needed",
                               "New starters did well", "Hall floor slippery by the door"};
    // Every third session gets a note, dated between 7 and 1 days ago. Session 9 gets -7 + 9 % 7 =
    // -5 days.
    for (int i = 0; i < sessions.size(); i += 3)
        sessionNote.rows.append({sessions.at(i).id, now.toUTC().addDays(-7 + i % 7).toString("yyyy-MM-ddTHH:mm:ss"),
                                 notes.at(i % notes.size()), "instructor", qint64(1)});
    // The tables are moved out, so the deque is left holding empty entries; a Builder serves one
    // build.
    for (GeneratedTable &t : m_tables)
        m_data.tables.append(std::move(t));
    return m_data;
}
}

// A linear search that returns the first table with the name. A missing name throws
// std::out_of_range.
const GeneratedTable &SchoolData::table(const QString &name) const
{
    for (const GeneratedTable &t : tables)
        if (t.name == name)
            return t;
    throw std::out_of_range("no generated table " + name.toStdString());
}

QJsonObject SchoolData::toJson() const
{
    QJsonObject out;
    for (const GeneratedTable &t : tables) {
        QJsonArray rows;
        for (const QVariantList &r : t.rows) {
            QJsonObject o;
            // Each row must hold one value per column. A null QVariant becomes JSON null.
            for (int c = 0; c < t.columns.size(); ++c)
                o.insert(t.columns.at(c), QJsonValue::fromVariant(r.at(c)));
            rows.append(o);
        }
        out.insert(t.name, rows);
    }
    return out;
}

SchoolData generateSchoolData(SchoolDataOptions options)
{
    return Builder(std::move(options)).build();
}

void writeSchoolData(SqliteDatabase &db, const SchoolData &data, int batchSize)
{
    for (const GeneratedTable &t : data.tables) {
        // An empty table is skipped, so no insert statement is prepared for it.
        if (t.rows.isEmpty())
            continue;
        QStringList marks;
        for (int c = 0; c < t.columns.size(); ++c)
            marks << QStringLiteral("?");
        // The names are the generator's own, never outside text.
        const std::string sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                    .arg(t.name, t.columns.join(", "), marks.join(", "))
                                    .toStdString();
        // Rows go in slices of batchSize, so 2500 rows with a batchSize of 1000 take three calls
        // of 1000, 1000 and 500. batchSize must be above zero for the loop to advance.
        for (qsizetype i = 0; i < t.rows.size(); i += batchSize)
            db.executeBatch(sql, t.rows.mid(i, batchSize));
    }
    // The indexes are created only after every table is filled.
    performCreateQueryIndexes(db);
}
