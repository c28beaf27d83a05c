/*
 * A single-choice list of texts. TesselRadioButton builds a RadioGroup, which places one
 * RadioButton per option in a flow layout or a column. A click writes its option into the
 * form-field controller. The controller's valueChanged runs refresh, which marks the button whose
 * text equals the value, and then onChanged. The buttons never mark themselves: the chosen state
 * comes only from the controller, so without one nothing is shown as chosen.
 */
#include "ui/tessel/tessel_radio_button.h"

#include "ui/tessel/flow_layout.h"
#include "ui/tessel/tessel_theme.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QVBoxLayout>

namespace {
// A finger's height; the mark keeps its 32-wide box.
constexpr int kCellHeight = kTouchHeight;
constexpr int kMarkBox = 32;
constexpr int kMark = 20;
}

RadioButton::RadioButton(RadioButtonBuilder builder, const TesselRadioStyle &style, QWidget *parent)
    : QAbstractButton(parent), m_builder(std::move(builder)), m_style(style)
{
    setText(m_builder.text);
    setObjectName(QStringLiteral("radioOption_") + m_builder.text);
    setCursor(Qt::PointingHandCursor);
    // The cell is fixed at optionWidth by the touch height; long text is elided in paintEvent
    // instead of widening it.
    setFixedSize(m_style.optionWidth, kCellHeight);
}

void RadioButton::setChosen(bool chosen)
{
    // Repaints only on a real change, so refresh can call this for every button.
    if (m_chosen == chosen)
        return;
    m_chosen = chosen;
    update();
}

QSize RadioButton::sizeHint() const
{
    return QSize(m_style.optionWidth, kCellHeight);
}

void RadioButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool markLeft = m_builder.position == RadioButtonPosition::left;
    const double markBox = kMarkBox;
    // A 32-wide column at the full cell height, on the side the builder names.
    const QRectF markArea = markLeft ? QRectF(0, 0, markBox, kCellHeight)
                                     : QRectF(width() - markBox, 0, markBox, kCellHeight);
    // A 20x20 ring centred in that column: with the mark on the left it spans x 6 to 26.
    const QRectF ring(markArea.center() - QPointF(kMark / 2.0, kMark / 2.0), QSizeF(kMark, kMark));
    const QColor c = m_chosen ? m_style.radioButtonColor : m_style.inactiveRadioButtonColor;
    p.setPen(QPen(c, 2));
    p.setBrush(Qt::NoBrush);
    // Inset by half of the 2-pixel pen so the stroke stays in its box. The dot, inset by 5, is 10
    // across.
    p.drawEllipse(ring.adjusted(1, 1, -1, -1));
    if (m_chosen) {
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawEllipse(ring.adjusted(5, 5, -5, -5));
    }
    // A chosen cell uses selectedTextStyle when set, else the normal style.
    const TextStyle st = m_chosen ? m_style.selectedTextStyle.value_or(m_style.textStyle) : m_style.textStyle;
    p.setFont(st.font());
    p.setPen(st.colorOr(palette().color(QPalette::WindowText)));
    const QRectF textArea = markLeft ? QRectF(markBox, 0, width() - markBox, kCellHeight)
                                     : QRectF(0, 0, width() - markBox, kCellHeight);
    // Elided to the width left beside the mark: optionWidth 120 leaves 88.
    const QString elided = QFontMetricsF(st.font()).elidedText(text(), Qt::ElideRight, textArea.width());
    p.drawText(textArea, Qt::AlignVCenter | (markLeft ? Qt::AlignLeft : Qt::AlignRight), elided);
}

RadioGroup::RadioGroup(const QStringList &options, const TesselRadioStyle &style, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("RadioGroup"));
    QLayout *layout = nullptr;
    if (style.direction == Qt::Horizontal) {
        // Horizontal groups wrap their cells onto further rows, top-aligned with the style's
        // horizontal alignment.
        layout = new FlowLayout(this, 0, 0, style.horizontalAlignment | Qt::AlignTop);
    } else {
        auto *col = new QVBoxLayout(this);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(0);
        col->setAlignment(Qt::AlignTop | Qt::AlignLeft);
        layout = col;
    }
    for (const QString &option : options) {
        auto *b = new RadioButton(RadioButtonBuilder{option, style.buttonPosition}, style, this);
        layout->addWidget(b);
        m_buttons.append(b);
    }
}

// An empty option list is shown as the single placeholder "[Option]".
TesselRadioButton::TesselRadioButton(QStringList options, FormFieldController<QString> *controller,
                                     std::function<void(const std::optional<QString> &)> onChanged,
                                     TesselRadioStyle style, QWidget *parent)
    : QWidget(parent),
      m_options(options.isEmpty() ? QStringList{QStringLiteral("[Option]")} : std::move(options)),
      m_controller(controller),
      m_onChanged(std::move(onChanged)),
      m_style(std::move(style))
{
    setObjectName(QStringLiteral("TesselRadioButton"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_group = new RadioGroup(m_options, m_style, this);
    layout->addWidget(m_group);
    for (RadioButton *b : m_group->buttons()) {
        const QString option = b->text();
        // Each button's option text is captured by value; without a controller a click changes
        // nothing.
        connect(b, &QAbstractButton::clicked, this, [this, option] {
            if (m_controller)
                m_controller->setValue(option); // the chosen one again notifies nobody
        });
    }
    if (m_controller) {
        // refresh runs before onChanged so the marks already match the value the callback gets.
        // The controller is checked again because the QPointer can have gone null.
        connect(m_controller, &FormFieldControllerBase::valueChanged, this, [this] {
            refresh();
            if (m_onChanged && m_controller)
                m_onChanged(m_controller->value());
        });
    }
    // Shows the value the controller holds at construction; onChanged is not called for it.
    refresh();
}

RadioButton *TesselRadioButton::button(const QString &option) const
{
    // Returns the first button with that exact text, or null when none matches.
    for (RadioButton *b : m_group->buttons())
        if (b->text() == option)
            return b;
    return nullptr;
}

void TesselRadioButton::refresh()
{
    // With no controller or no value, every button is left unmarked.
    const std::optional<QString> value = m_controller ? m_controller->value() : std::nullopt;
    for (RadioButton *b : m_group->buttons())
        b->setChosen(value && *value == b->text());
}
