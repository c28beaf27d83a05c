#include "ui/pages/people/person_details_model.h"

#include "api/kelvo_encrypt.h"
#include "core/business_functions.h"
#include "core/environment_values.h"
#include "core/utilities.h"
#include "db/sqlite_manager.h"
#include "ui/components/sync_status_banner_widget.h"
#include "ui/pages/people/consent_given_widget.h"
#include "ui/pages/people/editable_student_photo_widget.h"

#include <QDebug>
#include <QPointer>

PersonDetailsModel::PersonDetailsModel(std::optional<qint64> personId, std::optional<qint64> clientId, QObject *parent)
    : TesselModel(parent)
    , m_personId(personId)
    , m_clientId(clientId)
{
}

void PersonDetailsModel::initState(QObject *)
{
    syncStatusBannerModel = new SyncStatusBannerModel(this);
    editableStudentPhotoModel = new EditableStudentPhotoModel(this);
    consentGivenModel = new ConsentGivenModel(this);
}

void PersonDetailsModel::dispose()
{
    // The component models hold nothing to release; they go with this model.
}

QString lessonText(const GetStudentLessonsRow &row)
{
    return row.dayName() + QLatin1Char(' ') + row.time().value_or(QString()) + QLatin1Char(' ')
        + row.sessionName().value_or(QString());
}

QString gradeText(const GetStudentGradesRow &row)
{
    return row.description() + QStringLiteral(" (") + row.style() + QLatin1Char(')');
}

QString licenceText(const GetLicencesRow &row)
{
    return row.description() + QStringLiteral(" (") + formatDate(row.expiryDate(), QStringLiteral("dd/MM/yyyy"))
        + QLatin1Char(')');
}

QString dobText(const std::optional<QString> &dateOfBirth)
{
    return valueOrDefault(formatDate(dateOfBirth, QStringLiteral("dd/MM/yyyy")), QStringLiteral(" - "));
}

QCoro::Task<PersonDetailsModel::Load> PersonDetailsModel::load()
{
    QPointer<PersonDetailsModel> self(this);
    if (!m_personId || !m_clientId)
        co_return Load::skipped;
    const qint64 personId = *m_personId;
    const qint64 clientId = *m_clientId;
    // No link key in the installation leaves the link off, not the whole record.
    try {
        auto person = kelvoEncrypt(personId);
        const QString encryptedPerson = co_await person;
        auto client = kelvoEncrypt(clientId);
        const QString encryptedClient = co_await client;
        if (!self)
            co_return Load::skipped;
        encryptedPersonId = encryptedPerson;
        encryptedClientId = encryptedClient;
    } catch (const std::exception &e) {
        qWarning().noquote() << QStringLiteral("The record link is off: ") + QString::fromUtf8(e.what());
    }
    try {
        SQLiteManager &db = SQLiteManager::instance();
        auto medical = db.getMedical(personId);
        auto medicalRows = co_await medical;
        auto packages = db.getStudentPackages(personId);
        auto packageRows = co_await packages;
        auto lessons = db.getStudentLessons(personId);
        auto lessonRows = co_await lessons;
        auto grades = db.getStudentGrades(personId);
        auto gradeRows = co_await grades;
        auto tags = db.getStudentTags(personId);
        auto tagRows = co_await tags;
        auto licences = db.getLicences(personId);
        auto licenceRows = co_await licences;
        auto contacts = db.getEmergencyContact(personId);
        auto contactRows = co_await contacts;
        if (!self)
            co_return Load::skipped;
        medicalOutput = medicalRows;
        packageOutput = packageRows;
        lessonOutput = lessonRows;
        gradeOutput = gradeRows;
        tagOutput = tagRows;
        licenceOutput = licenceRows;
        contactOutput = contactRows;
    } catch (const std::exception &e) {
        if (!self)
            co_return Load::skipped;
        qWarning().noquote() << QStringLiteral("Reading the person's record failed: ") + QString::fromUtf8(e.what());
        co_return Load::failed;
    }
    if (encryptedPersonId && encryptedClientId)
        recordUrl = FFDevEnvironmentValues::instance().kelvoRoot + QStringLiteral("/Site/Students/Details.aspx?Id=")
            + *encryptedPersonId + QStringLiteral("&ClientId=") + *encryptedClientId;
    medicalList = *medicalOutput;
    packageList = *packageOutput;
    lessonList = *lessonOutput;
    gradeList = *gradeOutput;
    tagList = *tagOutput;
    licenceList = *licenceOutput;
    contactList = *contactOutput;
    co_return Load::loaded;
}

QCoro::Task<bool> PersonDetailsModel::readStudent()
{
    QPointer<PersonDetailsModel> self(this);
    const int read = ++m_reads;
    if (!m_personId)
        co_return false;
    try {
        auto reading = SQLiteManager::instance().getStudent(*m_personId);
        const QList<GetStudentRow> rows = co_await reading;
        // A later read overtakes this one.
        if (!self || read != m_reads)
            co_return false;
        student = rows.isEmpty() ? std::nullopt : std::optional<GetStudentRow>(rows.constFirst());
        answered = true;
    } catch (const std::exception &e) {
        // What was shown stays until a later read answers.
        if (self)
            qWarning().noquote() << QStringLiteral("Reading the person's row failed: ") + QString::fromUtf8(e.what());
        co_return false;
    }
    co_return true;
}
