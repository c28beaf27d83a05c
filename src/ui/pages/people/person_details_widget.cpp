/*
 * Builds the read-only person screen on RecordScreen. The base receives the page name, the panel
 * names with their starting titles and a factory for the PersonDetailsModel built from the route's
 * personId and clientId; this class adds the two action buttons. showRecord fills the header and
 * details panel from the model's row, and fillLists refills every list panel; both read only the
 * model's public fields. One button pushes the student note route and the other opens the link the
 * model built.
 */
#include "ui/pages/people/person_details_widget.h"

#include "ui/components/page_common.h"
#include "ui/components/shrink_label.h"
#include "ui/pages/people/consent_given_widget.h"
#include "ui/pages/people/editable_student_photo_widget.h"
#include "ui/pages/people/record_parts.h"
#include "ui/tessel/ff_button_widget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

PersonDetailsWidget::PersonDetailsWidget(const QVariantMap &params, QWidget *parent)
    : RecordScreen(
        { QStringLiteral("PersonDetails"), QString(),
            { { QStringLiteral("PanelMedical"), countedTitle(QStringLiteral("Medical Conditions"), 0) },
                { QStringLiteral("PanelDetails"), QStringLiteral("Student Details") },
                { QStringLiteral("PanelPackages"), countedTitle(QStringLiteral("Packages"), 0) },
                { QStringLiteral("PanelLessons"), countedTitle(QStringLiteral("Lessons"), 0) },
                { QStringLiteral("PanelGrades"), countedTitle(QStringLiteral("Styles & Grades"), 0) },
                { QStringLiteral("PanelTags"), countedTitle(QStringLiteral("Tags & Flags"), 0) },
                { QStringLiteral("PanelLicences"), countedTitle(QStringLiteral("Memberships/Licence"), 0) },
                { QStringLiteral("PanelContacts"), countedTitle(QStringLiteral("Emergency Contacts"), 0) } } },
        [&params] {
            // Whatever optionalInt makes of each parameter becomes the model's id; with either id
            // absent, linkIds gives none and load skips the record.
            return new PersonDetailsModel(optionalInt(params.value(QStringLiteral("personId"))),
                optionalInt(params.value(QStringLiteral("clientId"))));
        },
        parent)
{
    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(15, 10, 15, 0);
    buttons->setSpacing(10);
    const FFButtonOptions options = buttonOptions();
    // The tap actions hold a guarded pointer, so a tap arriving after the page is destroyed does
    // nothing instead of reaching a dead widget.
    const QPointer<PersonDetailsWidget> self(this);
    auto *notes = new FFButtonWidget(
        QStringLiteral("Add Student Notes"), options,
        [self]() -> QCoro::Task<void> {
            if (self)
                co_await self->addStudentNotes();
        },
        content());
    notes->setObjectName(QStringLiteral("AddStudentNotes"));
    // Both buttons get stretch 1, so they share the row's width equally.
    buttons->addWidget(notes, 1);
    auto *record = new FFButtonWidget(
        QStringLiteral("Open Record in Kelvo"), options,
        [self]() -> QCoro::Task<void> {
            if (self)
                co_await self->openRecord();
        },
        content());
    record->setObjectName(QStringLiteral("OpenRecordInKelvo"));
    buttons->addWidget(record, 1);
    finish(buttons);
}

PersonDetailsWidget::~PersonDetailsWidget() = default;

void PersonDetailsWidget::showRecord()
{
    const std::optional<GetStudentRow> &student = model()->student;
    // A default row is built when no student was read, but each use of it below sits behind the
    // student check, so an unknown person shows an empty name, no photo and no consent.
    const GetStudentRow row = student.value_or(GetStudentRow());
    nameLabel()->setShrinkText(student ? row.name().value_or(QString()) : QString());
    photo()->setImageUrl(student ? row.imageUrl() : std::nullopt);
    // Consent shows only when photoConsent is exactly 1; any other value, or no row, shows none.
    consent()->setConsent(student && row.photoConsent() == 1);

    RecordPanel *details = panel(QStringLiteral("PanelDetails"));
    // The panel is rebuilt from empty each time, so repeated calls do not stack lines.
    details->clearBody();
    QWidget *body = details->bodyWidget();
    details->body()->addWidget(
        labelValueLine(QStringLiteral("Status: "), student ? row.statusText() : QString(), body));
    details->body()->addWidget(
        labelValueLine(QStringLiteral("DOB: "), dobText(student ? row.dateOfBirth() : std::nullopt), body));
    const std::optional<QString> agreement = student ? row.agreementNo() : std::nullopt;
    // An absent or empty agreement number adds an empty label instead of the line.
    if (agreement && !agreement->isEmpty())
        details->body()->addWidget(labelValueLine(QStringLiteral("Agreement No: "), *agreement, body));
    else
        details->body()->addWidget(new QLabel(body));
}

void PersonDetailsWidget::fillLists()
{
    const PersonDetailsModel *m = model();
    // Generic helper for one list panel: its title gets the row count (three packages give
    // countedTitle("Packages", 3)), then fillListPanel fills it from the rows with the given text
    // function and empty message.
    const auto list = [this](const char *name, const QString &title, auto rows, auto text, const QString &empty) {
        RecordPanel *p = panel(QLatin1String(name));
        p->setTitle(countedTitle(title, rows.size()));
        fillListPanel(p, rows, text, empty);
    };
    fillMedicalPanel();
    list(
        "PanelPackages", QStringLiteral("Packages"), m->packageList,
        [](const GetStudentPackagesRow &r) { return r.packageName(); }, QStringLiteral("No packages found."));
    list("PanelLessons", QStringLiteral("Lessons"), m->lessonList, lessonText, QStringLiteral("No lessons found."));
    list("PanelGrades", QStringLiteral("Styles & Grades"), m->gradeList, gradeText,
        QStringLiteral("No styles and grades found."));
    list(
        "PanelTags", QStringLiteral("Tags & Flags"), m->tagList,
        [](const GetStudentTagsRow &r) { return r.description(); }, QStringLiteral("No tags and flags found."));
    list("PanelLicences", QStringLiteral("Memberships/Licence"), m->licenceList, licenceText,
        QStringLiteral("No memberships or licences found."));
    fillContactsPanel();
}

QCoro::Task<void> PersonDetailsWidget::addStudentNotes()
{
    // Without a router for the open page the tap does nothing.
    FFRouter *r = routerForOpenPage(this);
    if (!r)
        co_return;
    const std::optional<GetStudentRow> &student = model()->student;
    const GetStudentRow row = student.value_or(GetStudentRow());
    // Name and portrait come from the row only when one was read; both ids come from the model,
    // that is from the route's parameters.
    r->push(QStringLiteral("StudentNote"),
        withoutNulls({ { QStringLiteral("personId"), intParam(model()->personId()) },
            { QStringLiteral("fullName"), textParam(student ? row.name() : std::nullopt) },
            { QStringLiteral("portraitImageUrl"), textParam(student ? row.imageUrl() : std::nullopt) },
            { QStringLiteral("clientId"), intParam(model()->clientId()) } }));
    co_return;
}

QCoro::Task<void> PersonDetailsWidget::openRecord()
{
    // recordUrl is set only when listsRead had both ciphers, so before load completes or after
    // failed encryption the button does nothing.
    if (model()->recordUrl)
        openAddress(*model()->recordUrl);
    co_return;
}
