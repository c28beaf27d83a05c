/*
 * Shows a fixed-size notice that camera scanning is unavailable; the location id is only kept and
 * handed back by locationId(). restyle sets the notice's font and colour from the theme. It runs
 * once in the constructor and again at every app state change, so a theme switch reaches the
 * notice.
 */
#include "ui/components/mobile_scan.h"

#include "core/app_state.h"
#include "ui/tessel/message_label.h"
#include "ui/tessel/tessel_theme.h"

#include <QLabel>
#include <QVBoxLayout>
#include <cmath>

MobileScan::MobileScan(double width, double height, qint64 locationId, QWidget *parent)
    : QWidget(parent)
    , m_locationId(locationId)
{
    setObjectName(QStringLiteral("MobileScan"));
    // Sizes are rounded to the nearest pixel, so a width of 320.6 becomes 321.
    setFixedSize(int(std::lround(width)), int(std::lround(height)));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    m_notice = new MessageLabel(QStringLiteral("Scan mode isn\u2019t available on desktop. Please use a mobile/tablet "
                                               "device, or connect a barcode scanner."),
        this);
    m_notice->setObjectName(QStringLiteral("MobileScanNotice"));
    m_notice->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_notice, 0, Qt::AlignCenter);
    restyle();
    // Follows the app state like every view that reads the theme.
    connect(&FFAppState::instance(), &FFAppState::changed, this, &MobileScan::restyle);
}

QString MobileScan::notice() const
{
    return m_notice->text();
}

void MobileScan::restyle()
{
    const TesselTheme &theme = TesselTheme::of(this);
    TextStyle style = theme.bodyMedium();
    style.fontFamily = QStringLiteral("Ubuntu");
    style.color = theme.alternate();
    m_notice->setFont(style.font());
    // The colour goes in through a style sheet, since setFont carries no colour.
    m_notice->setStyleSheet(QStringLiteral("color: %1;").arg(theme.alternate().name()));
}
