#include "ui/tessel/tessel_drop_down.h"
#include "ui/tessel/tessel_check_box.h"

#include "ui/tessel/tessel_app_rules.h"
#include "ui/tessel/tessel_tap_frame.h"
#include "ui/tessel/tessel_theme.h"
#include "ui/tessel/tessel_utils.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleOption>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace {
constexpr int kOutline = 2;
constexpr int kArrowSize = 24;
constexpr int kArrowGap = 8; // between the text and the arrow

QString colorCss(const QColor &c)
{
    return c.name(QColor::HexArgb);
}

// The multi-select menu's rows: as tall as they are while they fit, scrolled
// (by a drag like every scrolling area) where the window has less room.
class MenuRows : public QScrollArea
{
public:
    explicit MenuRows(QWidget *parent)
        : QScrollArea(parent)
    {
        setObjectName(QStringLiteral("dropDownMenuRows"));
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        makeSeeThroughScroll(this);
    }

    QSize sizeHint() const override
    {
        const QSize rows = widget() ? widget()->sizeHint() : QSize();
        return QSize(rows.width() + verticalScrollBar()->sizeHint().width(), rows.height());
    }
};

// The single-select field. It draws the arrow icon itself: under a style
// sheet the style's own arrow is gone.
class DropDownCombo : public QComboBox
{
public:
    QPixmap arrow;
    int arrowRight = 0; // from the right edge

protected:
    // Its list opens on a tap, when the finger lifts on the field, not when it
    // lands: a drag that starts on the field scrolls the page.
    void mousePressEvent(QMouseEvent *e) override
    {
        if (e->button() != Qt::LeftButton) {
            QComboBox::mousePressEvent(e);
            return;
        }
        m_pressed = true;
        e->accept();
    }
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        const bool tap = m_pressed && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint());
        m_pressed = false;
        if (tap)
            showPopup();
        e->accept();
    }
    void paintEvent(QPaintEvent *e) override
    {
        QComboBox::paintEvent(e);
        if (arrow.isNull())
            return;
        QPainter p(this);
        const QSizeF size = arrow.deviceIndependentSize();
        p.drawPixmap(QPointF(width() - arrowRight - size.width(), (height() - size.height()) / 2), arrow);
    }

private:
    bool m_pressed = false;
};

// The single-select menu's rows: 48 high, the text inset by the field's margin,
// the row under the pointer (or the current one) tinted. Drawn here: a style
// sheet's item padding reached the current row only.
class DropDownItemDelegate : public QStyledItemDelegate
{
public:
    DropDownItemDelegate(QMargins inset, QColor text, QFont font, QObject *parent)
        : QStyledItemDelegate(parent)
        , m_inset(inset)
        , m_text(std::move(text))
        , m_font(std::move(font))
    {
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize s = QStyledItemDelegate::sizeHint(option, index);
        s.setHeight(qMax(48, s.height()));
        s.setWidth(s.width() + m_inset.left() + m_inset.right());
        return s;
    }

    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        if (option.state & (QStyle::State_Selected | QStyle::State_MouseOver))
            p->fillRect(option.rect, QColor(m_text.red(), m_text.green(), m_text.blue(), 0x1F));
        p->save();
        p->setFont(m_font);
        p->setPen(m_text);
        const QRect text = option.rect.adjusted(m_inset.left(), 0, -m_inset.right(), 0);
        p->drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
            QFontMetrics(m_font).elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, text.width()));
        p->restore();
    }

private:
    QMargins m_inset;
    QColor m_text;
    QFont m_font;
};

// A menu row: its box, then the label; a tap anywhere on the row ticks or
// unticks it. The box is drawn here, in the text colour: under the row's style
// sheet the style drew none.
class DropDownRow : public TesselCheckBox
{
public:
    DropDownRow(const QString &text, QColor ink, QColor fill, QWidget *parent)
        : TesselCheckBox(text, parent)
        , m_ink(std::move(ink))
        , m_fill(std::move(fill))
    {
    }

protected:
    void paintEvent(QPaintEvent *e) override
    {
        QCheckBox::paintEvent(e);
        QStyleOptionButton opt;
        initStyleOption(&opt);
        const QRectF box = QRectF(style()->subElementRect(QStyle::SE_CheckBoxIndicator, &opt, this)).adjusted(1, 1, -1, -1);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(m_ink, 2));
        p.setBrush(isChecked() ? QBrush(m_ink) : QBrush(m_fill));
        p.drawRoundedRect(box, 2, 2);
        if (isChecked()) {
            p.setPen(QPen(m_fill, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            const double w = box.width(), h = box.height();
            const QPointF tick[] = { box.topLeft() + QPointF(w * 0.22, h * 0.52), box.topLeft() + QPointF(w * 0.42, h * 0.72),
                box.topLeft() + QPointF(w * 0.78, h * 0.3) };
            p.drawPolyline(tick, 3);
        }
    }

private:
    QColor m_ink;
    QColor m_fill;
};
}

TesselDropDownBase::TesselDropDownBase(bool multi, TesselDropDownStyle style, QWidget *parent)
    : QWidget(parent), m_multi(multi), m_style(std::move(style))
{
    setObjectName(QStringLiteral("TesselDropDown"));
}

TesselDropDownBase::~TesselDropDownBase()
{
    // The menu goes first: its end clears the rows, which are gone after this body.
    delete m_menu;
}

void TesselDropDownBase::build()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    if (m_style.width)
        setFixedWidth(*m_style.width);
    if (m_style.height)
        setFixedHeight(*m_style.height);

    const QString fill = m_style.fillColor ? colorCss(*m_style.fillColor) : QStringLiteral("transparent");
    const QString frameCss = QStringLiteral("background-color: %1; border: %2px solid %3; border-radius: 8px;")
                                 .arg(fill)
                                 .arg(kOutline)
                                 .arg(colorCss(m_style.borderColor));
    const QColor textColour = m_style.textStyle.colorOr(palette().color(QPalette::Text));
    TesselIcon arrowIcon = m_style.icon;
    arrowIcon.size = kArrowSize;
    const QPixmap arrow = arrowIcon.isNull() ? QPixmap() : arrowIcon.pixmap(textColour, devicePixelRatioF());

    if (!m_multi)
        buildSingleField(outer, frameCss, textColour, arrow);
    else
        buildMultiField(outer, frameCss, arrow);
    refresh();
}

// A combo box: its own frame, or inside a frame with its label (over-button).
void TesselDropDownBase::buildSingleField(QVBoxLayout *outer, const QString &frameCss, const QColor &textColour,
                                          const QPixmap &arrow)
{
    const QMargins &m = m_style.margin;
    const QString textCss = m_style.textStyle.styleSheet();
    auto *combo = new DropDownCombo;
    m_combo = combo;
    combo->setObjectName(QStringLiteral("dropDownField"));
    combo->setFocusPolicy(Qt::StrongFocus);
    combo->arrow = arrow;
    combo->setItemDelegate(new DropDownItemDelegate(QMargins(m.left(), 0, m.right(), 0), textColour,
        m_style.textStyle.font(), combo));
    // Its open list scrolls by a drag, whatever bars the style gives it.
    combo->view()->setProperty(kScrollsByDragOnly, true);
    for (int i = 0; i < optionCount(); ++i)
        combo->addItem(optionLabel(i));
    if (m_style.hintText)
        combo->setPlaceholderText(*m_style.hintText);
    // The hint is drawn in the text style, like a selection.
    QPalette pal = combo->palette();
    pal.setColor(QPalette::PlaceholderText, textColour);
    combo->setPalette(pal);
    const bool overButton = m_style.isOverButton;
    // Over-button form: the frame holds the label and the combo, inset by the margin;
    // standard form: the combo is the frame and the margin its padding.
    const QMargins pad = overButton ? QMargins() : m;
    const QString own = overButton ? QStringLiteral("border: none; background: transparent;") : frameCss;
    combo->setStyleSheet(
        // A list, not the style's menu (which indents the current item for a tick).
        QStringLiteral("QComboBox { %1 %2 padding: %3px %4px %5px %6px; combobox-popup: 0; }"
                       "QComboBox::drop-down { subcontrol-origin: padding; subcontrol-position: center right; "
                       "border: none; width: %7px; }"
                       "QComboBox::down-arrow { image: none; width: 0px; height: 0px; }"
                       "QComboBox QAbstractItemView { %2 background-color: %8; border-radius: 4px; outline: 0; }")
            .arg(own, textCss)
            .arg(pad.top())
            .arg(pad.right())
            .arg(pad.bottom())
            .arg(pad.left())
            .arg(kArrowSize + kArrowGap)
            .arg(colorCss(menuFill())));
    combo->arrowRight = overButton ? 0 : kOutline + pad.right();
    // A given height is the field's: the combo fills it.
    combo->setSizePolicy(QSizePolicy::Expanding, m_style.height ? QSizePolicy::Expanding : QSizePolicy::Fixed);
    connect(combo, qOverload<int>(&QComboBox::activated), this, [this](int i) {
        chooseIndex(i);
        if (m_combo)
            m_combo->setFocus(); // the field takes the focus when the menu closes
    });
    if (overButton) {
        // A tap on the label opens the menu too: the whole frame is the field.
        // The menu opens when the finger lifts on it, as the combo's does: a
        // drag that starts on a field scrolls its page, opening nothing.
        auto *frame = new TesselTapFrame(this);
        frame->onTap = [this] { openMenu(); };
        frame->setFocusPolicy(Qt::NoFocus); // the combo is its stop for Tab
        frame->setObjectName(QStringLiteral("dropDownFrame"));
        frame->setStyleSheet(QStringLiteral("QFrame#dropDownFrame { %1 }").arg(frameCss));
        auto *inner = new QVBoxLayout(frame);
        inner->setContentsMargins(m.left() + kOutline, m.top() + kOutline, m.right() + kOutline,
            m.bottom() + kOutline);
        inner->setSpacing(0);
        if (!m_style.labelText.isEmpty()) {
            auto *label = new QLabel(m_style.labelText, frame);
            label->setObjectName(QStringLiteral("dropDownLabel"));
            label->setStyleSheet((m_style.labelTextStyle ? m_style.labelTextStyle->styleSheet() : QString())
                + QStringLiteral(" border: none; background: transparent;"));
            inner->addWidget(label);
        }
        combo->setParent(frame);
        inner->addWidget(combo, 1);
        outer->addWidget(frame);
    } else {
        combo->setParent(this);
        outer->addWidget(combo);
    }
}

// A frame with the chosen labels and the arrow; a press opens the ticked menu.
void TesselDropDownBase::buildMultiField(QVBoxLayout *outer, const QString &frameCss, const QPixmap &arrow)
{
    const QMargins &m = m_style.margin;
    const QString textCss = m_style.textStyle.styleSheet();
    auto *field = new TesselTapFrame(this);
    field->setObjectName(QStringLiteral("dropDownField"));
    field->setStyleSheet(QStringLiteral("QFrame#dropDownField { %1 }").arg(frameCss));
    auto *row = new QHBoxLayout(field);
    // The frame's style-sheet border already insets its contents by the outline.
    row->setContentsMargins(m);
    row->setSpacing(kArrowGap);
    m_fieldText = new QLabel(field);
    m_fieldText->setObjectName(QStringLiteral("dropDownText"));
    m_fieldText->setStyleSheet(textCss + QStringLiteral(" border: none; background: transparent;"));
    row->addWidget(m_fieldText, 1);
    auto *arrowLabel = new QLabel(field);
    arrowLabel->setObjectName(QStringLiteral("dropDownArrow"));
    arrowLabel->setStyleSheet(QStringLiteral("border: none; background: transparent;"));
    arrowLabel->setPixmap(arrow);
    row->addWidget(arrowLabel);
    field->onTap = [this] { openMenu(); };
    m_field = field;
    outer->addWidget(field);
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
    const QRect field(anchor->mapToGlobal(QPoint(0, 0)), anchor->size());
    // The room is the window's part of its screen: a row beyond it could never be reached.
    QRect room = anchor->window()->geometry();
    if (const QScreen *screen = anchor->screen())
        room &= screen->availableGeometry();
    if (room.isEmpty())
        room = anchor->window()->geometry();
    // Below the field (over it, for the over-button form), else ending at the
    // field when there is more room above; rows that do not fit scroll.
    const int natural = m_menu->sizeHint().height();
    const int top = m_style.isOverButton ? field.top() : field.bottom() + 1;
    const int end = m_style.isOverButton ? field.bottom() + 1 : field.top();
    const int below = qMax(0, room.bottom() + 1 - top);
    const int above = qMax(0, end - room.top());
    const bool down = natural <= below || below >= above;
    const int height = qMin(natural, down ? below : above);
    m_menu->setMinimumWidth(anchor->width());
    m_menu->setFixedHeight(height);
    m_menu->adjustSize();
    m_menu->move(field.left(), down ? top : end - height);
    m_menu->show();
}

// Without a fill of its own the menu lies on the theme's surface, which the
// text colours of either palette are meant for.
QColor TesselDropDownBase::menuFill() const
{
    return m_style.fillColor ? *m_style.fillColor : TesselTheme::of(this).secondaryBackground();
}

void TesselDropDownBase::buildMultiMenu()
{
    // Rows are not menu items: the menu stays open while the user ticks.
    m_menu = new QFrame(this, Qt::Popup);
    m_menu->setObjectName(QStringLiteral("dropDownMenu"));
    m_menu->setStyleSheet(
        QStringLiteral("QFrame#dropDownMenu { background-color: %1; border: 1px solid rgba(0, 0, 0, 31); "
                       "border-radius: 4px; }")
            .arg(colorCss(menuFill())));
    auto *frame = new QVBoxLayout(m_menu);
    frame->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new MenuRows(m_menu);
    frame->addWidget(scroll);
    auto *rows = new QWidget(scroll);
    auto *col = new QVBoxLayout(rows);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    m_rows.clear();
    const QColor textColour = m_style.textStyle.colorOr(palette().color(QPalette::Text));
    const QColor fill = menuFill();
    for (int i = 0; i < optionCount(); ++i) {
        auto *box = new DropDownRow(optionLabel(i), textColour, fill, rows);
        box->setObjectName(QStringLiteral("dropDownOption_%1").arg(i));
        box->setMinimumHeight(48);
        box->setStyleSheet(QStringLiteral("QCheckBox { %1 spacing: 16px; padding-left: %2px; padding-right: %3px; "
                                          "background: transparent; }"
                                          "QCheckBox::indicator { width: 18px; height: 18px; }")
                               .arg(m_style.textStyle.styleSheet())
                               .arg(m_style.margin.left())
                               .arg(m_style.margin.right()));
        connect(box, &QCheckBox::clicked, this, [this, i] { toggleIndex(i); });
        col->addWidget(box);
        m_rows.append(box);
    }
    scroll->setWidget(rows);
    connect(m_menu, &QObject::destroyed, this, [this] { m_rows.clear(); });
}
