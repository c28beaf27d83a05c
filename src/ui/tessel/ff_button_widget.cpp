/*
 * A push button that draws a rounded, optionally shadowed surface, then either a spinning arc
 * while its action runs or a centred icon and label. A click sets the loading state and starts the
 * spin animation, whose every step only asks for a repaint. It then runs the action in a coroutine
 * that clears loading when the action ends, if the button still exists. The label is shrunk and
 * elided to the room left by padding and icon, and the result is kept until width, text or text
 * scale change. The surface is drawn once into a pixmap shared through QPixmapCache by every
 * button whose size, ratio, state, colours, border and radii match.
 */
#include "ui/tessel/ff_button_widget.h"
#include "ui/tessel/measured_label.h"
#include "ui/tessel/text_measures.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPixmapCache>
#include <QPainterPath>
#include <QPointer>
#include <QVariantAnimation>
#include <cmath>

namespace {
// The spinner's square side; it is also the least content height, and the least content width of a
// button with neither label nor icon.
constexpr double kSpinnerSide = 23;
constexpr double kMinLabelSize = 12;
// Between a leading icon and its label, as the toolkit's icon buttons leave it.
constexpr double kIconLabelGap = 8;

QPainterPath roundedPath(const QRectF &r, const FFBorderRadius &br)
{
    // Each corner radius is clamped to half the shorter side so opposite arcs cannot cross: a
    // 100x30 rectangle asked for radius 20 gets 15.
    const auto clampR = [&](double v) { return std::clamp(v, 0.0, std::min(r.width(), r.height()) / 2); };
    const double tl = clampR(br.topLeft), tr = clampR(br.topRight), bl = clampR(br.bottomLeft),
                 brr = clampR(br.bottomRight);
    QPainterPath p;
    // The outline runs clockwise from the end of the top-left corner; Qt angles count
    // counter-clockwise from three o'clock, so each negative sweep turns clockwise through one
    // corner.
    p.moveTo(r.left() + tl, r.top());
    p.lineTo(r.right() - tr, r.top());
    p.arcTo(QRectF(r.right() - 2 * tr, r.top(), 2 * tr, 2 * tr), 90, -90);
    p.lineTo(r.right(), r.bottom() - brr);
    p.arcTo(QRectF(r.right() - 2 * brr, r.bottom() - 2 * brr, 2 * brr, 2 * brr), 0, -90);
    p.lineTo(r.left() + bl, r.bottom());
    p.arcTo(QRectF(r.left(), r.bottom() - 2 * bl, 2 * bl, 2 * bl), 270, -90);
    p.lineTo(r.left(), r.top() + tl);
    p.arcTo(QRectF(r.left(), r.top(), 2 * tl, 2 * tl), 180, -90);
    p.closeSubpath();
    return p;
}
}

FFButtonWidget::FFButtonWidget(const QString &text, FFButtonOptions options, FFAsyncAction onPressed, QWidget *parent)
    : QAbstractButton(parent)
{
    setText(text);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // The spinner's angle runs 0 to 360 each second, without end (loop count -1); paintEvent reads
    // the current angle to place the arc.
    m_spin = new QVariantAnimation(this);
    m_spin->setStartValue(0.0);
    m_spin->setEndValue(360.0);
    m_spin->setDuration(1000);
    m_spin->setLoopCount(-1);
    connect(m_spin, &QVariantAnimation::valueChanged, this, [this] { update(); });
    connect(this, &QAbstractButton::clicked, this, &FFButtonWidget::onClicked);
    setOptions(std::move(options));
    // Set last, so a button built without an action starts out disabled.
    setOnPressed(std::move(onPressed));
}

FFButtonWidget::FFButtonWidget(const QString &text, const TesselIcon &icon, FFButtonOptions options,
                               FFAsyncAction onPressed, QWidget *parent)
    : FFButtonWidget(text, std::move(options), std::move(onPressed), parent)
{
    setLeadingIcon(icon);
}

FFButtonWidget::~FFButtonWidget() = default;

void FFButtonWidget::setOnPressed(FFAsyncAction action)
{
    m_onPressed = std::move(action);
    // An empty action disables the button, so user clicks no longer reach onClicked.
    setEnabled(bool(m_onPressed));
}

void FFButtonWidget::setOptions(FFButtonOptions options)
{
    m_options = std::move(options);
    // Both kept results depend on the options, and the reset surface key makes the next paint look
    // up or draw a fresh surface.
    m_labelFit = {};
    m_surfaceKey = {};
    // Earlier fixed sizes are undone first, so an option that drops width or height gives that
    // side back to content sizing.
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    if (m_options.width)
        setFixedWidth(int(std::lround(*m_options.width)));
    if (m_options.height)
        setFixedHeight(int(std::lround(*m_options.height)));
    updateGeometry();
    update();
}

void FFButtonWidget::setLeadingIcon(std::optional<TesselIcon> icon)
{
    m_icon = std::move(icon);
    // The icon takes room from the label, so the label must be fitted again.
    m_labelFit = {};
    updateGeometry();
    update();
}

bool FFButtonWidget::hasLabel() const
{
    // A font size of 0 is how the options hide the label.
    return m_options.textStyle.fontSize != 0;
}

bool FFButtonWidget::iconOnly() const
{
    return m_icon && !hasLabel();
}

QColor FFButtonWidget::foreground() const
{
    return m_options.textStyle.colorOr(Qt::white);
}

void FFButtonWidget::onClicked()
{
    // Clicks while an action runs are dropped, so one action never overlaps another.
    if (m_loading || !m_onPressed)
        return;
    setLoading(true);
    emit actionStarted();
    // The returned task is not awaited; the coroutine goes on by itself and ends the loading state
    // when the action finishes.
    runAction(m_onPressed);
}

QCoro::Task<void> FFButtonWidget::runAction(FFAsyncAction action)
{
    // Guards against the button being deleted while the action is awaited.
    QPointer<FFButtonWidget> self(this);
    // Names the button for runGuardedAction: its object name, or its text when it has none.
    const QString where = QStringLiteral("FFButtonWidget ") + (objectName().isEmpty() ? text() : objectName());
    co_await runGuardedAction(std::move(action), where);
    // A button removed meanwhile is left alone.
    if (!self)
        co_return;
    self->setLoading(false);
    emit self->actionFinished();
}

void FFButtonWidget::setLoading(bool on)
{
    // Stopping the animation also stops its repaints of an idle button.
    m_loading = on;
    if (on)
        m_spin->start();
    else
        m_spin->stop();
    update();
}

void FFButtonWidget::changeEvent(QEvent *event)
{
    // The enabled state picks the fill colour and is part of the surface key, so the button is
    // repainted.
    if (event->type() == QEvent::EnabledChange)
        update();
    QAbstractButton::changeEvent(event);
}

double FFButtonWidget::labelRoom() const
{
    // Worked example: width 200, padding 16 and 16, icon 24 with no icon padding gives 200 - 32 -
    // 24 - 8 = 136 for the label.
    double avail = width() - m_options.padding.left() - m_options.padding.right();
    if (m_icon)
        avail -= m_icon->size + m_options.iconPadding.left() + m_options.iconPadding.right() + kIconLabelGap;
    return avail;
}

const FFButtonWidget::LabelFit &FFButtonWidget::labelFit() const
{
    // Kept in a mutable member so const queries and paints can refresh it. Options are not checked
    // here; setOptions and setLeadingIcon reset the width to -1, so the next call fits again.
    LabelFit &fit = m_labelFit;
    if (fit.width == width() && fit.text == text() && fit.textScale == TesselTheme::textScale())
        return fit;
    fit.width = width();
    fit.text = text();
    fit.textScale = TesselTheme::textScale();
    fit.style = m_options.textStyle;
    // The colour is dropped; the label is painted with foreground().
    fit.style.color.reset();
    fit.shown.clear();
    if (!hasLabel())
        return fit;
    const double avail = labelRoom();
    // Shrinks one point per step while the text is too wide: at 18 points the steps are 17, 16 and
    // on, stopping at 12. std::max turns a fractional 12.5 into 12, not 11.5.
    while (fit.style.fontSize > kMinLabelSize && textAdvance(fit.style.font(), text()) > avail)
        fit.style.fontSize = std::max(kMinLabelSize, fit.style.fontSize - 1);
    fit.font = fit.style.font();
    // A label that fits is shown whole, as eliding it would give it back.
    if (const double whole = textAdvance(fit.font, text()); whole <= avail) {
        fit.shown = text();
        fit.advance = whole;
    } else {
        // A negative room counts as zero; an empty elision leaves an advance of 0, so centring
        // gives it no width.
        fit.shown = QFontMetricsF(fit.font).elidedText(text(), Qt::ElideRight, std::max(0.0, avail));
        fit.advance = fit.shown.isEmpty() ? 0 : textAdvance(fit.font, fit.shown);
    }
    return fit;
}

TextStyle FFButtonWidget::effectiveLabelStyle() const
{
    return labelFit().style;
}

QString FFButtonWidget::displayedText() const
{
    return labelFit().shown;
}

QSize FFButtonWidget::contentSize() const
{
    // Measured with the unshrunk font, so the size hint asks for room for the whole label.
    // Example: a label 80.3 wide and an icon 20 with icon padding 4 and 4 give 81 + 28 + 8 = 117.
    double w = 0, h = 0;
    if (hasLabel()) {
        const QFont font = m_options.textStyle.font();
        w = std::ceil(textAdvance(font, text()));
        h = std::ceil(QFontMetricsF(font).height());
    }
    if (m_icon) {
        const QMargins &ip = m_options.iconPadding;
        w += m_icon->size + ip.left() + ip.right() + (hasLabel() ? kIconLabelGap : 0);
        h = std::max(h, m_icon->size + ip.top() + ip.bottom());
    }
    // The height never drops below the spinner's, so showing the spinner does not change the
    // button's size.
    h = std::max(h, kSpinnerSide);
    if (!hasLabel() && !m_icon)
        w = std::max(w, kSpinnerSide);
    return QSize(int(w), int(h));
}

QSize FFButtonWidget::sizeHint() const
{
    QSize s = contentSize();
    const QMargins &p = m_options.padding;
    s += QSize(p.left() + p.right(), p.top() + p.bottom());
    // Adds the shadow's height, at most 2: elevation 6 adds 2, elevation 0 adds nothing.
    const int elev = int(std::lround(m_options.elevation.value_or(2)));
    s.rheight() += std::min(elev, 2);
    // A fixed width or height in the options replaces the measured one.
    if (m_options.width)
        s.setWidth(int(std::lround(*m_options.width)));
    if (m_options.height)
        s.setHeight(int(std::lround(*m_options.height)));
    return s;
}

QSize FFButtonWidget::minimumSizeHint() const
{
    QSize s = sizeHint();
    // Without a fixed width, a layout may narrow the button to its padding plus 40 (72 with
    // padding 16 and 16); the label then shrinks and elides.
    if (!m_options.width)
        s.setWidth(std::min(s.width(), m_options.padding.left() + m_options.padding.right() + 40));
    return s;
}

void FFButtonWidget::paintSurface(QPainter &p, const QRectF &surface, double shadowOffset, bool shadow) const
{
    // Everything drawn here ends up in a shared pixmap, so whatever it reads must appear in the
    // cache name built in paintEvent.
    p.setRenderHint(QPainter::Antialiasing);
    if (shadow) {
        // A soft shadow below the raised surface.
        p.fillPath(roundedPath(surface.translated(0, shadowOffset), m_options.borderRadius), QColor(0, 0, 0, 50));
    }
    // The disabled colour is used only when the options give one.
    const QColor bg = !isEnabled() && m_options.disabledColor ? *m_options.disabledColor : m_options.color;
    const QPainterPath shape = roundedPath(surface, m_options.borderRadius);
    p.fillPath(shape, bg);
    // A translucent white wash: alpha 40 while pressed, 20 while hovered.
    if (isDown() || underMouse()) // the toolkit's default highlights
        p.fillPath(shape, QColor(255, 255, 255, isDown() ? 40 : 20));
    if (m_options.borderSide && m_options.borderSide->width > 0) {
        p.setPen(QPen(m_options.borderSide->color, m_options.borderSide->width));
        // The border is inset by half its width because the pen is centred on the path; this keeps
        // the whole stroke inside the surface.
        p.drawPath(roundedPath(surface.adjusted(m_options.borderSide->width / 2, m_options.borderSide->width / 2,
                                                -m_options.borderSide->width / 2, -m_options.borderSide->width / 2),
                               m_options.borderRadius));
    }
    if (hasFocus()) {
        p.fillPath(shape, QColor(255, 255, 255, 15));
    }
}

void FFButtonWidget::paintEvent(QPaintEvent *)
{
    // Example: elevation 2 on a 48-high button leaves a 46-high surface with the shadow 2 pixels
    // below it. An icon-only button, or elevation 0 or less, gets no shadow.
    const double elev = m_options.elevation.value_or(2);
    QRectF surface = QRectF(rect());
    const bool shadow = !iconOnly() && elev > 0;
    const double shadowOffset = std::min(elev, 2.0);
    if (shadow)
        surface.adjust(0, 0, 0, -shadowOffset);
    // The options are part of the look too: setOptions() forgets the surface.
    const SurfaceKey key { size(), devicePixelRatioF(),
        (isDown() ? 1 : 0) | (underMouse() ? 2 : 0) | (hasFocus() ? 4 : 0) | (isEnabled() ? 8 : 0) };
    if (key != m_surfaceKey) {
        // Shared by every button that looks alike: a page built at each scan
        // finds its buttons' surfaces drawn.
        const FFBorderRadius &r = m_options.borderRadius;
        const QColor bg = !isEnabled() && m_options.disabledColor ? *m_options.disabledColor : m_options.color;
        // The shared name holds everything paintSurface reads: size, ratio, state, shadow offset
        // (-1 for none), fill colour, border and the four radii.
        const QString shared = QStringLiteral("rostela-button-%1x%2@%3-%4-%5-%6-%7-%8,%9,%10,%11")
                                   .arg(width())
                                   .arg(height())
                                   .arg(key.dpr)
                                   .arg(key.state)
                                   .arg(shadow ? shadowOffset : -1)
                                   .arg(bg.name(QColor::HexArgb))
                                   .arg(m_options.borderSide && m_options.borderSide->width > 0
                                           ? m_options.borderSide->color.name(QColor::HexArgb) + QLatin1Char('/')
                                               + QString::number(m_options.borderSide->width)
                                           : QStringLiteral("none"))
                                   .arg(r.topLeft)
                                   .arg(r.topRight)
                                   .arg(r.bottomLeft)
                                   .arg(r.bottomRight);
        // The cache may have evicted the picture; on a miss it is drawn again and stored.
        // m_surface keeps this button's own copy until its key changes.
        if (!QPixmapCache::find(shared, &m_surface)) {
            // Allocated in device pixels: 120x48 at ratio 2 gives a 240x96 pixmap.
            m_surface = QPixmap(size() * key.dpr);
            m_surface.setDevicePixelRatio(key.dpr);
            m_surface.fill(Qt::transparent);
            QPainter sp(&m_surface);
            paintSurface(sp, surface, shadowOffset, shadow);
            sp.end();
            QPixmapCache::insert(shared, m_surface);
        }
        m_surfaceKey = key;
    }
    QPainter p(this);
    p.drawPixmap(0, 0, m_surface);
    p.setRenderHint(QPainter::Antialiasing);

    const QColor fg = foreground();
    // The spinner and label centre in the padded content, while the icon is centred vertically on
    // the whole surface.
    const QRectF content = surface.marginsRemoved(QMarginsF(m_options.padding));
    if (m_loading) {
        const QRectF spin(content.center() - QPointF(kSpinnerSide / 2, kSpinnerSide / 2),
                          QSizeF(kSpinnerSide, kSpinnerSide));
        p.setPen(QPen(fg, 3, Qt::SolidLine, Qt::RoundCap));
        // Qt arcs use sixteenths of a degree; negating the angle turns the arc clockwise, and 270
        // degrees leaves a quarter gap. The 2-pixel inset keeps the 3-pixel pen inside the square.
        const int start = int(-m_spin->currentValue().toDouble() * 16);
        p.drawArc(spin.adjusted(2, 2, -2, -2), start, 270 * 16);
        // While loading, the spinner takes the place of the icon and label.
        return;
    }

    double x = content.left();
    const LabelFit &fit = labelFit();
    const QString &label = fit.shown;
    const double labelWidth = fit.advance;
    if (m_icon) {
        const QMargins &ip = m_options.iconPadding;
        // The gap counts only when a label is shown, so a label elided to nothing leaves the icon
        // centred alone.
        const double iconBox = m_icon->size + ip.left() + ip.right() + (label.isEmpty() ? 0 : kIconLabelGap);
        double total = iconBox + labelWidth;
        // Example: content centre x 100, icon box 32 and label 60 give a total of 92. The icon box
        // then starts at 54 and the label at 86.
        x = iconOnly() ? surface.center().x() - iconBox / 2 : content.center().x() - total / 2;
        const QPixmap pm = m_icon->pixmap(m_options.iconColor.value_or(fg), devicePixelRatioF());
        p.drawPixmap(QPointF(x + ip.left(), surface.center().y() - m_icon->size / 2), pm);
        x += iconBox;
    } else {
        x = content.center().x() - labelWidth / 2;
    }
    // drawKeptText keeps pictures of text drawn more than once with the same box, flags, font,
    // colour and ratio, so repaints of an unchanged label reuse them.
    if (!label.isEmpty())
        drawKeptText(p, QRectF(x, content.top(), labelWidth + 1, content.height()), Qt::AlignLeft | Qt::AlignVCenter,
            label, fit.font, fg, devicePixelRatioF());
}
