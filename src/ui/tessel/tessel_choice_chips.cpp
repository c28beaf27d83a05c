/*
 * Shows labelled chips as buttons and keeps the labels of those switched on in a form-field
 * controller. A chip's click hands its label to onTapped, which reads the selection back from the
 * controller, toggles the label, writes the list back, restyles every chip through refresh and
 * reports the list. Chips take their look from the controller's value; m_choiceChipValues holds
 * the last list reported.
 */
#include "ui/tessel/tessel_choice_chips.h"

#include "ui/tessel/flow_layout.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <cmath>

namespace {
// Padding beside a chip's contents; wider chips stop at kMaxChipWidth and their label is cut short
// when painted.
constexpr int kChipPadH = 10;
constexpr int kMaxChipWidth = 260;
}

TesselChip::TesselChip(ChipData data, QWidget *parent) : QAbstractButton(parent), m_data(std::move(data))
{
    setText(m_data.label);
    setObjectName(QStringLiteral("chip_") + m_data.label);
    setCursor(Qt::PointingHandCursor);
}

// A new style may bring another font or icon size, so the size hint changes too.
void TesselChip::setOn(bool on, const ChipStyle &style)
{
    m_on = on;
    m_style = style;
    updateGeometry();
    update();
}

QSize TesselChip::sizeHint() const
{
    const double textW = QFontMetricsF(m_style.textStyle.font()).horizontalAdvance(text());
    // With padding 2×10, icon 20, gap 6 and text 50.3 wide, the width of 96.3 rounds up to 97.
    const int w = int(std::ceil(kChipPadH * 2 + m_style.iconSize + 6 + textW));
    // A finger's height, its shadow included.
    return QSize(std::min(w, kMaxChipWidth), kTouchHeight);
}

void TesselChip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The shadow reaches at most 3 px, and the body is shortened by it so both fit the chip's
    // height.
    const double lift = std::min(m_style.elevation, 3.0);
    const QRectF body(0, 0, width(), height() - lift);
    if (lift > 0) {
        QPainterPath shadow;
        shadow.addRoundedRect(body.translated(0, lift), m_style.borderRadius, m_style.borderRadius);
        p.fillPath(shadow, QColor(0, 0, 0, 40));
    }
    QPainterPath shape;
    shape.addRoundedRect(body, m_style.borderRadius, m_style.borderRadius);
    p.fillPath(shape, m_style.backgroundColor);
    double x = kChipPadH;
    if (!m_data.iconData.isNull()) {
        TesselIcon icon = m_data.iconData;
        icon.size = m_style.iconSize;
        const QPixmap pm = icon.pixmap(m_style.iconColor, devicePixelRatioF());
        p.drawPixmap(QPointF(x, body.center().y() - m_style.iconSize / 2), pm);
    }
    x += m_style.iconSize + 6;
    p.setFont(m_style.textStyle.font());
    p.setPen(m_style.textStyle.colorOr(Qt::black));
    const QRectF textArea(x, 0, body.width() - x - kChipPadH, body.height());
    p.drawText(textArea, Qt::AlignVCenter | Qt::AlignLeft,
               QFontMetricsF(p.font()).elidedText(text(), Qt::ElideRight, textArea.width()));
}

TesselChoiceChips::TesselChoiceChips(QList<ChipData> options, FormFieldController<QStringList> *controller,
                                     std::function<void(const QStringList &)> onChanged, TesselChoiceChipsStyle style,
                                     bool initialized, bool multiselect, QWidget *parent)
    : QWidget(parent),
      m_controller(controller),
      m_onChanged(std::move(onChanged)),
      m_style(std::move(style)),
      m_multiselect(multiselect)
{
    setObjectName(QStringLiteral("TesselChoiceChips"));
    auto *layout = new FlowLayout(this, m_style.chipSpacing, m_style.rowSpacing, m_style.alignment | Qt::AlignVCenter);
    for (const ChipData &d : options) {
        auto *c = new TesselChip(d, this);
        layout->addWidget(c);
        m_chips.append(c);
        // Chips sharing a label switch on and off together; chip() finds only the first.
        connect(c, &QAbstractButton::clicked, this, [this, label = d.label] { onTapped(label); });
    }
    m_choiceChipValues = selectedValues();
    refresh();
    // Skipped when the screen already holds the selection or it is empty; the zero timer waits for
    // the event loop, after construction.
    if (!initialized && !m_choiceChipValues.isEmpty()) {
        // Reported once, after the first frame.
        QTimer::singleShot(0, this, [this] {
            if (m_onChanged)
                m_onChanged(m_choiceChipValues);
        });
    }
}

QStringList TesselChoiceChips::selectedValues() const
{
    // A deleted controller, or one without a value, counts as nothing selected.
    return m_controller && m_controller->value() ? *m_controller->value() : QStringList{};
}

TesselChip *TesselChoiceChips::chip(const QString &label) const
{
    for (TesselChip *c : m_chips)
        if (c->data().label == label)
            return c;
    return nullptr;
}

void TesselChoiceChips::onTapped(const QString &label)
{
    m_choiceChipValues = selectedValues();
    // Single choice with [A] on: tapping B gives [B], tapping B again gives []; multiselect gives
    // [A, B].
    const bool switchingOn = !m_choiceChipValues.contains(label);
    if (switchingOn) {
        if (!m_multiselect)
            m_choiceChipValues.clear(); // one chip at a time
        m_choiceChipValues.append(label);
    } else {
        m_choiceChipValues.removeAll(label);
    }
    if (m_controller)
        m_controller->setValue(QStringList(m_choiceChipValues));
    refresh();
    if (m_onChanged)
        m_onChanged(m_choiceChipValues);
}

void TesselChoiceChips::refresh()
{
    const QStringList selected = selectedValues();
    for (TesselChip *c : m_chips) {
        const bool on = selected.contains(c->data().label);
        c->setOn(on, on ? m_style.selectedChipStyle : m_style.unselectedChipStyle);
    }
    // Size hints may have changed with the styles, so the chips are laid out again.
    if (layout())
        layout()->invalidate();
}
