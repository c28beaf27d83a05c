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

std::optional<QString> missingPersonField(const ApiPersonStruct &p)
{
    const std::pair<const char *, bool> fields[] = {
        { "personId", p.personId.has() },
        { "firstName", p.firstName.has() },
        { "lastName", p.lastName.has() },
        { "personRoles", p.personRoles.has() },
        { "personStatus", p.personStatus.has() },
        { "genderId", p.genderId.has() },
        { "photoConsent", p.photoConsent.has() },
        { "hasOutstandingPayment", p.hasOutstandingPayment.has() },
        { "portraitImageUrl", p.portraitImageUrl.has() },
    };
    for (const auto &[name, present] : fields)
        if (!present)
            return QString::fromLatin1(name);
    return std::nullopt;
}

QCoro::Task<void> addApiPerson(ApiPersonStruct person)
{
    const QVariantList row = apiPersonRow(person);
    const qint64 personId = person.personId();
    const QStringList barcodes = person.barcodes();
    auto job = [row, personId, barcodes](SqliteDatabase &db) {
        db.execute("REPLACE INTO Person (PersonId, RoleId, FirstName, Surname, DateOfBirth, GenderId, Email, "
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
