#include "ui/pages/people/person_details_widget.h"

#include "core/app_state.h"
#include "core/async.h"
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
const QString kConsentText = QStringLiteral("    Photo/Video Consent");

QString counted(const QString &title, qsizetype count)
{
    return title + QStringLiteral(" (") + QString::number(count) + QLatin1Char(')');
}

template <typename Row, typename Text>
void fillList(RecordPanel *panel, const QList<Row> &rows, Text text, const QString &empty)
{
    panel->clearBody();
    if (rows.isEmpty()) {
        panel->body()->addWidget(emptyText(empty, panel->bodyWidget()));
        return;
    }
    for (const Row &r : rows)
        panel->body()->addWidget(bulletItem(text(r), panel->bodyWidget()));
}
}

PersonDetailsWidget::PersonDetailsWidget(const QVariantMap &params, QWidget *parent)
    : QWidget(parent)
    , m_model(createModel<PersonDetailsModel>(this, nullptr, [&params] {
        return new PersonDetailsModel(optionalInt(params.value(QStringLiteral("personId"))),
            optionalInt(params.value(QStringLiteral("clientId"))));
    }))
{
    setObjectName(QStringLiteral("PersonDetails"));
    paintPageBackground(this);
    const TesselTheme &theme = TesselTheme::of(this);
    m_stack = new QStackedLayout(this);

    auto *spinnerPage = new QWidget(this);
    auto *spinnerLayout = new QVBoxLayout(spinnerPage);
    auto *spinner = new MyCircularProgressIndicator(50, 50, theme.primary(), spinnerPage);
    spinner->setObjectName(QStringLiteral("PersonDetailsSpinner"));
    spinnerLayout->addWidget(spinner, 0, Qt::AlignCenter);
    m_stack->addWidget(spinnerPage);

    auto *content = new QWidget(this);
    content->setObjectName(QStringLiteral("PersonDetailsContent"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 10);
    column->setSpacing(0);
    m_banner = new SyncStatusBannerWidget(wrapWithModel(m_model->syncStatusBannerModel), content);
    column->addWidget(m_banner);
    column->addWidget(recordHeader(this, &m_name, QString()));

    auto *scroll = new QScrollArea(content);
    scroll->setObjectName(QStringLiteral("PersonDetailsScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *inner = new QWidget;
    inner->setObjectName(QStringLiteral("PersonDetailsInner"));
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
    auto *consentText = new QLabel(kConsentText, inner);
    consentText->setObjectName(QStringLiteral("ConsentText"));
    consentText->setFont(theme.bodyMedium().font());
    consentRow->addWidget(consentText);
    consentRow->addStretch(1);
    list->addLayout(consentRow);

    const QList<QPair<QString, QString>> panels {
        { QStringLiteral("PanelMedical"), counted(QStringLiteral("Medical Conditions"), 0) },
        { QStringLiteral("PanelDetails"), QStringLiteral("Student Details") },
        { QStringLiteral("PanelPackages"), counted(QStringLiteral("Packages"), 0) },
        { QStringLiteral("PanelLessons"), counted(QStringLiteral("Lessons"), 0) },
        { QStringLiteral("PanelGrades"), counted(QStringLiteral("Styles & Grades"), 0) },
        { QStringLiteral("PanelTags"), counted(QStringLiteral("Tags & Flags"), 0) },
        { QStringLiteral("PanelLicences"), counted(QStringLiteral("Memberships/Licence"), 0) },
        { QStringLiteral("PanelContacts"), counted(QStringLiteral("Emergency Contacts"), 0) },
    };
    for (const auto &[name, title] : panels) {
        auto *p = new RecordPanel(name, title, inner);
        connect(p, &RecordPanel::toggled, this, &PersonDetailsWidget::rebuild);
        m_panels.append(p);
        list->addWidget(p);
    }
    list->addStretch(1);
    scroll->setWidget(inner);
    column->addWidget(scroll, 1);

    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(15, 10, 15, 0);
    buttons->setSpacing(10);
    FFButtonOptions options;
    options.height = 50;
    options.color = theme.primary();
    options.textStyle = theme.titleSmall();
    options.textStyle.color = QColor(Qt::white);
    options.borderRadius = FFBorderRadius::circular(8);
    const QPointer<PersonDetailsWidget> self(this);
    auto *notes = new FFButtonWidget(
        QStringLiteral("Add Student Notes"), options,
        [self]() -> QCoro::Task<void> {
            if (self)
                co_await self->addStudentNotes();
        },
        content);
    notes->setObjectName(QStringLiteral("AddStudentNotes"));
    buttons->addWidget(notes, 1);
    auto *record = new FFButtonWidget(
        QStringLiteral("Open Record in Kelvo"), options,
        [self]() -> QCoro::Task<void> {
            if (self)
                co_await self->openRecord();
        },
        content);
    record->setObjectName(QStringLiteral("OpenRecordInKelvo"));
    buttons->addWidget(record, 1);
    column->addLayout(buttons);
    m_stack->addWidget(content);

    fillLists();
    dropFocusOnTap(this);
    connect(&FFAppState::instance(), &FFAppState::changed, this, &PersonDetailsWidget::rebuild);
    rebuild();
    // The load runs after the first frame.
    QTimer::singleShot(0, this, [this] { fireAndForget(load(), QStringLiteral("PersonDetails load")); });
}

PersonDetailsWidget::~PersonDetailsWidget() = default;

bool PersonDetailsWidget::showsRecord() const
{
    return m_stack->currentIndex() == 1;
}

RecordPanel *PersonDetailsWidget::panel(const QString &name) const
{
    for (RecordPanel *p : m_panels)
        if (p->objectName() == name)
            return p;
    return nullptr;
}

void PersonDetailsWidget::rebuild()
{
    m_banner->setVisible(FFAppState::instance().syncInProgress);
    fireAndForget(readStudent(), QStringLiteral("PersonDetails getStudent"));
}

QCoro::Task<void> PersonDetailsWidget::readStudent()
{
    QPointer<PersonDetailsWidget> self(this);
    QCoro::Task<bool> reading = m_model->readStudent();
    if (!co_await reading || !self)
        co_return;
    showStudent();
    emit studentRead();
}

void PersonDetailsWidget::showStudent()
{
    if (!m_model->answered)
        return;
    const std::optional<GetStudentRow> &student = m_model->student;
    const GetStudentRow row = student.value_or(GetStudentRow());
    m_name->setShrinkText(student ? row.name().value_or(QString()) : QString());
    m_photo->setImageUrl(student ? row.imageUrl() : std::nullopt);
    m_consent->setConsent(student && row.photoConsent() == 1);

    RecordPanel *details = panel(QStringLiteral("PanelDetails"));
    details->clearBody();
    QWidget *body = details->bodyWidget();
    details->body()->addWidget(
        labelValueLine(QStringLiteral("Status: "), student ? row.statusText() : QString(), body));
    details->body()->addWidget(
        labelValueLine(QStringLiteral("DOB: "), dobText(student ? row.dateOfBirth() : std::nullopt), body));
    const std::optional<QString> agreement = student ? row.agreementNo() : std::nullopt;
    if (agreement && !agreement->isEmpty())
        details->body()->addWidget(labelValueLine(QStringLiteral("Agreement No: "), *agreement, body));
    else
        details->body()->addWidget(new QLabel(body));
    m_stack->setCurrentIndex(1);
}

QCoro::Task<void> PersonDetailsWidget::load()
{
    QPointer<PersonDetailsWidget> self(this);
    QCoro::Task<PersonDetailsModel::Load> loading = m_model->load();
    const PersonDetailsModel::Load result = co_await loading;
    if (!self || result == PersonDetailsModel::Load::skipped)
        co_return;
    if (result == PersonDetailsModel::Load::failed) {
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

void PersonDetailsWidget::fillLists()
{
    const PersonDetailsModel *m = m_model.get();
    RecordPanel *medical = panel(QStringLiteral("PanelMedical"));
    medical->setTitle(counted(QStringLiteral("Medical Conditions"), m->medicalList.size()));
    fillList(
        medical, m->medicalList, [](const GetMedicalRow &r) { return r.description(); },
        QStringLiteral("No medical conditions found."));
    RecordPanel *packages = panel(QStringLiteral("PanelPackages"));
    packages->setTitle(counted(QStringLiteral("Packages"), m->packageList.size()));
    fillList(
        packages, m->packageList, [](const GetStudentPackagesRow &r) { return r.packageName(); },
        QStringLiteral("No packages found."));
    RecordPanel *lessons = panel(QStringLiteral("PanelLessons"));
    lessons->setTitle(counted(QStringLiteral("Lessons"), m->lessonList.size()));
    fillList(lessons, m->lessonList, lessonText, QStringLiteral("No lessons found."));
    RecordPanel *grades = panel(QStringLiteral("PanelGrades"));
    grades->setTitle(counted(QStringLiteral("Styles & Grades"), m->gradeList.size()));
    fillList(grades, m->gradeList, gradeText, QStringLiteral("No styles and grades found."));
    RecordPanel *tags = panel(QStringLiteral("PanelTags"));
    tags->setTitle(counted(QStringLiteral("Tags & Flags"), m->tagList.size()));
    fillList(
        tags, m->tagList, [](const GetStudentTagsRow &r) { return r.description(); },
        QStringLiteral("No tags and flags found."));
    RecordPanel *licences = panel(QStringLiteral("PanelLicences"));
    licences->setTitle(counted(QStringLiteral("Memberships/Licence"), m->licenceList.size()));
    fillList(licences, m->licenceList, licenceText, QStringLiteral("No memberships or licences found."));
    RecordPanel *contacts = panel(QStringLiteral("PanelContacts"));
    contacts->setTitle(counted(QStringLiteral("Emergency Contacts"), m->contactList.size()));
    fillContacts(contacts, m->contactList);
}

QCoro::Task<void> PersonDetailsWidget::addStudentNotes()
{
    FFRouter *r = routerForOpenPage(this);
    if (!r)
        co_return;
    const std::optional<GetStudentRow> &student = m_model->student;
    const GetStudentRow row = student.value_or(GetStudentRow());
    r->push(QStringLiteral("StudentNote"),
        withoutNulls({ { QStringLiteral("personId"), intParam(m_model->personId()) },
            { QStringLiteral("fullName"), textParam(student ? row.name() : std::nullopt) },
            { QStringLiteral("portraitImageUrl"), textParam(student ? row.imageUrl() : std::nullopt) },
            { QStringLiteral("clientId"), intParam(m_model->clientId()) } }));
    co_return;
}

QCoro::Task<void> PersonDetailsWidget::openRecord()
{
    const PersonDetailsModel *m = m_model.get();
    if (m && m->recordUrl)
        openAddress(*m->recordUrl);
    co_return;
}

void PersonDetailsWidget::mousePressEvent(QMouseEvent *event)
{
    if (QWidget *f = focusWidget())
        f->clearFocus();
    QWidget::mousePressEvent(event);
}
