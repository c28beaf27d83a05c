#include "api/add_api_person.h"

#include "db/sqlite_manager.h"

#include <iterator>
#include <span>
#include <string>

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
template <auto Field> bool carries(const ApiPersonStruct &p)
{
    return (p.*Field).has();
}

// The Person row's columns in the order of apiPersonRow's values, the key
// first, each with whether an answer carries its value. The columns without
// one (the opt-ins, the row state) are the same in every answer.
struct PersonColumn
{
    const char *name;
    bool (*carried)(const ApiPersonStruct &);
};
using P = ApiPersonStruct;
const PersonColumn kPersonColumns[] = {
    { "PersonId", nullptr },
    { "RoleId", carries<&P::personRoles> },
    { "FirstName", carries<&P::firstName> },
    { "Surname", carries<&P::lastName> },
    { "DateOfBirth", carries<&P::dateOfBirth> },
    { "GenderId", carries<&P::genderId> },
    { "Email", carries<&P::emailAddress> },
    { "EmailOptIn", nullptr },
    { "Phone", carries<&P::phoneNumber> },
    { "PhoneOptIn", nullptr },
    { "AgreementNo", carries<&P::agreementRef> },
    { "DateAdded", carries<&P::startDate> },
    { "DateLeft", carries<&P::dateLeft> },
    { "Source", carries<&P::source> },
    { "Status", carries<&P::personStatus> },
    { "ImageUrl", carries<&P::portraitImageUrl> },
    { "PhotoConsent", carries<&P::photoConsent> },
    { "MissedPayment", carries<&P::hasOutstandingPayment> },
    { "SyncComplete", nullptr },
};
// Every column but the key, which the update finds the row by.
const std::span<const PersonColumn> kSetColumns = std::span(kPersonColumns).subspan(1);

// Each column's part of a statement, joined by commas.
std::string joined(std::span<const PersonColumn> columns, std::string (*part)(const PersonColumn &))
{
    std::string out;
    for (const PersonColumn &c : columns)
        out += (out.empty() ? "" : ", ") + part(c);
    return out;
}

std::string insertSql()
{
    return "INSERT INTO Person (" + joined(kPersonColumns, [](const PersonColumn &c) { return std::string(c.name); })
        + ") VALUES (" + joined(kPersonColumns, [](const PersonColumn &) { return std::string("?"); }) + ")";
}

// An answer's values go into a stored row only where it carries them: a
// carried column is set from its value when its flag is true and keeps what
// it holds otherwise; the key comes last.
std::string updateCarriedSql()
{
    const auto set = [](const PersonColumn &c) {
        const std::string name = c.name;
        return name + " = " + (c.carried ? "CASE WHEN ? THEN ? ELSE " + name + " END" : std::string("?"));
    };
    return "UPDATE Person SET " + joined(kSetColumns, set) + " WHERE " + kPersonColumns[0].name + " = ?";
}

// The bound values of updateCarriedSql, from the same mapping as a whole row.
QVariantList carriedValues(const ApiPersonStruct &p, const QVariantList &row)
{
    Q_ASSERT(row.size() == qsizetype(std::size(kPersonColumns)));
    QVariantList values;
    for (size_t i = 0; i < kSetColumns.size(); ++i) {
        if (const auto carried = kSetColumns[i].carried)
            values << (carried(p) ? 1 : 0);
        values << row.at(qsizetype(i) + 1);
    }
    return values << row.at(0);
}
} // namespace

QCoro::Task<void> addApiPerson(ApiPersonStruct person)
{
    const QVariantList row = apiPersonRow(person);
    const QVariantList carried = carriedValues(person, row);
    const qint64 personId = person.personId();
    const QStringList barcodes = person.barcodes();
    auto job = [row, carried, personId, barcodes](SqliteDatabase &db) {
        static const std::string update = updateCarriedSql();
        static const std::string insert = insertSql();
        // A person stored here already keeps every field the answer does not
        // carry; a new one takes the whole row, defaults and all.
        db.execute(update, carried);
        if (db.changes() == 0)
            db.execute(insert, row);
        for (const QString &code : barcodes)
            db.execute("REPLACE INTO Barcode (PersonId, Barcode) VALUES (?, ?)", { personId, code });
    };
    // Built outside the co_await: GCC 12 destroys a capturing lambda temporary there twice.
    QFuture<void> written = SQLiteManager::instance().transaction(std::move(job));
    co_await written;
}
