/*
 * Builds the sound options page from its model: a title row with the master switch, then a grid of
 * two sound rows, each with a checkbox, a name and a demo button. User clicks go to the model's
 * setters, which write the settings record. refresh then copies the model's cached values onto the
 * controls, and app state changes trigger the same refresh.
 */
#include "ui/pages/settings/sound_options_widget.h"

#include "core/app_state.h"
#include "ui/components/page_common.h"
#include "ui/pages/settings/settings_controls.h"
#include "ui/tessel/tessel_icon_button.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>

namespace {
// Glyph code of the icon on both demo buttons.
constexpr char32_t kMusicNote = 0xF001;
}

SoundOptionsWidget::SoundOptionsWidget(QWidget *parent)
    : QWidget(parent)
    , m_model(createModel<SoundOptionsModel>(this))
{
    setObjectName(QStringLiteral("SoundOptions"));
    // The switch is read once here; refresh reapplies the cached value and never rereads it.
    m_model->readSwitch();
    QBoxLayout *column = settingsPageColumn(this, m_model->iconBarModel);
    column->setSpacing(5);

    auto *titleRow = new QHBoxLayout;
    auto *title = styledLabel(QStringLiteral("Sound Options"), settingsText(this, 28, 500), this);
    title->setObjectName(QStringLiteral("SoundOptionsTitle"));
    titleRow->addWidget(title, 1);
    m_switch = new SettingsSwitch(this);
    m_switch->setObjectName(QStringLiteral("SoundOptionsSwitch"));
    titleRow->addWidget(m_switch);
    column->addLayout(titleRow);
    column->addWidget(settingsDivider(this));

    // buildSoundGrid sets m_success and m_failure, so it has to run before the connects below use
    // them.
    column->addLayout(buildSoundGrid());

    // The checkboxes and demonstrations stay usable whatever the switch says.
    connect(m_switch, &QAbstractButton::clicked, this, [this](bool on) {
        // The clicked signal comes only from the user, not from setChecked, so refresh updating
        // the controls never calls back into the setters.
        m_model->setSoundsEnabled(on);
        refresh();
    });
    connect(m_success, &QAbstractButton::clicked, this, [this](bool on) {
        m_model->setSuccessfulAttendance(on);
        refresh();
    });
    connect(m_failure, &QAbstractButton::clicked, this, [this](bool on) {
        m_model->setUnsuccessfulAttendance(on);
        refresh();
    });

    connect(&FFAppState::instance(), &FFAppState::changed, this, &SoundOptionsWidget::refresh);
    // Fills the checkbox values before the first refresh; refresh calls it again, which changes
    // nothing since only unset values are read.
    m_model->readCheckboxes();
    refresh();
}

SoundOptionsWidget::~SoundOptionsWidget() = default;

// One row per sound: its checkbox, its name and a button that plays it.
QGridLayout *SoundOptionsWidget::buildSoundGrid()
{
    const TesselTheme &theme = TesselTheme::of(this);
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(0);
    grid->setVerticalSpacing(5);
    for (int c = 0; c < 3; ++c)
        grid->setColumnStretch(c, 1);
    const TextStyle heading = settingsText(this, 18, 500);
    const QStringList headings { QStringLiteral("Allow"), QStringLiteral("Sound"), QStringLiteral("Demo  ") };
    for (int c = 0; c < headings.size(); ++c) {
        auto *label = styledLabel(headings.at(c), heading, this);
        label->setObjectName(QStringLiteral("SoundOptionsHeading%1").arg(c));
        grid->addWidget(label, 0, c, Qt::AlignCenter);
    }

    // The demo actions hold this QPointer rather than this, and do nothing once the page is gone.
    const QPointer<SoundOptionsWidget> self(this);
    // Captures by reference, which holds only while buildSoundGrid runs; it returns the checkbox
    // so the caller can keep it.
    const auto addSoundRow = [&](int row, const QString &name, const QString &text, FFAsyncAction demo) {
        auto *box = new RoundCheckBox(this);
        box->setObjectName(name + QStringLiteral("Checkbox"));
        grid->addWidget(box, row, 0, Qt::AlignCenter);
        auto *label = styledLabel(text, settingsText(this, 16), this);
        label->setObjectName(name + QStringLiteral("Label"));
        grid->addWidget(label, row, 1, Qt::AlignCenter);
        TesselIconButton::Style style;
        style.buttonSize = 40;
        style.borderRadius = 20;
        style.fillColor = theme.primary();
        auto *button
            = new TesselIconButton(TesselIcon::solid(kMusicNote, 20, QColor(Qt::white)), std::move(demo), style, this);
        button->setObjectName(name + QStringLiteral("Demo"));
        grid->addWidget(button, row, 2, Qt::AlignCenter);
        return box;
    };
    // Row 0 holds the headings, so the sounds take rows 1 and 2.
    m_success = addSoundRow(
        1, QStringLiteral("SuccessSound"), QStringLiteral("Success Sound"), [self]() -> QCoro::Task<void> {
            if (self)
                self->m_model->playSuccessDemo();
            co_return;
        });
    m_failure = addSoundRow(
        2, QStringLiteral("FailedSound"), QStringLiteral("  Failed Sound  "), [self]() -> QCoro::Task<void> {
            if (self)
                self->m_model->playFailureDemo();
            co_return;
        });
    return grid;
}

void SoundOptionsWidget::refresh()
{
    m_model->readCheckboxes(); // only fills values not read yet
    // An unset value shows as on: with no stored switch value the switch is checked.
    m_switch->setChecked(m_model->switchValue.value_or(true));
    m_success->setChecked(m_model->successCheckboxValue.value_or(true));
    m_failure->setChecked(m_model->failureCheckboxValue.value_or(true));
}
