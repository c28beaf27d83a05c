/*
 * Builds the kiosk's session tiles and the column that draws their shadows. A tile is a button
 * whose two labels are filled from a session row by setRow, and whose rounded body is painted in
 * the colour given by setColour; it draws no shadow of its own. SessionColumn paints, under its
 * direct child tiles, a blurred shadow pixmap made once per tile size and pixel ratio and kept in
 * the pixmap cache. Because that shadow spills kShadowRoom past a tile, a tile's move or resize
 * asks its parent to repaint both the old and the new area, so no stale shadow stays behind.
 */
#include "ui/pages/checkin/session_tile.h"

#include "ui/components/page_common.h"
#include "ui/components/shrink_label.h"
#include "ui/tessel/tessel_theme.h"

#include <QImage>
#include <QLabel>
#include <QMargins>
#include <QMoveEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPixmapCache>
#include <QResizeEvent>
#include <QVBoxLayout>
#include <QVariant>
#include <algorithm>
#include <cmath>
#include <vector>

qint64 sessionRowInt(const QryProfileRow &row, const char *column)
{
    // A null value converts to 0 through QVariant::toLongLong, as does text that is not a number.
    return row.value(QString::fromLatin1(column)).toLongLong();
}

namespace {
// NULL reads as the empty text.
QString sessionRowText(const QryProfileRow &row, const char *column)
{
    const QVariant v = row.value(QString::fromLatin1(column));
    return v.isNull() ? QString() : v.toString();
}

// Three box passes over the alpha of `image` (premultiplied black), as wide as
// `radius` each: close to a gaussian blur.
void blurAlpha(QImage &image, int radius)
{
    // The alpha is copied into ints so the running sums never clip at 8 bits; `line` is as long as
    // the longer side so it serves rows and columns alike.
    const int w = image.width(), h = image.height();
    std::vector<int> a(size_t(w) * size_t(h)), line(size_t(std::max(w, h)));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            a[size_t(y) * size_t(w) + size_t(x)] = qAlpha(image.pixel(x, y));
    // One running-sum pass along `lines` lines of `count` values each, `stride` apart.
    const auto pass = [&](int count, int stride, int lines, int lineStride) {
        for (int l = 0; l < lines; ++l) {
            int *first = a.data() + size_t(l) * size_t(lineStride);
            // The line is copied out first so results can be written back into `a` in place while
            // the sum still reads the values from before this pass.
            for (int i = 0; i < count; ++i)
                line[size_t(i)] = first[size_t(i) * size_t(stride)];
            int sum = 0;
            // The first window is primed with 2·radius+1 samples, positions past either end
            // clamped to the edge value so borders do not fade; with radius 1 the line [0, 30, 60]
            // becomes [10, 30, 50].
            for (int i = -radius; i <= radius; ++i)
                sum += line[size_t(std::clamp(i, 0, count - 1))];
            for (int i = 0; i < count; ++i) {
                first[size_t(i) * size_t(stride)] = sum / (2 * radius + 1);
                // The window slides by one: the next value in, clamped at the far end, and the
                // oldest out, clamped at 0.
                sum += line[size_t(std::min(i + radius + 1, count - 1))] - line[size_t(std::max(i - radius, 0))];
            }
        }
    };
    // Each round blurs the rows and then the columns, so one round is a square box and three
    // smooth its corners away.
    for (int round = 0; round < 3; ++round) {
        pass(w, 1, h, w); // along the rows
        pass(h, w, w, 1); // along the columns
    }
    // Colour channels are zero, so black with the blurred alpha is already a valid premultiplied
    // pixel.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgba(0, 0, 0, a[size_t(y) * size_t(w) + size_t(x)]));
}

// A tile's soft shadow, 2 below it and blurred over about 4, at the tile's
// place plus the room around it: made once per tile size and kept.
QPixmap tileShadow(QSize tile, qreal ratio)
{
    // The key holds the size and the device pixel ratio, so tiles of one size on one screen share
    // a pixmap and a change of either makes a new one.
    const QString key = QStringLiteral("rostela-session-tile-shadow-%1x%2-%3")
                            .arg(tile.width())
                            .arg(tile.height())
                            .arg(ratio);
    QPixmap cached;
    if (QPixmapCache::find(key, &cached))
        return cached;
    const int room = SessionTile::kShadowRoom;
    // A 250×80 tile with room 6 gives a 262×92 box, an image of 524×184 pixels at ratio 2.
    const QSize box = tile + QSize(2 * room, 2 * room);
    QImage image((QSizeF(box) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(ratio, ratio);
        QPainterPath path;
        // Offset by the room and 2 more downward, so the shadow falls 2 below the tile; its corner
        // radius matches the tile's.
        path.addRoundedRect(QRectF(QPointF(room, room + 2), QSizeF(tile)), 8, 8);
        p.fillPath(path, QColor(0, 0, 0, 0x33));
    }
    // The blur widens with the ratio so the shadow looks alike on any screen: ratio 1 gives
    // lround(1.5) = 2, ratio 2 gives 3, never below 1.
    blurAlpha(image, std::max(1, int(std::lround(1.5 * ratio))));
    QPixmap shadow = QPixmap::fromImage(image);
    // With the ratio set, drawPixmap places the shadow at its logical size.
    shadow.setDevicePixelRatio(ratio);
    QPixmapCache::insert(key, shadow);
    return shadow;
}

}

SessionTile::SessionTile(const QryProfileRow &row, QWidget *parent)
    : SessionTile(parent)
{
    setRow(row);
}

SessionTile::SessionTile(QWidget *parent)
    : QAbstractButton(parent)
{
    setObjectName(QStringLiteral("SessionTile"));
    setFixedWidth(250);
    setCursor(Qt::PointingHandCursor);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(4);
    TextStyle nameStyle = TesselTheme::of(this).titleMedium().override({ .color = QColor(Qt::white) });
    // The line shrinks to fit, down to 12.
    auto *nameLabel = new ShrinkLabel(QString(), nameStyle, 12, 1, this);
    nameLabel->setObjectName(QStringLiteral("SessionTileName"));
    m_name = nameLabel;
    // A font and a palette rather than a style sheet: nothing to parse and
    // polish again when the page takes its place in the window.
    m_time = styledLabel(QStringLiteral("-"), TesselTheme::of(this).bodyMedium().override({ .color = QColor(Qt::white) }),
        this);
    m_time->setObjectName(QStringLiteral("SessionTileTime"));
    m_time->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_name);
    layout->addWidget(m_time);
}

void SessionTile::setRow(const QryProfileRow &row)
{
    m_row = row;
    m_sessionId = sessionRowInt(row, "SessionId");
    const QString name = sessionRowText(row, "SessionName");
    const bool full = sessionRowInt(row, "IsFull") == 1;
    // "FULL!" in bold before the name.
    m_name->setTextFormat(full ? Qt::RichText : Qt::PlainText);
    m_name->setShrinkText(full ? QStringLiteral("<b>FULL!</b> ") + name.toHtmlEscaped() : name);
    const QString time = sessionRowText(row, "SessionTime");
    // An empty or NULL time shows "-", as a tile made ahead does.
    m_time->setText(time.isEmpty() ? QStringLiteral("-") : time);
}

void SessionTile::moveEvent(QMoveEvent *event)
{
    QAbstractButton::moveEvent(event);
    // The old place with the current size; together with resizeEvent this covers a change of place
    // and a change of size.
    shadowMoved(QRect(event->oldPos(), size()));
}

void SessionTile::resizeEvent(QResizeEvent *event)
{
    QAbstractButton::resizeEvent(event);
    shadowMoved(QRect(pos(), event->oldSize()));
}

// The list repaints the shadow where it was and where it is now.
void SessionTile::shadowMoved(const QRect &was)
{
    QWidget *list = parentWidget();
    // Without a parent there is no list that drew the shadow.
    if (!list)
        return;
    const QMargins room(kShadowRoom, kShadowRoom, kShadowRoom, kShadowRoom);
    list->update(was.marginsAdded(room));
    list->update(geometry().marginsAdded(room));
}

void SessionTile::setColour(const QColor &colour)
{
    // The same colour again skips the repaint.
    if (colour == m_colour)
        return;
    m_colour = colour;
    update();
}

QString SessionTile::nameText() const
{
    return m_name->text();
}

QString SessionTile::timeText() const
{
    return m_time->text();
}

// Only the rounded body: the labels paint themselves over it and the column paints the shadow.
void SessionTile::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 8, 8);
    p.fillPath(path, m_colour);
}

void SessionColumn::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    const QMargins room(SessionTile::kShadowRoom, SessionTile::kShadowRoom, SessionTile::kShadowRoom,
        SessionTile::kShadowRoom);
    // Direct child tiles only, and only visible ones whose shadow area meets the dirty rect; the
    // pixmap already holds the room, so it goes at the area's top left, and the tiles, painted
    // after their parent, cover it.
    for (const SessionTile *tile : findChildren<SessionTile *>(Qt::FindDirectChildrenOnly)) {
        const QRect around = tile->geometry().marginsAdded(room);
        if (tile->isVisible() && event->rect().intersects(around))
            p.drawPixmap(around.topLeft(), tileShadow(tile->size(), devicePixelRatioF()));
    }
}
