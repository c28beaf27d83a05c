#include "api/add_api_person.h"

#include "db/sqlite_manager.h"

namespace {
QString dashed(QString date)
{
    return date.replace(QLatin1Char('/'), QLatin1Char('-'));
}
} // namespace

QVariantList apiPersonRow(const ApiPersonStruct &p)
{
    const QList<qint64> roles = p.personRoles();
    const qint64 roleId = (roles.contains(18) || roles.contains(16)) ? 16 : 14;
    const QString imageUrl = p.portraitImageUrl();
    return { p.personId(), roleId, p.firstName(), p.lastName(), dashed(p.dateOfBirth()), p.genderId(), p.emailAddress(),
        1, p.phoneNumber(), 1, p.agreementRef(), dashed(p.startDate()), dashed(p.dateLeft()), p.source(),
        p.personStatus(), imageUrl.isEmpty() ? QVariant() : QVariant(imageUrl), p.photoConsent() ? 1 : 0,
        p.hasOutstandingPayment() ? 1 : 0, 1 };
}

namespace {
// An answer's Person values go into the stored row only where it carries them:
// each column is set from its value when its flag is true and keeps what it
// holds otherwise. (?1 the person, then a flag and a value per column.)
constexpr const char *kUpdateCarried = R"sql(
UPDATE Person SET
  RoleId = CASE WHEN ?2 THEN ?3 ELSE RoleId END,
  FirstName = CASE WHEN ?4 THEN ?5 ELSE FirstName END,
  Surname = CASE WHEN ?6 THEN ?7 ELSE Surname END,
  DateOfBirth = CASE WHEN ?8 THEN ?9 ELSE DateOfBirth END,
  GenderId = CASE WHEN ?10 THEN ?11 ELSE GenderId END,
  Email = CASE WHEN ?12 THEN ?13 ELSE Email END,
  EmailOptIn = 1,
  Phone = CASE WHEN ?14 THEN ?15 ELSE Phone END,
  PhoneOptIn = 1,
  AgreementNo = CASE WHEN ?16 THEN ?17 ELSE AgreementNo END,
  DateAdded = CASE WHEN ?18 THEN ?19 ELSE DateAdded END,
  DateLeft = CASE WHEN ?20 THEN ?21 ELSE DateLeft END,
  Source = CASE WHEN ?22 THEN ?23 ELSE Source END,
  Status = CASE WHEN ?24 THEN ?25 ELSE Status END,
  ImageUrl = CASE WHEN ?26 THEN ?27 ELSE ImageUrl END,
  PhotoConsent = CASE WHEN ?28 THEN ?29 ELSE PhotoConsent END,
  MissedPayment = CASE WHEN ?30 THEN ?31 ELSE MissedPayment END,
  SyncComplete = 1
WHERE PersonId = ?1
)sql";

// The bound values of kUpdateCarried, from the same mapping as a whole row.
QVariantList carriedValues(const ApiPersonStruct &p)
{
    const QVariantList row = apiPersonRow(p);
    // The row's bind order: PersonId, RoleId, FirstName, Surname, DateOfBirth,
    // GenderId, Email, EmailOptIn, Phone, PhoneOptIn, AgreementNo, DateAdded,
    // DateLeft, Source, Status, ImageUrl, PhotoConsent, MissedPayment, SyncComplete.
    const std::pair<bool, int> columns[] = {
        { p.personRoles.has(), 1 },
        { p.firstName.has(), 2 },
        { p.lastName.has(), 3 },
        { p.dateOfBirth.has(), 4 },
        { p.genderId.has(), 5 },
        { p.emailAddress.has(), 6 },
        { p.phoneNumber.has(), 8 },
        { p.agreementRef.has(), 10 },
        { p.startDate.has(), 11 },
        { p.dateLeft.has(), 12 },
        { p.source.has(), 13 },
        { p.personStatus.has(), 14 },
        { p.portraitImageUrl.has(), 15 },
        { p.photoConsent.has(), 16 },
        { p.hasOutstandingPayment.has(), 17 },
    };
    QVariantList values { row.at(0) };
    for (const auto &[carried, at] : columns)
        values << (carried ? 1 : 0) << row.at(at);
    return values;
}
} // namespace

QCoro::Task<void> addApiPerson(ApiPersonStruct person)
{
    const QVariantList row = apiPersonRow(person);
    const QVariantList carried = carriedValues(person);
    const qint64 personId = person.personId();
    const QStringList barcodes = person.barcodes();
    auto job = [row, carried, personId, barcodes](SqliteDatabase &db) {
        // A person stored here already keeps every field the answer does not
        // carry; a new one takes the whole row, defaults and all.
        db.execute(kUpdateCarried, carried);
        if (db.changes() == 0)
            db.execute("INSERT INTO Person (PersonId, RoleId, FirstName, Surname, DateOfBirth, GenderId, Email, "
                       "EmailOptIn, Phone, PhoneOptIn, AgreementNo, DateAdded, DateLeft, Source, Status, ImageUrl, "
                       "PhotoConsent, MissedPayment, SyncComplete) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                row);
        for (const QString &code : barcodes)
            db.execute("REPLACE INTO Barcode (PersonId, Barcode) VALUES (?, ?)", { personId, code });
    };
    // Built outside the co_await: GCC 12 destroys a capturing lambda temporary there twice.
    QFuture<void> written = SQLiteManager::instance().transaction(std::move(job));
    co_await written;
}
