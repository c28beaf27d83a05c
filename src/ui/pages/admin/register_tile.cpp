#include "ui/pages/admin/register_tile.h"

#include "core/business_functions.h"
#include "core/utilities.h"
#include "ui/components/my_circular_progress_indicator.h"
#include "ui/components/page_common.h"
#include "ui/components/shrink_label.h"
#include "ui/components/student_image_widget.h"
#include "ui/tessel/tessel_app_rules.h"
#include "ui/tessel/tessel_icon.h"
#include "ui/tessel/tessel_theme.h"
#include "ui/tessel/tessel_utils.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
constexpr int kLongPressMs = 500;
constexpr int kBorderWidth = 2;
constexpr double kCornerRadius = 12;

// A row of icons, centred, scrolling sideways when too wide: by a drag, with
// no bar, which would lie over the icons of a strip as low as they are.
QWidget *iconStrip(const QList<QPixmap> &icons, int spacing, QWidget *parent)
{
    auto *scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setProperty(kScrollsByDragOnly, true);
    scroll->setWidgetResizable(true);
    scroll->setFixedHeight(18); // the icons' own height: the square cell has no room to spare
    auto *inner = new QWidget;
    auto *row = new QHBoxLayout(inner);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    row->addStretch(1);
    for (const QPixmap &p : icons) {
        auto *l = new QLabel(inner);
        l->setPixmap(p);
        row->addWidget(l);
    }
    row->addStretch(1);
    scroll->setWidget(inner);
    // See-through on the tile, without a style sheet: a register builds dozens
    // of tiles at once and style sheets made up most of their cost.
    scroll->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    inner->setAutoFillBackground(false);
    return scroll;
}
}

RegisterTile::RegisterTile(
    const QryAdminAttendanceRow &row, StudentImageModel *imageModel, const TesselTheme &theme, QWidget *parent)
    : TesselTapFrame(parent)
    , m_personId(row.personId())
{
    setObjectName(QStringLiteral("RegisterTile_%1").arg(row.personId()));
    border = registerTileColour(row, theme);
    m_background = theme.secondaryBackground();
    // The 2 px border is drawn by paintEvent; the content keeps clear of it.
    setContentsMargins(kBorderWidth, kBorderWidth, kBorderWidth, kBorderWidth);
    castShadow(this, 6, QColor(0, 0, 0, 0x33));
    auto *column = new QVBoxLayout(this);
    // Photo, name and two rows of 18-high icons fit a cell 164 square (1080 wide, 6 columns).
    column->setContentsMargins(4, 4, 4, 4);
    column->setSpacing(2);
    auto *photo = new StudentImageWidget(row.imageUrl(), wrapWithModel(imageModel), this);
    column->addWidget(photo, 0, Qt::AlignHCenter);
    auto *name = new ShrinkLabel(
        maybeHandleOverflow(row.studentName(), 25), ubuntuStyle(16, 500, theme.primaryText()), 12, 1, this);
    name->setObjectName(QStringLiteral("RegisterTileName"));
    name->setAlignment(Qt::AlignCenter);
    column->addWidget(name);

    QList<QPixmap> status;
    auto add = [&](bool on, TesselIcon icon, const QColor &c) {
        if (on)
            status.append(icon.pixmap(c));
    };
    add(row.isRegistered() == 1, TesselIcon::solid(0xF02E, 18), theme.primaryText());
    add(row.hasPhotoConsent() == 1, TesselIcon::solid(0xF030, 18), QColor(0xFF04A24C));
    add(row.hasPhotoConsent() == 0, TesselIcon::solid(0xF4E2, 18), theme.customColor5());
    add(row.isBirthday() == 1, TesselIcon::solid(0xF1FD, 18), theme.customColor8());
    add(row.hasMedical() == 1, TesselIcon::solid(0xF0FA, 18), theme.customColor6());
    add(row.failedPayment() == 1, TesselIcon::solid(0xF154, 18), theme.accent3());
    add(row.isOvertraining() == 1, TesselIcon::solid(0xF44B, 18), theme.primaryText());
    statusIcons = int(status.size());
    auto *strip = iconStrip(status, 10, this);
    strip->setObjectName(QStringLiteral("RegisterTileStatus"));
    column->addWidget(strip);

    tags = new QWidget(this);
    tags->setObjectName(QStringLiteral("RegisterTileTags"));
    // The tags take what the square cell leaves: the loading spinner is cut at
    // the tile's foot rather than squeezing the name onto the photo.
    tags->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
    auto *tagLayout = new QVBoxLayout(tags);
    tagLayout->setContentsMargins(0, 0, 0, 0);
    tagLayout->setAlignment(Qt::AlignTop);
    auto *spinner = new MyCircularProgressIndicator(50, 50, theme.primary(), tags);
    spinner->setObjectName(QStringLiteral("RegisterTileTagSpinner"));
    tagLayout->addWidget(spinner, 0, Qt::AlignCenter);
    column->addWidget(tags, 1);

    m_hold.setSingleShot(true);
    m_hold.setInterval(kLongPressMs);
    QObject::connect(&m_hold, &QTimer::timeout, this, [this] {
        m_held = true;
        emit held(m_personId);
    });
}

void RegisterTile::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    paintRoundedBorder(p, QRectF(rect()), border, kBorderWidth, kCornerRadius, m_background);
}

void RegisterTile::showTags(const QStringList &colours)
{
    auto *layout = static_cast<QVBoxLayout *>(tags->layout());
    clearLayout(layout, ClearWidgets::later);
    QList<QPixmap> icons;
    for (const QString &c : colours)
        icons.append(TesselIcon::solid(0xF02B, 18).pixmap(getColorFromString(c)));
    tagCount = int(icons.size());
    layout->addWidget(iconStrip(icons, 6, tags));
}

void RegisterTile::mousePressEvent(QMouseEvent *e)
{
    QFrame::mousePressEvent(e);
    if (e->button() != Qt::LeftButton)
        return;
    if (QWidget *f = window()->focusWidget())
        f->clearFocus();
    m_held = false;
    m_hold.start();
    e->accept();
}

void RegisterTile::mouseReleaseEvent(QMouseEvent *e)
{
    QFrame::mouseReleaseEvent(e);
    if (e->button() != Qt::LeftButton)
        return;
    const bool wasHeld = m_held || !m_hold.isActive();
    m_hold.stop();
    if (wasHeld || !rect().contains(e->position().toPoint()))
        return;
    whenTapped();
}

void RegisterTile::whenTapped()
{
    emit tapped(m_personId);
}

// The menu key is the keyboard's hold.
void RegisterTile::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Menu && !e->isAutoRepeat()) {
        e->accept();
        emit held(m_personId);
        return;
    }
    TesselTapFrame::keyPressEvent(e);
}

QColor registerTileColour(const QryAdminAttendanceRow &row, const TesselTheme &theme)
{
    if (row.isProspect() == 1)
        return theme.prospect();
    if (row.isCancelled() == 1)
        return QColor(0xFFE21C3D);
    if (row.isSuspended() == 1)
        return theme.customColor6();
    if (row.isDD() == 1)
        return QColor(0xFF04A24C);
    return theme.customColor2();
}
