/*
 * Builds and drives the record screen shape shared by both record screens: a stacked layout whose
 * page 0 is a spinner and whose page 1 is the content column (sync banner, header, then a scroll
 * area with the photo, the consent line and the panels, then the buttons). The constructor builds
 * everything except the buttons and the content page's place in the stack. A subclass supplies
 * those through finish, which also fills the lists, connects the model's and app state's signals,
 * reads the row and schedules the load. The screen switches to the content page only once the
 * model has answered. Each coroutine holds a QPointer and returns without touching the screen if
 * it was destroyed while awaiting.
 */
#include "ui/pages/people/record_screen.h"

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

// For example, countedTitle("Packages", 2) gives "Packages (2)"; a count of zero still shows
// "(0)".
QString countedTitle(const QString &title, qsizetype count)
{
    return title + QStringLiteral(" (") + QString::number(count) + QLatin1Char(')');
}

void fillListPanel(RecordPanel *panel, const QList<QString> &lines, const QString &empty)
{
    panel->clearBody();
    // Clearing first means each call replaces the body rather than appending to it; an empty list
    // gets one centred empty text in place of bullets.
    if (lines.isEmpty()) {
        panel->body()->addWidget(emptyText(empty, panel->bodyWidget()));
        return;
    }
    for (const QString &line : lines)
        panel->body()->addWidget(bulletItem(line, panel->bodyWidget()));
}

RecordScreen::RecordScreen(Frame frame, std::function<RecordModel *()> makeModel, QWidget *parent)
    : QWidget(parent)
    , m_model(createModel<RecordModel>(this, nullptr, std::move(makeModel)))
{
    setObjectName(frame.name);
    paintPageBackground(this);
    m_stack = new QStackedLayout(this);
    // Only the spinner is stacked here, at index 0; the content page becomes index 1 in finish, so
    // until a subclass calls finish the spinner is all the screen can show.
    m_stack->addWidget(buildSpinnerPage(frame.name));

    m_content = new QWidget(this);
    m_content->setObjectName(frame.name + QStringLiteral("Content"));
    m_column = new QVBoxLayout(m_content);
    m_column->setContentsMargins(0, 0, 0, 10);
    m_column->setSpacing(0);
    // The banner's visibility is set on every rebuild from the app state's syncInProgress.
    m_banner = new SyncStatusBannerWidget(wrapWithModel(m_model->syncStatusBannerModel), m_content);
    m_column->addWidget(m_banner);
    // recordHeader writes the name label into m_name, which subclasses reach through nameLabel.
    m_column->addWidget(recordHeader(this, &m_name, frame.subtitle));

    auto *scroll = new QScrollArea(m_content);
    scroll->setObjectName(frame.name + QStringLiteral("Scroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(buildPanels(frame));
    // Stretch factor 1 gives the scroll area all spare height, so the buttons that finish adds
    // later sit at the bottom of the column.
    m_column->addWidget(scroll, 1);
}

RecordScreen::~RecordScreen() = default;

QWidget *RecordScreen::buildSpinnerPage(const QString &name)
{
    auto *spinnerPage = new QWidget(this);
    auto *spinnerLayout = new QVBoxLayout(spinnerPage);
    auto *spinner = new MyCircularProgressIndicator(50, 50, TesselTheme::of(this).primary(), spinnerPage);
    spinner->setObjectName(name + QStringLiteral("Spinner"));
    spinnerLayout->addWidget(spinner, 0, Qt::AlignCenter);
    return spinnerPage;
}

// The photo, its consent line and the panels.
QWidget *RecordScreen::buildPanels(const Frame &frame)
{
    // Created without a parent; setWidget on the scroll area reparents it.
    auto *inner = new QWidget;
    inner->setObjectName(frame.name + QStringLiteral("Inner"));
    auto *list = new QVBoxLayout(inner);
    list->setContentsMargins(15, 10, 15, 10);
    list->setSpacing(15);
    // An absent person or client id is passed to the photo widget as 0.
    m_photo = new EditableStudentPhotoWidget(std::nullopt, m_model->personId().value_or(0),
        m_model->clientId().value_or(0), wrapWithModel(m_model->editableStudentPhotoModel), inner);
    list->addWidget(m_photo, 0, Qt::AlignHCenter);
    auto *consentRow = new QHBoxLayout;
    consentRow->addStretch(1);
    m_consent = new ConsentGivenWidget(false, wrapWithModel(m_model->consentGivenModel), inner);
    consentRow->addWidget(m_consent);
    auto *consentText = new QLabel(QStringLiteral("    Photo/Video Consent"), inner);
    consentText->setObjectName(QStringLiteral("ConsentText"));
    consentText->setFont(TesselTheme::of(this).bodyMedium().font());
    consentRow->addWidget(consentText);
    consentRow->addStretch(1);
    list->addLayout(consentRow);
    for (const auto &[name, title] : frame.panels) {
        auto *p = new RecordPanel(name, title, inner);
        // Opening or closing any panel triggers rebuild, which reads the row again.
        connect(p, &RecordPanel::toggled, this, &RecordScreen::rebuild);
        m_panels.append(p);
        list->addWidget(p);
    }
    list->addStretch(1);
    return inner;
}

FFButtonOptions RecordScreen::buttonOptions() const
{
    const TesselTheme &theme = TesselTheme::of(this);
    FFButtonOptions options;
    options.height = 50;
    options.color = theme.primary();
    options.textStyle = theme.titleSmall();
    options.textStyle.color = QColor(Qt::white);
    options.borderRadius = FFBorderRadius::circular(8);
    return options;
}

void RecordScreen::finish(QLayout *buttons)
{
    // Added after the scroll area, so the buttons come last in the column.
    m_column->addLayout(buttons);
    // The content page lands at index 1, the index that showsRecord tests and onRecordChanged
    // selects.
    m_stack->addWidget(m_content);

    // The panels are filled from whatever the model holds before any read, so they show counts and
    // empty texts while the spinner is still up.
    fillLists();
    dropFocusOnTap(this);
    connect(m_model.get(), &RecordModel::recordChanged, this, &RecordScreen::onRecordChanged);
    connect(&FFAppState::instance(), &FFAppState::changed, this, &RecordScreen::rebuild);
    rebuild();
    // The load runs after the first frame.
    QTimer::singleShot(0, this, [this] { fireAndForget(load(), objectName() + QStringLiteral(" load")); });
}

void RecordScreen::fillMedicalPanel()
{
    // panel returns null for an unknown name, so the frame must declare PanelMedical here and
    // PanelContacts below.
    RecordPanel *medical = panel(QStringLiteral("PanelMedical"));
    medical->setTitle(countedTitle(QStringLiteral("Medical Conditions"), m_model->medicalList.size()));
    fillListPanel(
        medical, m_model->medicalList, [](const GetMedicalRow &r) { return r.description(); },
        QStringLiteral("No medical conditions found."));
}

void RecordScreen::fillContactsPanel()
{
    RecordPanel *contacts = panel(QStringLiteral("PanelContacts"));
    contacts->setTitle(countedTitle(QStringLiteral("Emergency Contacts"), m_model->contactList.size()));
    fillContacts(contacts, m_model->contactList);
}

bool RecordScreen::showsRecord() const
{
    return m_stack->currentIndex() == 1;
}

RecordPanel *RecordScreen::panel(const QString &name) const
{
    // A linear search by object name; with duplicate names the first panel added wins.
    for (RecordPanel *p : m_panels)
        if (p->objectName() == name)
            return p;
    return nullptr;
}

void RecordScreen::rebuild()
{
    m_banner->setVisible(FFAppState::instance().syncInProgress);
    fireAndForget(readRecord(), objectName() + QStringLiteral(" read"));
}

QCoro::Task<void> RecordScreen::readRecord()
{
    QPointer<RecordScreen> self(this);
    QCoro::Task<bool> reading = m_model->readRecord();
    // The task is kept in a local and then awaited.
    const bool read = co_await reading;
    if (!self)
        co_return;
    if (!read) {
        // Never a record that seems to be loading for ever.
        if (m_model->rowReadFailed)
            showSnackBar(this, RecordModel::kReadFailed);
        co_return;
    }
    // Emitted only after a successful read; the switch to the content page happens in
    // onRecordChanged, not here.
    emit recordRead();
}

void RecordScreen::onRecordChanged()
{
    // Until the model has answered, the spinner stays up.
    if (!m_model->answered)
        return;
    // The row is put into the widgets before the page switch, so the content page appears already
    // filled.
    showRecord();
    m_stack->setCurrentIndex(1);
}

QCoro::Task<void> RecordScreen::load()
{
    QPointer<RecordScreen> self(this);
    QCoro::Task<RecordModel::Load> loading = m_model->load();
    const RecordModel::Load result = co_await loading;
    // A skipped load leaves m_loaded false and emits nothing.
    if (!self || result == RecordModel::Load::skipped)
        co_return;
    // A failed load shows the snack bar but still counts as loaded and emits loadFinished; the
    // lists are not refilled.
    if (result == RecordModel::Load::failed) {
        showSnackBar(this, RecordModel::kReadFailed);
        m_loaded = true;
        emit loadFinished();
        co_return;
    }
    // After a successful load the lists go back into their panels, and rebuild reads the row
    // again.
    fillLists();
    m_loaded = true;
    rebuild();
    emit loadFinished();
}

void RecordScreen::mousePressEvent(QMouseEvent *event)
{
    // A press anywhere on the screen takes focus from the focused widget before the base handling.
    if (QWidget *f = focusWidget())
        f->clearFocus();
    QWidget::mousePressEvent(event);
}
