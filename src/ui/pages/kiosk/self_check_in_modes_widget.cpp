/*
 * Builds the mode chooser page and keeps its location field filled. The constructor puts a
 * location field and three mode buttons into the column that buildKioskLocationPage returns,
 * places the footer under it, then subscribes to app state changes. Construction and each change
 * call rebuild, which starts load with a fresh generation number. load hands showSessionLocations
 * a check that holds only while that generation is the newest and the page still lives. A mode
 * button calls open, which routes to its page with the selected location once one is chosen.
 */
#include "ui/pages/kiosk/self_check_in_modes_widget.h"

#include "core/app_state.h"
#include "core/async.h"
#include "ui/actions/staff_lock_request.h"
#include "ui/components/kiosk_location_field.h"
#include "ui/components/page_common.h"
#include "ui/components/varn_footer_widget.h"
#include "ui/pages/kiosk/kiosk_location_page.h"
#include "ui/tessel/ff_button_widget.h"

#include <QDebug>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>
#include <exception>

SelfCheckInModesWidget::SelfCheckInModesWidget(bool hasLessons, QWidget *parent)
    : QWidget(parent), m_hasLessons(hasLessons), m_model(createModel<SelfCheckInModesModel>(this))
{
    setObjectName(QStringLiteral("SelfCheckInModes"));
    paintPageBackground(this);
    dropFocusOnTap(this);
    const TesselTheme &theme = TesselTheme::of(this);
    const KioskLocationPageLayout page = buildKioskLocationPage(this, m_model.get(), m_hasLessons,
        { QStringLiteral("Self Check-in Mode"), QStringLiteral("SelfCheckInModesTitle"), 30, 40,
            QStringLiteral("There are no lessons or events today."), []() -> QCoro::Task<void> { co_return; } });
    // page.column can be null; then no field or buttons exist, m_form stays null, and rebuild and
    // open return at once.
    if (QVBoxLayout *column = page.column) {
        QWidget *content = page.content;
        TesselDropDownStyle style;
        style.labelText = QStringLiteral("Location");
        style.labelTextStyle = ubuntuStyle(14, 400, theme.primaryText());
        style.hintText = QStringLiteral("Student's Location...");
        style.textStyle = ubuntuStyle(16, 400, theme.primaryText());
        style.fillColor = theme.secondaryBackground();
        style.borderColor = theme.primary();
        style.margin = QMargins(16, 4, 16, 4);
        style.height = 65;
        style.isOverButton = true;
        m_form = new KioskLocationField(style, content);
        column->addWidget(m_form);

        struct ModeButton
        {
            Mode mode;
            const char *name;
            QString text;
            TesselIcon icon;
        };
        const ModeButton modes[] = {
            {Mode::scan, "ScanModeButton", QStringLiteral("Scan Mode "), TesselIcon::solid(0xF030, 60)},
            {Mode::externalScanner, "ExternalScannerButton", QStringLiteral("External Scanner"),
             TesselIcon::solid(0xF02A, 44)},
            {Mode::touchscreen, "TouchscreenModeButton", QStringLiteral(" Touchscreen Mode"),
             TesselIcon::regular(0xF11C, 44)},
        };
        FFButtonOptions options;
        options.textStyle = ubuntuStyle(24, 400, theme.primaryText());
        options.width = 550;
        options.height = 100;
        options.color = theme.secondaryBackground();
        options.iconPadding = QMargins(0, 0, 12, 0);
        options.borderRadius = FFBorderRadius::circular(20);
        options.borderSide = FFBorderSide{theme.primary(), 2};
        // A button's action may run after the page is gone; the QPointer turns it into nothing
        // then.
        const QPointer<SelfCheckInModesWidget> self(this);
        for (const ModeButton &m : modes) {
            // The mode is copied out so the lambda captures a value rather than an entry of the
            // modes table, which ends with the constructor.
            const Mode mode = m.mode;
            auto *b = new FFButtonWidget(m.text, m.icon, options,
                                         [self, mode]() -> QCoro::Task<void> {
                                             if (self)
                                                 self->open(mode);
                                             co_return;
                                         },
                                         content);
            b->setObjectName(QLatin1String(m.name));
            column->addWidget(b, 0, Qt::AlignHCenter);
            // Slots are indexed by the enum's value, 0 to 2, so modeButton finds a button by its
            // mode; all three stay null without a column.
            m_buttons[int(mode)] = b;
        }
        column->addStretch(1);
    }
    page.outer->addWidget(openStaffLockOnRequest(new VarnFooterWidget(wrapWithModel(m_model->varnFooterModel), this)));

    // Connected first, then one rebuild at once, so the field loads now and again after every
    // state change.
    connect(&FFAppState::instance(), &FFAppState::changed, this, &SelfCheckInModesWidget::rebuild);
    rebuild();
}

SelfCheckInModesWidget::~SelfCheckInModesWidget() = default;

FFButtonWidget *SelfCheckInModesWidget::modeButton(Mode mode) const
{
    return m_buttons[int(mode)];
}

void SelfCheckInModesWidget::rebuild()
{
    // The counter rises before load starts: with rebuilds giving 1 and then 2, the first load's
    // check compares 1 with 2 and fails, so only the second load counts.
    if (m_form)
        fireAndForget(load(++m_generation), QStringLiteral("SelfCheckInModes"));
}

QCoro::Task<void> SelfCheckInModesWidget::load(quint64 generation)
{
    QPointer<SelfCheckInModesWidget> self(this);
    QCoro::Task<bool> shown = showSessionLocations(
        m_form, m_model.get(), [self, generation] { return self && generation == self->m_generation; },
        [self] {
            if (self)
                self->rebuild();
        });
    co_await shown;
}

void SelfCheckInModesWidget::open(Mode mode)
{
    // Before the locations have arrived nothing is chosen, not even "all".
    if (!m_form || !m_model->selectedLocationId)
        return;
    FFRouter *router = routerForOpenPage(this);
    if (!router)
        return;
    // intParam turns the selected id into the optional parameter that each route takes.
    const std::optional<QString> location = intParam(m_model->selectedLocationId);
    // Scan and touchscreen push a page above this one; the external scanner goes to BarcodeScan
    // with go instead. Touchscreen also passes an empty originalPage.
    switch (mode) {
    case Mode::scan:
        router->push(QStringLiteral("ScanModeV2"), {{QStringLiteral("locationId"), location}});
        break;
    case Mode::externalScanner:
        router->go(QStringLiteral("BarcodeScan"), {{QStringLiteral("locationId"), location}});
        break;
    case Mode::touchscreen:
        router->push(QStringLiteral("MonthPage"),
                     {{QStringLiteral("originalPage"), textParam(QString())}, {QStringLiteral("locationId"), location}});
        break;
    }
}
