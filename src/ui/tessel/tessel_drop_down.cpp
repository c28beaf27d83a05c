#include "ui/tessel/tessel_drop_down.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace {
QString colorCss(const QColor &c)
{
    return c.name(QColor::HexArgb);
}

// The multi-select field: a frame that opens the menu when pressed.
class DropDownField : public QFrame
{
public:
    std::function<void()> onPressed;

protected:
    void mousePressEvent(QMouseEvent *e) override
    {
        if (e->button() == Qt::LeftButton && onPressed) {
            onPressed();
            e->accept();
            return;
        }
        QFrame::mousePressEvent(e);
    }
};

// A menu row: a tap anywhere on the row ticks or unticks it.
class DropDownRow : public QCheckBox
{
public:
    using QCheckBox::QCheckBox;

protected:
    bool hitButton(const QPoint &pos) const override { return rect().contains(pos); }
};
}

TesselDropDownBase::TesselDropDownBase(bool multi, TesselDropDownStyle style, QWidget *parent)
    : QWidget(parent), m_multi(multi), m_style(std::move(style))
{
    setObjectName(QStringLiteral("TesselDropDown"));
}

void TesselDropDownBase::build()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    if (m_style.width)
        setFixedWidth(*m_style.width);
    if (m_style.height)
        setFixedHeight(*m_style.height);

    const QString frameCss = QStringLiteral("background-color: %1; border: 2px solid %2; border-radius: 8px;")
                                 .arg(m_style.fillColor ? colorCss(*m_style.fillColor) : QStringLiteral("transparent"),
                                      colorCss(m_style.borderColor));
    const QMargins &m = m_style.margin;
    const QString textCss = m_style.textStyle.styleSheet();

    if (!m_multi) {
        if (m_style.isOverButton && !m_style.labelText.isEmpty()) {
            auto *label = new QLabel(m_style.labelText, this);
            label->setObjectName(QStringLiteral("dropDownLabel"));
            if (m_style.labelTextStyle)
                label->setStyleSheet(m_style.labelTextStyle->styleSheet());
            outer->addWidget(label);
        }
        m_combo = new QComboBox(this);
        m_combo->setObjectName(QStringLiteral("dropDownField"));
        m_combo->setFocusPolicy(Qt::StrongFocus);
        for (int i = 0; i < optionCount(); ++i)
            m_combo->addItem(optionLabel(i));
        if (m_style.hintText)
            m_combo->setPlaceholderText(*m_style.hintText);
        m_combo->setStyleSheet(
            QStringLiteral("QComboBox { %1 %2 padding: %3px %4px %5px %6px; }"
                           "QComboBox::drop-down { border: none; width: 24px; }"
                           "QComboBox QAbstractItemView { %2 background-color: %7; border-radius: 4px; outline: 0; }"
                           "QComboBox QAbstractItemView::item { min-height: 48px; padding-left: %4px; padding-right: %6px; }")
                .arg(frameCss, textCss)
                .arg(m.top())
                .arg(m.left())
                .arg(m.bottom())
                .arg(m.right())
                .arg(m_style.fillColor ? colorCss(*m_style.fillColor) : QStringLiteral("white")));
        if (!m_style.icon.isNull())
            m_combo->setItemIcon(-1, QIcon()); // the arrow is drawn by the style's drop-down sub-control
        connect(m_combo, qOverload<int>(&QComboBox::activated), this, [this](int i) {
            chooseIndex(i);
            if (m_combo)
                m_combo->setFocus(); // the field takes the focus when the menu closes
        });
        outer->addWidget(m_combo);
    } else {
        auto *field = new DropDownField;
        field->setParent(this);
        field->setObjectName(QStringLiteral("dropDownField"));
        field->setStyleSheet(QStringLiteral("QFrame#dropDownField { %1 }").arg(frameCss));
        field->setCursor(Qt::PointingHandCursor);
        auto *row = new QHBoxLayout(field);
        row->setContentsMargins(m);
        m_fieldText = new QLabel(field);
        m_fieldText->setObjectName(QStringLiteral("dropDownText"));
        m_fieldText->setStyleSheet(textCss + QStringLiteral(" border: none; background: transparent;"));
        m_fieldText->setTextFormat(Qt::PlainText);
        row->addWidget(m_fieldText, 1);
        auto *arrow = new QLabel(field);
        arrow->setObjectName(QStringLiteral("dropDownArrow"));
        arrow->setStyleSheet(QStringLiteral("border: none; background: transparent;"));
        TesselIcon icon = m_style.icon;
        icon.size = 24;
        arrow->setPixmap(icon.pixmap(m_style.textStyle.colorOr(Qt::black), devicePixelRatioF()));
        row->addWidget(arrow);
        field->onPressed = [this] { openMenu(); };
        m_field = field;
        outer->addWidget(field);
    }
    refresh();
}

void TesselDropDownBase::refresh()
{
    if (m_combo) {
        const int idx = currentIndex();
        if (m_combo->currentIndex() != idx)
            m_combo->setCurrentIndex(idx);
    }
    if (m_fieldText)
        m_fieldText->setText(displayedText());
    for (int i = 0; i < m_rows.size(); ++i) {
        const bool ticked = isTicked(i);
        if (m_rows[i]->isChecked() != ticked) {
            const QSignalBlocker block(m_rows[i]);
            m_rows[i]->setChecked(ticked);
        }
    }
}

bool TesselDropDownBase::showingHint() const
{
    return m_multi ? multiShowsHint() : currentIndex() < 0;
}

QString TesselDropDownBase::displayedText() const
{
    if (showingHint())
        return m_style.hintText.value_or(QString());
    if (m_multi)
        return tickedLabels().join(QStringLiteral(", "));
    return optionLabel(currentIndex());
}

QStringList TesselDropDownBase::menuLabels() const
{
    QStringList labels;
    for (int i = 0; i < optionCount(); ++i)
        labels << optionLabel(i);
    return labels;
}

void TesselDropDownBase::chooseIndex(int index)
{
    setCurrentFromIndex(index);
}

void TesselDropDownBase::toggleIndex(int index)
{
    toggle(index);
}

bool TesselDropDownBase::menuOpen() const
{
    if (m_combo)
        return m_combo->view() && m_combo->view()->isVisible();
    return m_menu && m_menu->isVisible();
}

void TesselDropDownBase::openMenu()
{
    if (m_combo) {
        m_combo->showPopup();
        return;
    }
    if (!m_menu)
        buildMultiMenu();
    refresh();
    const QWidget *anchor = m_field ? m_field : this;
    const QPoint at = m_style.isOverButton ? anchor->mapToGlobal(QPoint(0, 0))
                                           : anchor->mapToGlobal(QPoint(0, anchor->height()));
    m_menu->setMinimumWidth(anchor->width());
    m_menu->move(at);
    m_menu->show();
}

void TesselDropDownBase::buildMultiMenu()
{
    // Rows are not menu items: the menu stays open while the user ticks.
    m_menu = new QFrame(this, Qt::Popup);
    m_menu->setObjectName(QStringLiteral("dropDownMenu"));
    m_menu->setStyleSheet(
        QStringLiteral("QFrame#dropDownMenu { background-color: %1; border-radius: 4px; }")
            .arg(m_style.fillColor ? colorCss(*m_style.fillColor) : QStringLiteral("white")));
    auto *col = new QVBoxLayout(m_menu);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    m_rows.clear();
    for (int i = 0; i < optionCount(); ++i) {
        auto *box = new DropDownRow(optionLabel(i), m_menu);
        box->setObjectName(QStringLiteral("dropDownOption_%1").arg(i));
        box->setMinimumHeight(48);
        box->setStyleSheet(m_style.textStyle.styleSheet() +
                           QStringLiteral(" spacing: 16px; padding-left: %1px; padding-right: %2px;")
                               .arg(m_style.margin.left())
                               .arg(m_style.margin.right()));
        connect(box, &QCheckBox::clicked, this, [this, i] { toggleIndex(i); });
        col->addWidget(box);
        m_rows.append(box);
    }
    connect(m_menu, &QObject::destroyed, this, [this] { m_rows.clear(); });
}
