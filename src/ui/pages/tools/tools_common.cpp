/*
 * Provides two pieces shared by the tools pages. The header row is built from a back button, the
 * logo and a matching invisible-looking balance button. ToggleSwitch is a checkable button that
 * paints itself.
 */
#include "ui/pages/tools/tools_common.h"

#include "ui/components/page_common.h"
#include "ui/tessel/nav/ff_router.h"
#include "ui/tessel/tessel_icon.h"
#include "ui/tessel/tessel_icon_button.h"
#include "ui/tessel/tessel_theme.h"
#include "ui/ui_logging.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>

QHBoxLayout *toolsHeaderRow(QWidget *page, const QString &prefix)
{
    const TesselTheme &theme = TesselTheme::of(page);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(10, 10, 10, 10);
    TesselIconButton::Style style;
    style.buttonSize = 60;
    style.borderRadius = 30;
    // The back button's lambda holds a guarded pointer to the page, so a closed page is not
    // dereferenced.
    const QPointer<QWidget> self(page);

    auto *back = new TesselIconButton(
        TesselIcon::solid(0xF053, 50, theme.primaryText()),
        [self]() -> QCoro::Task<void> {
            // When no router is found for the page, the press does nothing.
            if (FFRouter *router = routerForOpenPage(self))
                router->safePop();
            co_return;
        },
        style, page);
    back->setObjectName(prefix + QStringLiteral("Back"));
    row->addWidget(back, 0, Qt::AlignVCenter);
    row->addStretch(1);

    auto *logo = new QLabel(page);
    logo->setObjectName(prefix + QStringLiteral("Logo"));
    logo->setFixedSize(100, 100);
    // The logo image is drawn at 100 by 100 with corners of radius 12.
    logo->setPixmap(roundedCover(QPixmap(QStringLiteral(":/images/Varn_icon_PANTONE_716.png")), 100, 12));
    row->addWidget(logo, 0, Qt::AlignVCenter);
    row->addStretch(1);

    // The balance button uses the same icon and size as the back button but the background colour,
    // so the logo stays centred. Its action only logs.
    auto *balance = new TesselIconButton(
        TesselIcon::solid(0xF053, 50, theme.primaryBackground()),
        []() -> QCoro::Task<void> {
            qCDebug(lcUi).noquote() << QStringLiteral("IconButton pressed ...");
            co_return;
        },
        style, page);
    balance->setObjectName(prefix + QStringLiteral("Balance"));
    row->addWidget(balance, 0, Qt::AlignVCenter);
    return row;
}

ToggleSwitch::ToggleSwitch(QWidget *parent)
    : QAbstractButton(parent)
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
}

QSize ToggleSwitch::sizeHint() const
{
    // Finger-sized: the track is drawn 24 high in a band of 40 that all takes the tap.
    return { 52, kTouchHeight };
}

void ToggleSwitch::paintEvent(QPaintEvent *)
{
    const TesselTheme &theme = TesselTheme::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The track is at most 24 high and leaves at least 4 pixels above and below. Example: height
    // 40 gives a track 24 high at y 8, a corner radius of 12 and a knob of 18.
    const double trackHeight = qMin(24.0, height() - 8.0);
    const QRectF track(2, (height() - trackHeight) / 2, width() - 4, trackHeight);
    const double r = track.height() / 2;
    p.setPen(Qt::NoPen);
    p.setBrush(isChecked() ? theme.primary() : QColor(0xFFBDBDBD));
    p.drawRoundedRect(track, r, r);
    const double knob = track.height() - 6;
    // The knob sits 3 pixels inside the track's right end when checked and 3 inside its left end
    // when not.
    const double x = isChecked() ? track.right() - 3 - knob : track.left() + 3;
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(x, track.top() + 3, knob, knob));
}
