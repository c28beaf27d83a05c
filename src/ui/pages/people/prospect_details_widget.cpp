/*
 * Builds the read-only prospect screen on RecordScreen, with five panels and a single button that
 * opens the model's eDD address. showRecord fills the header and the insights and contact-details
 * panels from the prospect row and interests, showing a spinner while the interests are still
 * absent. fillLists refills the medical, emergency-contact and appointment panels once the lists
 * are read. The appointment panel lists upcoming and past appointments under their own headings
 * and shares one counted title.
 */
#include "ui/pages/people/prospect_details_widget.h"

#include "core/business_functions.h"
#include "core/utilities.h"
#include "ui/components/my_circular_progress_indicator.h"
#include "ui/components/page_common.h"
#include "ui/components/shrink_label.h"
#include "ui/pages/people/consent_given_widget.h"
#include "ui/pages/people/editable_student_photo_widget.h"
#include "ui/pages/people/record_parts.h"
#include "ui/tessel/ff_button_widget.h"
#include "ui/tessel/tessel_theme.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace {
QString dayText(const std::optional<QString> &date)
{
    // No fallback text is applied here: Date Added shows whatever formatDate returns, while the
    // DOB line adds " - " itself.
    return formatDate(date, QStringLiteral("dd/MM/yyyy"));
}

// A heading, then one bullet per appointment or the empty text.
template <typename Row>
void addAppointments(RecordPanel *panel, const QString &heading, const QList<Row> &rows, const QString &empty)
{
    QWidget *body = panel->bodyWidget();
    panel->body()->addWidget(sectionLabel(heading, body), 0, Qt::AlignLeft);
    // An empty list shows the empty text under the heading, and the loop then adds nothing.
    if (rows.isEmpty())
        panel->body()->addWidget(emptyText(empty, body));
    for (const Row &a : rows)
        panel->body()->addWidget(bulletItem(appointmentText(a.sessionDate(), a.appointmentName()), body));
}
}

ProspectDetailsWidget::ProspectDetailsWidget(const QVariantMap &params, QWidget *parent)
    : RecordScreen(
        { QStringLiteral("ProspectDetails"), QStringLiteral("Prospect"),
            { { QStringLiteral("PanelMedical"), countedTitle(QStringLiteral("Medical Conditions"), 0) },
                { QStringLiteral("PanelInsights"), QStringLiteral("Prospect Insights") },
                { QStringLiteral("PanelContactDetails"), QStringLiteral("Contact Details") },
                { QStringLiteral("PanelContacts"), countedTitle(QStringLiteral("Emergency Contacts"), 0) },
                { QStringLiteral("PanelAppointments"), countedTitle(QStringLiteral("Appointments"), 0) } } },
        [&params] {
            // With the person id absent, linkIds gives none and load skips; the client id is kept
            // but not used for the link.
            return new ProspectDetailsModel(optionalInt(params.value(QStringLiteral("personId"))),
                optionalInt(params.value(QStringLiteral("clientId"))));
        },
        parent)
{
    FFButtonOptions options = buttonOptions();
    options.padding = QMargins(24, 0, 24, 0);
    const QPointer<ProspectDetailsWidget> self(this);
    auto *edd = new FFButtonWidget(
        QStringLiteral("Create eDD in Kelvo\n"), options,
        [self]() -> QCoro::Task<void> {
            // Opens eddUrl as it stands; listsRead replaces its initial value only when a cipher
            // was set.
            if (self)
                openAddress(self->model()->eddUrl);
            co_return;
        },
        content());
    edd->setObjectName(QStringLiteral("CreateEdd"));
    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(15, 10, 15, 0);
    // Stretches on both sides centre the single button.
    buttons->addStretch(1);
    buttons->addWidget(edd);
    buttons->addStretch(1);
    finish(buttons);
}

ProspectDetailsWidget::~ProspectDetailsWidget() = default;

void ProspectDetailsWidget::showRecord()
{
    const ProspectDetailsModel *m = model();
    const QryProspectRecordRow row = m->record.value_or(QryProspectRecordRow());
    // Every row field below is read only when has is true; otherwise the name shows "No name
    // provided" and the other values stay empty.
    const bool has = m->record.has_value();
    nameLabel()->setShrinkText(has ? row.name().value_or(QString()) : QStringLiteral("No name provided"));
    photo()->setImageUrl(has ? row.imageUrl() : std::nullopt);
    // Consent shows only when photoConsent is exactly 1.
    consent()->setConsent(has && row.photoConsent() == 1);

    RecordPanel *insights = panel(QStringLiteral("PanelInsights"));
    insights->clearBody();
    QWidget *body = insights->bodyWidget();
    insights->body()->addWidget(
        labelValueLine(QStringLiteral("Date Added: "), dayText(has ? row.dateAdded() : std::nullopt), body));
    insights->body()->addWidget(sectionLabel(QStringLiteral("Interests:"), body), 0, Qt::AlignLeft);
    // Absent interests mean readRow's second step has not answered yet, so a spinner stands under
    // the heading; an empty list leaves the heading with no bullets.
    if (!m->interests) {
        insights->body()->addWidget(
            new MyCircularProgressIndicator(50, 50, TesselTheme::of(this).primary(), body), 0, Qt::AlignHCenter);
    } else {
        for (const GetInterestsRow &i : *m->interests)
            insights->body()->addWidget(bulletItem(i.description(), body));
    }
    insights->body()->addWidget(
        labelValueLine(QStringLiteral("Source: "), has ? row.source().value_or(QString()) : QString(), body));

    RecordPanel *details = panel(QStringLiteral("PanelContactDetails"));
    details->clearBody();
    body = details->bodyWidget();
    details->body()->addWidget(
        labelValueLine(QStringLiteral("Email: "), has ? emptyIfNull(row.email()) : QString(), body));
    details->body()->addWidget(
        labelValueLine(QStringLiteral("Mobile: "), has ? emptyIfNull(row.phone()) : QString(), body));
    // DOB falls back to " - " when dayText gives empty text; Date Added above has no such
    // fallback.
    details->body()->addWidget(labelValueLine(QStringLiteral("DOB: "),
        valueOrDefault(dayText(has ? row.dateOfBirth() : std::nullopt), QStringLiteral(" - ")), body));
}

void ProspectDetailsWidget::fillLists()
{
    const ProspectDetailsModel *m = model();
    fillMedicalPanel();
    fillContactsPanel();
    RecordPanel *appointments = panel(QStringLiteral("PanelAppointments"));
    // One title counts both lists: 2 upcoming and 3 past give countedTitle("Appointments", 5).
    appointments->setTitle(countedTitle(
        QStringLiteral("Appointments"), m->upcomingAppointmentList.size() + m->pastAppointmentList.size()));
    // Cleared once before both sections are appended, so each call rebuilds the whole panel.
    appointments->clearBody();
    addAppointments(appointments, QStringLiteral("Upcoming"), m->upcomingAppointmentList,
        QStringLiteral("No future appointments found."));
    addAppointments(appointments,
        QStringLiteral("Attended (since ") + getDataStartDate(QStringLiteral("dd/MM/yyyy")) + QLatin1Char(')'),
        m->pastAppointmentList, QStringLiteral("No past appointments found."));
}
