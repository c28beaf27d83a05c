#include "ui/pages/kiosk/qr_code_location_widget.h"

#include "core/app_state.h"
#include "core/async.h"
#include "ui/components/icon_bar_widget.h"
#include "ui/components/kiosk_location_field.h"
#include "ui/components/no_data_widget.h"
#include "ui/components/page_common.h"
#include "ui/tessel/ff_button_widget.h"

#include <QDebug>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>
#include <exception>

QRCodeLocationWidget::QRCodeLocationWidget(bool hasLessons, QWidget *parent)
    : QWidget(parent), m_hasLessons(hasLessons), m_model(createModel<QRCodeLocationModel>(this))
{
    setObjectName(QStringLiteral("QRCodeLocation"));
    paintPageBackground(this);
    dropFocusOnTap(this);
    const TesselTheme &theme = TesselTheme::of(this);
    const QPointer<QRCodeLocationWidget> self(this);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 16);
    outer->setSpacing(50);
    IconBarOptions bar;
    bar.showBack = true;
    bar.showSettings = true;
    bar.onAction = [self]() -> QCoro::Task<void> {
        if (self)
            self->rebuild();
        co_return;
    };
    outer->addWidget(new IconBarWidget(bar, wrapWithModel(m_model->iconBarModel), this));

    TextStyle titleStyle = theme.titleLarge();
    titleStyle.color = theme.primaryText();
    QLabel *title = styledLabel(QStringLiteral("Display Location QR Code"), titleStyle, this);
    title->setObjectName(QStringLiteral("QRCodeLocationTitle"));
    title->setAlignment(Qt::AlignCenter);
    outer->addWidget(title);

    if (m_hasLessons) {
        auto *scroll = new QScrollArea(this);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        auto *content = new QWidget;
        paintPageBackground(content);
        auto *column = new QVBoxLayout(content);
        column->setContentsMargins(16, 0, 16, 0);
        column->setSpacing(50);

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
        scroll->setWidget(content);
        outer->addWidget(scroll, 1);
    } else {
        outer->addWidget(
            new NoDataWidget(QStringLiteral("You have no lessons or events today."), wrapWithModel(m_model->noDataModel),
                             this),
            1);
    }
    updateGenerateButton();

    connect(&FFAppState::instance(), &FFAppState::changed, this, &QRCodeLocationWidget::rebuild);
    rebuild();
}

QRCodeLocationWidget::~QRCodeLocationWidget() = default;

void QRCodeLocationWidget::rebuild()
{
    updateGenerateButton();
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
    QCoro::Task<bool> shown = showSessionLocations(
        m_form, m_model.get(), [self, generation] { return self && generation == self->m_generation; },
        [self] {
            if (self)
                self->rebuild();
        });
    if (co_await shown && self)
        updateGenerateButton();
}

void QRCodeLocationWidget::generate()
{
    const std::optional<qint64> location = m_model->selectedLocationId;
    if (location.value_or(0) <= 0)
        return;
    if (FFRouter *router = routerForOpenPage(this))
        router->push(QStringLiteral("QRCode"), {{QStringLiteral("locationId"), intParam(location)}});
}
