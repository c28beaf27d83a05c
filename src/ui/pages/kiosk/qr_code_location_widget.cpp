/*
 * Staff page that lists today's session locations in a drop-down and opens the chosen location's
 * QR code page. The frame comes from buildKioskLocationPage. The lead texts, location field and
 * Generate button are added only when there are lessons, so otherwise m_form and m_generate stay
 * null and the methods check them. Each rebuild starts load under a new generation; load fills the
 * field and then updates the button, which is visible only while a location is selected.
 */
#include "ui/pages/kiosk/qr_code_location_widget.h"

#include "core/app_state.h"
#include "core/async.h"
#include "ui/components/kiosk_location_field.h"
#include "ui/components/page_common.h"
#include "ui/pages/kiosk/kiosk_location_page.h"
#include "ui/tessel/ff_button_widget.h"

#include <QDebug>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>
#include <exception>

QRCodeLocationWidget::QRCodeLocationWidget(bool hasLessons, QWidget *parent)
    : QWidget(parent), m_hasLessons(hasLessons), m_model(createModel<QRCodeLocationModel>(this))
{
    setObjectName(QStringLiteral("QRCodeLocation"));
    paintPageBackground(this);
    dropFocusOnTap(this);
    const TesselTheme &theme = TesselTheme::of(this);
    // The callbacks below hold this guard instead of this, so a tap or refresh after the page is
    // destroyed does nothing.
    const QPointer<QRCodeLocationWidget> self(this);

    const KioskLocationPageLayout page = buildKioskLocationPage(this, m_model.get(), m_hasLessons,
        { QStringLiteral("Display Location QR Code"), QStringLiteral("QRCodeLocationTitle"), 50, 50,
            QStringLiteral("You have no lessons or events today."), [self]() -> QCoro::Task<void> {
                if (self)
                    self->rebuild();
                co_return;
            } });
    // Null when there are no lessons; the page then shows only the empty view.
    if (QVBoxLayout *column = page.column) {
        QWidget *content = page.content;
        auto *texts = new QVBoxLayout;
        texts->setSpacing(4);
        QLabel *lead = styledLabel(QStringLiteral("Select your club location to generate a QR code."),
                                   ubuntuStyle(18, 600, theme.primaryText()), content);
        lead->setObjectName(QStringLiteral("QRCodeLocationLead"));
        QLabel *hint = styledLabel(QStringLiteral("Students can scan the QR code with their Stridely app to mark attendance."),
                                   ubuntuStyle(14, 400, theme.primaryText()), content);
        hint->setObjectName(QStringLiteral("QRCodeLocationHint"));
        hint->setWordWrap(true);
        texts->addWidget(lead);
        texts->addWidget(hint);
        column->addLayout(texts);

        TesselDropDownStyle style;
        style.hintText = QStringLiteral("Select Location");
        style.textStyle = ubuntuStyle(16, 400, theme.primaryText());
        style.fillColor = theme.secondaryBackground();
        style.borderColor = theme.primary();
        style.margin = QMargins(16, 4, 16, 4);
        style.height = 56;
        m_form = new KioskLocationField(style, content);
        column->addWidget(m_form);

        FFButtonOptions options;
        options.textStyle = ubuntuStyle(16, 500, QColor(Qt::white));
        options.elevation = 3;
        options.height = 40;
        options.padding = QMargins(24, 0, 24, 0);
        options.color = QColor(0xFF04A24C);
        options.borderRadius = FFBorderRadius::circular(8);
        m_generate = new FFButtonWidget(QStringLiteral("Generate QR Code"), options,
                                        [self]() -> QCoro::Task<void> {
                                            if (self)
                                                self->generate();
                                            co_return;
                                        },
                                        content);
        m_generate->setObjectName(QStringLiteral("GenerateQRCodeButton"));
        column->addWidget(m_generate, 0, Qt::AlignHCenter);
        column->addStretch(1);
    }
    // Sets the button's visibility from the model's current selection before anything is read.
    updateGenerateButton();

    // Any app-state change loads the locations again.
    connect(&FFAppState::instance(), &FFAppState::changed, this, &QRCodeLocationWidget::rebuild);
    rebuild();
}

QRCodeLocationWidget::~QRCodeLocationWidget() = default;

void QRCodeLocationWidget::rebuild()
{
    updateGenerateButton();
    // Without the field (no lessons) there is nothing to load, but the button is still updated.
    if (m_form)
        fireAndForget(load(++m_generation), QStringLiteral("QRCodeLocation"));
}

void QRCodeLocationWidget::updateGenerateButton()
{
    // Not shown at all while every location (0) is selected.
    if (m_generate)
        m_generate->setVisible(m_model->selectedLocationId.value_or(0) > 0);
}

QCoro::Task<void> QRCodeLocationWidget::load(quint64 generation)
{
    QPointer<QRCodeLocationWidget> self(this);
    // The first callback reports whether this read is still wanted, meaning the page exists and no
    // newer rebuild has started. The second rebuilds the page.
    QCoro::Task<bool> shown = showSessionLocations(
        m_form, m_model.get(), [self, generation] { return self && generation == self->m_generation; },
        [self] {
            if (self)
                self->rebuild();
        });
    // The button is updated only when the call reports true and the page still exists.
    if (co_await shown && self)
        updateGenerateButton();
}

void QRCodeLocationWidget::generate()
{
    const std::optional<qint64> location = m_model->selectedLocationId;
    // An absent id, 0 (every location) or a negative id opens nothing.
    if (location.value_or(0) <= 0)
        return;
    if (FFRouter *router = routerForOpenPage(this))
        router->push(QStringLiteral("QRCode"), {{QStringLiteral("locationId"), intParam(location)}});
}
