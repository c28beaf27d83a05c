#include "ui/pages/people/prospect_details_widget.h"

#include "core/app_state.h"
#include "core/async.h"
#include "core/business_functions.h"
#include "core/utilities.h"
#include "ui/components/my_circular_progress_indicator.h"
#include "ui/components/page_common.h"
#include "ui/components/shrink_label.h"
#include "ui/components/snack_bar.h"
#include "ui/components/sync_status_banner_widget.h"
#include "ui/pages/people/consent_given_widget.h"
#include "ui/pages/people/editable_student_photo_widget.h"
#include "ui/pages/people/record_parts.h"
#include "ui/tessel/ff_button_widget.h"
#include "ui/tessel/tessel_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollArea>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace {
QString counted(const QString &title, qsizetype count)
{
    return title + QStringLiteral(" (") + QString::number(count) + QLatin1Char(')');
}

QString dayText(const std::optional<QString> &date)
{
    return formatDate(date, QStringLiteral("dd/MM/yyyy"));
}
}

ProspectDetailsWidget::ProspectDetailsWidget(const QVariantMap &params, QWidget *parent)
    : QWidget(parent)
    , m_model(createModel<ProspectDetailsModel>(this, nullptr, [&params] {
        return new ProspectDetailsModel(optionalInt(params.value(QStringLiteral("personId"))),
            optionalInt(params.value(QStringLiteral("clientId"))));
    }))
{
    setObjectName(QStringLiteral("ProspectDetails"));
    paintPageBackground(this);
    const TesselTheme &theme = TesselTheme::of(this);
    m_stack = new QStackedLayout(this);

    auto *spinnerPage = new QWidget(this);
    auto *spinnerLayout = new QVBoxLayout(spinnerPage);
    auto *spinner = new MyCircularProgressIndicator(50, 50, theme.primary(), spinnerPage);
    spinner->setObjectName(QStringLiteral("ProspectDetailsSpinner"));
    spinnerLayout->addWidget(spinner, 0, Qt::AlignCenter);
    m_stack->addWidget(spinnerPage);

    auto *content = new QWidget(this);
    content->setObjectName(QStringLiteral("ProspectDetailsContent"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 10);
    column->setSpacing(0);
    m_banner = new SyncStatusBannerWidget(wrapWithModel(m_model->syncStatusBannerModel), content);
    column->addWidget(m_banner);
    column->addWidget(recordHeader(this, &m_name, QStringLiteral("Prospect")));

    auto *scroll = new QScrollArea(content);
    scroll->setObjectName(QStringLiteral("ProspectDetailsScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *inner = new QWidget;
    auto *list = new QVBoxLayout(inner);
    list->setContentsMargins(15, 10, 15, 10);
    list->setSpacing(15);
    m_photo = new EditableStudentPhotoWidget(std::nullopt, m_model->personId().value_or(0),
        m_model->clientId().value_or(0), wrapWithModel(m_model->editableStudentPhotoModel), inner);
    list->addWidget(m_photo, 0, Qt::AlignHCenter);
    auto *consentRow = new QHBoxLayout;
    consentRow->addStretch(1);
    m_consent = new ConsentGivenWidget(false, wrapWithModel(m_model->consentGivenModel), inner);
    consentRow->addWidget(m_consent);
    auto *consentText = new QLabel(QStringLiteral("    Photo/Video Consent"), inner);
    consentText->setObjectName(QStringLiteral("ConsentText"));
    consentText->setFont(theme.bodyMedium().font());
    consentRow->addWidget(consentText);
    consentRow->addStretch(1);
    list->addLayout(consentRow);
    const QList<QPair<QString, QString>> panels {
        { QStringLiteral("PanelMedical"), counted(QStringLiteral("Medical Conditions"), 0) },
        { QStringLiteral("PanelInsights"), QStringLiteral("Prospect Insights") },
        { QStringLiteral("PanelContactDetails"), QStringLiteral("Contact Details") },
        { QStringLiteral("PanelContacts"), counted(QStringLiteral("Emergency Contacts"), 0) },
        { QStringLiteral("PanelAppointments"), counted(QStringLiteral("Appointments"), 0) },
    };
    for (const auto &[name, title] : panels) {
        auto *p = new RecordPanel(name, title, inner);
        connect(p, &RecordPanel::toggled, this, &ProspectDetailsWidget::rebuild);
        m_panels.append(p);
        list->addWidget(p);
    }
    list->addStretch(1);
    scroll->setWidget(inner);
    column->addWidget(scroll, 1);

    FFButtonOptions options;
    options.height = 50;
    options.color = theme.primary();
    options.textStyle = theme.titleSmall();
    options.textStyle.color = QColor(Qt::white);
    options.padding = QMargins(24, 0, 24, 0);
    options.borderRadius = FFBorderRadius::circular(8);
    const QPointer<ProspectDetailsWidget> self(this);
    auto *edd = new FFButtonWidget(
        QStringLiteral("Create eDD in Kelvo\n"), options,
        [self]() -> QCoro::Task<void> {
            if (self)
                openAddress(self->model()->eddUrl);
            co_return;
        },
        content);
    edd->setObjectName(QStringLiteral("CreateEdd"));
    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(15, 10, 15, 0);
    buttons->addStretch(1);
    buttons->addWidget(edd);
    buttons->addStretch(1);
    column->addLayout(buttons);
    m_stack->addWidget(content);

    fillLists();
    dropFocusOnTap(this);
    connect(m_model.get(), &ProspectDetailsModel::recordChanged, this, &ProspectDetailsWidget::showRecord);
    connect(&FFAppState::instance(), &FFAppState::changed, this, &ProspectDetailsWidget::rebuild);
    rebuild();
    QTimer::singleShot(0, this, [this] { fireAndForget(load(), QStringLiteral("ProspectDetails load")); });
}

ProspectDetailsWidget::~ProspectDetailsWidget() = default;

bool ProspectDetailsWidget::showsRecord() const
{
    return m_stack->currentIndex() == 1;
}

RecordPanel *ProspectDetailsWidget::panel(const QString &name) const
{
    for (RecordPanel *p : m_panels)
        if (p->objectName() == name)
            return p;
    return nullptr;
}

void ProspectDetailsWidget::rebuild()
{
    m_banner->setVisible(FFAppState::instance().syncInProgress);
    fireAndForget(readRecord(), QStringLiteral("ProspectDetails qryProspectRecord"));
}

QCoro::Task<void> ProspectDetailsWidget::readRecord()
{
    QPointer<ProspectDetailsWidget> self(this);
    QCoro::Task<bool> reading = m_model->readRecord();
    if (!co_await reading || !self)
        co_return;
    emit recordRead();
}

void ProspectDetailsWidget::showRecord()
{
    if (!m_model->answered)
        return;
    const QryProspectRecordRow row = m_model->record.value_or(QryProspectRecordRow());
    const bool has = m_model->record.has_value();
    m_name->setShrinkText(has ? row.name().value_or(QString()) : QStringLiteral("No name provided"));
    m_photo->setImageUrl(has ? row.imageUrl() : std::nullopt);
    m_consent->setConsent(has && row.photoConsent() == 1);

    RecordPanel *insights = panel(QStringLiteral("PanelInsights"));
    insights->clearBody();
    QWidget *body = insights->bodyWidget();
    insights->body()->addWidget(
        labelValueLine(QStringLiteral("Date Added: "), dayText(has ? row.dateAdded() : std::nullopt), body));
    insights->body()->addWidget(sectionLabel(QStringLiteral("Interests:"), body), 0, Qt::AlignLeft);
    if (!m_model->interests) {
        insights->body()->addWidget(
            new MyCircularProgressIndicator(50, 50, TesselTheme::of(this).primary(), body), 0, Qt::AlignHCenter);
    } else {
        for (const GetInterestsRow &i : *m_model->interests)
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
    details->body()->addWidget(labelValueLine(QStringLiteral("DOB: "),
        valueOrDefault(dayText(has ? row.dateOfBirth() : std::nullopt), QStringLiteral(" - ")), body));
    m_stack->setCurrentIndex(1);
}

QCoro::Task<void> ProspectDetailsWidget::load()
{
    QPointer<ProspectDetailsWidget> self(this);
    QCoro::Task<ProspectDetailsModel::Load> loading = m_model->load();
    const ProspectDetailsModel::Load result = co_await loading;
    if (!self || result == ProspectDetailsModel::Load::skipped)
        co_return;
    if (result == ProspectDetailsModel::Load::failed) {
        showSnackBar(this, QStringLiteral("The record could not be read from this device's database."));
        m_loaded = true;
        emit loadFinished();
        co_return;
    }
    fillLists();
    m_loaded = true;
    rebuild();
    emit loadFinished();
}

void ProspectDetailsWidget::fillLists()
{
    const ProspectDetailsModel *m = m_model.get();
    RecordPanel *medical = panel(QStringLiteral("PanelMedical"));
    medical->setTitle(counted(QStringLiteral("Medical Conditions"), m->medicalList.size()));
    medical->clearBody();
    if (m->medicalList.isEmpty())
        medical->body()->addWidget(emptyText(QStringLiteral("No medical conditions found."), medical->bodyWidget()));
    for (const GetMedicalRow &r : m->medicalList)
        medical->body()->addWidget(bulletItem(r.description(), medical->bodyWidget()));

    RecordPanel *contacts = panel(QStringLiteral("PanelContacts"));
    contacts->setTitle(counted(QStringLiteral("Emergency Contacts"), m->contactList.size()));
    fillContacts(contacts, m->contactList);

    RecordPanel *appointments = panel(QStringLiteral("PanelAppointments"));
    appointments->setTitle(
        counted(QStringLiteral("Appointments"), m->upcomingAppointmentList.size() + m->pastAppointmentList.size()));
    appointments->clearBody();
    QWidget *body = appointments->bodyWidget();
    appointments->body()->addWidget(sectionLabel(QStringLiteral("Upcoming"), body), 0, Qt::AlignLeft);
    if (m->upcomingAppointmentList.isEmpty())
        appointments->body()->addWidget(emptyText(QStringLiteral("No future appointments found."), body));
    for (const auto &a : m->upcomingAppointmentList)
        appointments->body()->addWidget(bulletItem(appointmentText(a.sessionDate(), a.appointmentName()), body));
    appointments->body()->addWidget(sectionLabel(QStringLiteral("Attended (since ")
                                            + getDataStartDate(QStringLiteral("dd/MM/yyyy")) + QLatin1Char(')'),
                                        body),
        0, Qt::AlignLeft);
    if (m->pastAppointmentList.isEmpty())
        appointments->body()->addWidget(emptyText(QStringLiteral("No past appointments found."), body));
    for (const auto &a : m->pastAppointmentList)
        appointments->body()->addWidget(bulletItem(appointmentText(a.sessionDate(), a.appointmentName()), body));
}

void ProspectDetailsWidget::mousePressEvent(QMouseEvent *event)
{
    if (QWidget *f = focusWidget())
        f->clearFocus();
    QWidget::mousePressEvent(event);
}
