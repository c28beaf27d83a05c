/*
 * Builds the register's filter panel and keeps it in step with the app state's lesson-name filter
 * record. The model takes the five switch values from that record, and the widget builds the
 * switches, the tag chips and two consent buttons from the model and the record. Each user change
 * is written into the record at once through updateLessonNameFiltersStruct. redraw runs after such
 * changes and whenever the app state emits changed: it restyles the consent buttons from the
 * record and brings the switches back to the model's values without re-emitting toggled.
 */
#include "ui/pages/admin/admin_attendance_filters_widget.h"

#include "core/app_state.h"
#include "ui/components/admin_common.h"
#include "ui/components/page_common.h"
#include "ui/pages/admin/admin_attendance_model.h"
#include "ui/tessel/ff_button_widget.h"
#include "ui/tessel/tessel_choice_chips.h"
#include "ui/tessel/tessel_icon_button.h"
#include "ui/tessel/tessel_theme.h"
#include "ui/tessel/tessel_utils.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
// The three values stored in PhotoConsent; kAll means neither consent button is on, and
// toggleConsent writes it when the pressed button was already the chosen one.
const QString kConsent = QStringLiteral("Consent");
const QString kNoConsent = QStringLiteral("NoConsent");
const QString kAll = QStringLiteral("All");

using Field = std::optional<bool> LessonNameFiltersStruct::*;
// Pointers to the record's five optional flags, in the same order as switchLabels, legendColour,
// the model's switches array and the FilterSwitch_<n> names, so index i means the same student
// type in each of them.
constexpr std::array<Field, 5> kFields { &LessonNameFiltersStruct::DdStudent, &LessonNameFiltersStruct::Student,
    &LessonNameFiltersStruct::Prospect, &LessonNameFiltersStruct::CancelledStudents,
    &LessonNameFiltersStruct::SuspendedStudent };

// Tile colour for switch row i; every index past 3 gets customColor6, which the loop in
// addSwitches only reaches with 4.
QColor legendColour(int i, const TesselTheme &theme)
{
    switch (i) {
    case 0:
        return QColor(0xFF04A24C);
    case 1:
        return theme.customColor2();
    case 2:
        return theme.prospect();
    case 3:
        return QColor(0xFFE21C3D);
    default:
        return theme.customColor6();
    }
}

// Only `on` changes the fill, so restyling a button in redraw swaps its colour and leaves size,
// text and shape as they were.
FFButtonOptions consentStyle(bool on, const TesselTheme &theme)
{
    FFButtonOptions o;
    o.color = on ? QColor(0xFF04A24C) : theme.accent1();
    o.textStyle = ubuntuStyle(13, 500, Qt::white);
    o.iconColor = Qt::white;
    o.height = 30;
    o.elevation = 4;
    o.padding = QMargins(8, 0, 8, 0);
    o.borderRadius = FFBorderRadius::circular(12);
    return o;
}
}

// Gives an empty list both before addTagChips has made the controller and when the controller
// holds no value.
QStringList AdminAttendanceFiltersModel::chcTagsValues() const
{
    return chcTagsController && chcTagsController->value() ? *chcTagsController->value() : QStringList();
}

void AdminAttendanceFiltersModel::initState(QObject *)
{
    // An unset field in the stored record reads as true, so a record that was never filled shows
    // every student type.
    const LessonNameFiltersStruct &f = FFAppState::instance().lessonNameFilters();
    for (size_t i = 0; i < kFields.size(); ++i)
        switches[i] = (f.*kFields[i]).value_or(true);
}

QStringList AdminAttendanceFiltersWidget::switchLabels()
{
    return { QStringLiteral("DD Student"), QStringLiteral("Non DD Student"), QStringLiteral("Prospect"),
        QStringLiteral("Cancelled Students"), QStringLiteral("Suspended Student") };
}

QStringList AdminAttendanceFiltersWidget::tagLabels()
{
    return { RegisterTags::medical, RegisterTags::overtraining, RegisterTags::failedPayment, RegisterTags::booked,
        RegisterTags::birthday };
}

AdminAttendanceFiltersWidget::AdminAttendanceFiltersWidget(QWidget *parent)
    : QWidget(parent)
    , m_model(createModel<AdminAttendanceFiltersModel>(this))
{
    // The object name, like the child names set below, is how the panel and its parts are found by
    // name.
    setObjectName(QStringLiteral("AdminAttendanceFilters"));
    setFixedSize(330, 650);
    const TesselTheme &theme = TesselTheme::of(this);
    castShadow(this, 10, QColor(0, 0, 0, 0x40));
    // The close button's coroutine checks this pointer, so a press that runs after the panel is
    // destroyed does nothing.
    const QPointer<AdminAttendanceFiltersWidget> self(this);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(2, 2, 2, 2);
    auto *scroll = new QScrollArea(this);
    makeSeeThroughScroll(scroll);
    outer->addWidget(scroll);
    auto *inner = new QWidget;
    auto *column = new QVBoxLayout(inner);
    column->setContentsMargins(12, 4, 12, 12);
    column->setSpacing(10);

    auto *top = new QHBoxLayout;
    top->addStretch(1);
    auto *close = new TesselIconButton(TesselIcon::solid(0xF00D, 22, theme.primaryText()),
        [self]() -> QCoro::Task<void> {
            if (!self)
                co_return;
            // Closing goes through the enclosing OverlayDialog; when the panel sits in none, the
            // button does nothing.
            if (OverlayDialog *overlay = OverlayDialog::of(self))
                overlay->closeOverlay();
        },
        inner);
    close->setObjectName(QStringLiteral("FilterClose"));
    top->addWidget(close);
    column->addLayout(top);

    // The order of these calls fixes the column from top to bottom: switches, tags, consent row,
    // then a stretch that keeps them at the top.
    addSwitches(column, inner);
    addTagChips(column, inner);
    column->addLayout(buildConsentRow(inner));
    column->addStretch(1);
    // The inner widget is handed to the scroll area only once the whole column is built.
    scroll->setWidget(inner);

    // Any change to the app state, including those this panel writes, calls redraw.
    connect(&FFAppState::instance(), &FFAppState::changed, this, &AdminAttendanceFiltersWidget::redraw);
    // The consent buttons were built with the off style; this first redraw gives them the colour
    // of the stored choice.
    redraw();
}

AdminAttendanceFiltersWidget::~AdminAttendanceFiltersWidget() = default;

// The five student-type switches, each with its tile colour.
void AdminAttendanceFiltersWidget::addSwitches(QVBoxLayout *column, QWidget *inner)
{
    const TesselTheme &theme = TesselTheme::of(this);
    const TextStyle heading = ubuntuStyle(18, 700, theme.primaryText());
    const TextStyle body = ubuntuStyle(15, 400, theme.primaryText());
    column->addWidget(styledLabel(QStringLiteral("Show Student Types:"), heading, inner));
    const QStringList labels = switchLabels();
    for (int i = 0; i < 5; ++i) {
        auto *row = new QHBoxLayout;
        auto *legend = new QLabel(inner);
        legend->setFixedSize(18, 18);
        legend->setStyleSheet(QStringLiteral("background: %1;").arg(legendColour(i, theme).name()));
        row->addWidget(legend);
        row->addWidget(styledLabel(labels[i], body, inner), 1);
        // Each switch starts from the model's value; its toggled signal calls setSwitch with the
        // row index captured by value.
        auto *sw = new AdminSwitch(m_model->switches[size_t(i)], QColor(0xFF04A24C), theme.accent2(), inner);
        sw->setObjectName(QStringLiteral("FilterSwitch_%1").arg(i));
        connect(sw, &QAbstractButton::toggled, this, [this, i](bool on) { setSwitch(i, on); });
        m_switches[size_t(i)] = sw;
        row->addWidget(sw);
        column->addLayout(row);
    }
}

// The tags a person must have, as chips over the filter record's tags.
void AdminAttendanceFiltersWidget::addTagChips(QVBoxLayout *column, QWidget *inner)
{
    const TesselTheme &theme = TesselTheme::of(this);
    const QPointer<AdminAttendanceFiltersWidget> self(this);
    const TextStyle heading = ubuntuStyle(18, 700, theme.primaryText());
    column->addWidget(styledLabel(QStringLiteral("Must Have Tags:"), heading, inner));
    // The chip controller is seeded with the stored tags, so chips chosen earlier show as
    // selected.
    const QStringList tags = FFAppState::instance().lessonNameFilters().tags();
    m_model->chcTagsController = new FormFieldController<QStringList>(tags, m_model.get());
    // One glyph per tag label, in tagLabels' order; the loop below indexes both lists by the same
    // i, so they must keep the same length.
    const QList<char32_t> glyphs { 0xF0FA, 0xF44B, 0xF154, 0xF02E, 0xF1FD };
    QList<ChipData> chips;
    const QStringList tagTexts = tagLabels();
    for (int i = 0; i < tagTexts.size(); ++i)
        chips.append(ChipData { tagTexts[i], TesselIcon::solid(glyphs[i], 20) });
    TesselChoiceChipsStyle chipStyle;
    chipStyle.selectedChipStyle
        = ChipStyle { QColor(0xFF04A24C), ubuntuStyle(14, 500, Qt::white), theme.primaryText(), 20, 4, 10 };
    chipStyle.unselectedChipStyle = ChipStyle { theme.accent1(), ubuntuStyle(14, 500, Qt::white), Qt::white, 20, 4, 10 };
    chipStyle.chipSpacing = 1000;
    chipStyle.rowSpacing = 10;
    chipStyle.alignment = Qt::AlignHCenter;
    // The selection callback holds a QPointer, so a selection reported after the panel is gone is
    // dropped.
    m_chips = new TesselChoiceChips(chips, m_model->chcTagsController,
        [self](const QStringList &selected) {
            if (self)
                self->setTags(selected);
        },
        chipStyle, true, true, inner);
    m_chips->setObjectName(QStringLiteral("FilterTags"));
    column->addWidget(m_chips);
}

// The photo-consent choice: consent, no consent or either.
QHBoxLayout *AdminAttendanceFiltersWidget::buildConsentRow(QWidget *inner)
{
    const TesselTheme &theme = TesselTheme::of(this);
    const QPointer<AdminAttendanceFiltersWidget> self(this);
    auto *consentRow = new QHBoxLayout;
    // Both buttons start in the off style; redraw then colours the one that matches the stored
    // choice.
    m_consent = new FFButtonWidget(QStringLiteral("Photo Consent"), TesselIcon::solid(0xF030, 16),
        consentStyle(false, theme),
        [self]() -> QCoro::Task<void> {
            if (self)
                self->toggleConsent(kConsent);
            co_return;
        },
        inner);
    m_consent->setObjectName(QStringLiteral("FilterPhotoConsent"));
    m_noConsent = new FFButtonWidget(QStringLiteral("No Consent"), TesselIcon::solid(0xF4E2, 16),
        consentStyle(false, theme),
        [self]() -> QCoro::Task<void> {
            if (self)
                self->toggleConsent(kNoConsent);
            co_return;
        },
        inner);
    m_noConsent->setObjectName(QStringLiteral("FilterNoConsent"));
    consentRow->addWidget(m_consent);
    consentRow->addWidget(m_noConsent);
    return consentRow;
}

// The model changes first, then the record field picked by kFields[i]; when redraw compares, the
// switch already matches the model and is left alone.
void AdminAttendanceFiltersWidget::setSwitch(int i, bool on)
{
    m_model->switches[size_t(i)] = on;
    FFAppState::instance().updateLessonNameFiltersStruct(
        [i, on](LessonNameFiltersStruct &f) { f.*kFields[size_t(i)] = on; });
    redraw();
}

// The controller takes the new labels first and the record gets a copy of the controller's value,
// so chips and record hold the same list: picking booked then medical stores exactly that list.
void AdminAttendanceFiltersWidget::setTags(const QStringList &labels)
{
    m_model->chcTagsController->setValue(labels);
    const QStringList copy = m_model->chcTagsValues();
    FFAppState::instance().updateLessonNameFiltersStruct([copy](LessonNameFiltersStruct &f) { f.Tags = copy; });
}

// Pressing the chosen button again clears the choice: with "Consent" stored, Photo Consent writes
// "All" and No Consent writes "NoConsent"; with "All", each button writes its own value.
void AdminAttendanceFiltersWidget::toggleConsent(const QString &value)
{
    FFAppState::instance().updateLessonNameFiltersStruct([value](LessonNameFiltersStruct &f) {
        f.PhotoConsent = f.photoConsent() == value ? kAll : value;
    });
    redraw();
}

// Consent buttons follow the record and switches follow the model.
void AdminAttendanceFiltersWidget::redraw()
{
    const TesselTheme &theme = TesselTheme::of(this);
    const QString consent = FFAppState::instance().lessonNameFilters().photoConsent();
    m_consent->setOptions(consentStyle(consent == kConsent, theme));
    m_noConsent->setOptions(consentStyle(consent == kNoConsent, theme));
    for (size_t i = 0; i < m_switches.size(); ++i)
        if (m_switches[i]->isChecked() != m_model->switches[i]) {
            // Blocking signals keeps setChecked from emitting toggled, which would call setSwitch
            // and write the record once more.
            const QSignalBlocker block(m_switches[i]);
            m_switches[i]->setChecked(m_model->switches[i]);
        }
}

void AdminAttendanceFiltersWidget::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const TesselTheme &theme = TesselTheme::of(this);
    // The panel paints its own background and a 2-pixel border inset by one pixel, so the whole
    // stroke falls inside the widget.
    p.fillRect(rect(), theme.secondaryBackground());
    p.setPen(QPen(theme.primaryText(), 2));
    p.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
}

void AdminAttendanceFiltersWidget::mousePressEvent(QMouseEvent *event)
{
    // A click on the panel's free area takes focus from whichever widget in the window holds it.
    if (QWidget *f = window()->focusWidget())
        f->clearFocus();
    // Accepting the press keeps it from being passed on to the parent widget.
    event->accept();
}
