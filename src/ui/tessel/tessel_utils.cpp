#include "ui/tessel/tessel_utils.h"

#include "ui/tessel/ff_localizations.h"
#include "ui/tessel/tessel_icon.h"

#include <QBoxLayout>
#include <QCalendarWidget>
#include <QDateEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTextCharFormat>
#include <QSpinBox>
#include <QTableView>
#include <QToolButton>
#include <algorithm>
#include <memory>

SpacerFactory fixedSpacer(int width, int height)
{
    return [width, height] {
        auto *w = new QWidget;
        w->setObjectName(QStringLiteral("spacer"));
        w->setFixedSize(width, height);
        return w;
    };
}

QList<QWidget *> divide(const QList<QWidget *> &widgets, const SpacerFactory &spacer)
{
    QList<QWidget *> out;
    for (qsizetype i = 0; i < widgets.size(); ++i) {
        if (i > 0)
            out.append(spacer());
        out.append(widgets[i]);
    }
    return out;
}

QList<QWidget *> addToStart(const QList<QWidget *> &widgets, QWidget *widget)
{
    QList<QWidget *> out = widgets;
    out.prepend(widget);
    return out;
}

QList<QWidget *> addToEnd(const QList<QWidget *> &widgets, QWidget *widget)
{
    QList<QWidget *> out = widgets;
    out.append(widget);
    return out;
}

void addWidgets(QBoxLayout *layout, const QList<QWidget *> &widgets)
{
    for (QWidget *w : widgets)
        layout->addWidget(w);
}

void clearLayout(QLayout *layout, ClearWidgets widgets)
{
    // takeAt hands each item over: the item is ours to delete, its widget stays the parent's child.
    while (std::unique_ptr<QLayoutItem> item { layout->takeAt(0) }) {
        QWidget *w = item->widget();
        if (!w)
            continue;
        if (widgets == ClearWidgets::now) {
            delete w;
        } else {
            w->hide();
            w->deleteLater();
        }
    }
}

namespace {

void styleCalendar(QCalendarWidget *cal, const DatePickerTheme &t)
{
    // Month and day names in the application's language, beside its English buttons.
    const QLocale &language = FFLocalizations::of().locale();
    cal->setLocale(language);
    cal->setFirstDayOfWeek(language.firstDayOfWeek());
    // Weekday labels in the foreground, at the label size.
    QTextCharFormat header;
    header.setForeground(t.pickerForeground);
    header.setBackground(t.pickerBackground);
    cal->setHeaderTextFormat(header);
    QTextCharFormat weekday;
    weekday.setForeground(t.pickerForeground);
    cal->setWeekdayTextFormat(Qt::Saturday, weekday);
    cal->setWeekdayTextFormat(Qt::Sunday, weekday);
    // The month arrows: chevrons of the icon font in the header's colour (the style's own are green balls).
    const QColor arrows = t.headerTextStyle.colorOr(QColor(0xFF1C4494));
    for (const auto &[name, glyph] : { std::pair { "qt_calendar_prevmonth", char32_t(0xF053) },
             std::pair { "qt_calendar_nextmonth", char32_t(0xF054) } })
        if (auto *b = cal->findChild<QToolButton *>(QLatin1String(name))) {
            b->setIcon(QIcon(TesselIcon::solid(glyph, 24).pixmap(arrows, b->devicePixelRatioF())));
            b->setIconSize(QSize(24, 24));
        }
    // The year is typed (or stepped with the arrow keys): the style's spin buttons
    // drew as two stray dashes on the header.
    if (auto *year = cal->findChild<QSpinBox *>(QStringLiteral("qt_calendar_yearedit")))
        year->setButtonSymbols(QAbstractSpinBox::NoButtons);
    // Sized for fingers: the header's buttons, and each row of days (and the day names' row).
    for (auto *button : cal->findChildren<QToolButton *>())
        button->setMinimumHeight(kTouchHeight);
    // The month list stands on the picker's own background, its rows finger-sized:
    // a popup of its own, it took neither from the calendar.
    if (auto *month = cal->findChild<QToolButton *>(QStringLiteral("qt_calendar_monthbutton")); month && month->menu()) {
        QMenu *months = month->menu();
        months->setAttribute(Qt::WA_TranslucentBackground, false);
        months->setAutoFillBackground(true);
        months->setStyleSheet(
            QStringLiteral("QMenu { background-color: %1; color: %2; border: 1px solid %3; }"
                           "QMenu::item { padding: 10px 28px; min-height: 20px; background-color: %1; color: %2; }"
                           "QMenu::item:selected { background-color: %4; color: %5; }")
                .arg(cssRgba(t.pickerBackground), cssRgba(t.pickerForeground), cssRgba(t.pickerForeground, 0.2),
                    cssRgba(t.selectedBackground), cssRgba(QColor(0xFF1C4494))));
    }
    // Days outside the range that may be chosen are drawn faint, as the disabled are.
    const auto dimOutOfRange = [cal, faint = QColor(t.pickerForeground.red(), t.pickerForeground.green(),
                                          t.pickerForeground.blue(), int(t.pickerForeground.alpha() * 0.3))](
                                   int year, int month) {
        const QDate first(year, month, 1);
        QTextCharFormat dim;
        dim.setForeground(faint);
        for (QDate d = first.addDays(-14); d <= first.addMonths(1).addDays(14); d = d.addDays(1))
            if (d < cal->minimumDate() || d > cal->maximumDate())
                cal->setDateTextFormat(d, dim);
    };
    dimOutOfRange(cal->yearShown(), cal->monthShown());
    QObject::connect(cal, &QCalendarWidget::currentPageChanged, cal, dimOutOfRange);
    if (auto *days = cal->findChild<QTableView *>(QStringLiteral("qt_calendar_calendarview"))) {
        // Seven rows (the day names and six weeks) of seven days. The calendar's own
        // least size is reckoned from its font: it is told, else it cuts the rows off.
        const QSize grid(7 * kTouchHeight + 2 * days->frameWidth(), 7 * kTouchHeight + 2 * days->frameWidth());
        days->setMinimumSize(grid);
        const QWidget *bar = cal->findChild<QWidget *>(QStringLiteral("qt_calendar_navigationbar"));
        const int barHeight = bar ? std::max(bar->sizeHint().height(), kTouchHeight) : kTouchHeight;
        cal->setMinimumSize(std::max(grid.width(), cal->minimumSizeHint().width()), grid.height() + barHeight);
    }
}
}

QString materialDatePickerStyleSheet(const DatePickerTheme &t)
{
    const QColor selectedText(0xFF1C4494);
    const QColor headerFg(0xFF1C4494);
    const QColor headerText = t.headerTextStyle.colorOr(headerFg);
    QString s;
    s += QStringLiteral("QCalendarWidget QWidget#qt_calendar_navigationbar { background-color: %1; }\n")
             .arg(cssRgba(t.headerBackground));
    s += QStringLiteral("QCalendarWidget QToolButton { color: %1; background: transparent; %2 }\n")
             .arg(cssRgba(headerText), t.headerTextStyle.styleSheet().remove(QRegularExpression(QStringLiteral("color: [^;]*;"))));
    s += QStringLiteral("QCalendarWidget QToolButton::menu-indicator { image: none; }\n");
    // Pressed, or with its menu open, the month keeps its header: a tint, never a black box.
    s += QStringLiteral("QCalendarWidget QToolButton:pressed, QCalendarWidget QToolButton:checked, "
                        "QCalendarWidget QToolButton:hover { background-color: %1; border: none; border-radius: 4px; }\n")
             .arg(cssRgba(headerText, 0.12));
    // The year's field, while typed in, in the header's type and colours.
    s += QStringLiteral("QCalendarWidget QSpinBox { color: %1; background-color: %2; border: none; %3 "
                        "selection-background-color: %4; selection-color: %1; }\n")
             .arg(cssRgba(headerText), cssRgba(t.headerBackground),
                 t.headerTextStyle.styleSheet().remove(QRegularExpression(QStringLiteral("color: [^;]*;"))),
                 cssRgba(headerText, 0.2));
    s += QStringLiteral("QCalendarWidget QAbstractItemView { background-color: %1; color: %2; "
                        "selection-background-color: %3; selection-color: %4; }\n")
             .arg(cssRgba(t.pickerBackground), cssRgba(t.pickerForeground), cssRgba(t.selectedBackground), cssRgba(selectedText));
    s += QStringLiteral("QCalendarWidget QAbstractItemView:disabled { color: %1; }\n")
             .arg(cssRgba(t.pickerForeground, 0.3));
    // Actions of the kit's size: 40 high.
    s += QStringLiteral("QPushButton { color: %1; background: transparent; border: none; border-radius: 8px; "
                        "padding: 8px 16px; min-height: 24px; min-width: 56px; }\n")
             .arg(cssRgba(t.actionColor));
    s += QStringLiteral("QPushButton:hover { background-color: %1; }\n").arg(cssRgba(t.actionColor, 0.04));
    s += QStringLiteral("QPushButton:focus, QPushButton:pressed { background-color: %1; }\n")
             .arg(cssRgba(t.actionColor, 0.12));
    return s;
}

QWidget *wrapInMaterialDatePickerTheme(QWidget *child, const DatePickerTheme &theme)
{
    if (!child)
        return child;
    child->setStyleSheet(materialDatePickerStyleSheet(theme));
    if (auto *cal = qobject_cast<QCalendarWidget *>(child))
        styleCalendar(cal, theme);
    if (auto *edit = qobject_cast<QDateEdit *>(child)) {
        edit->setLocale(FFLocalizations::of().locale());
        edit->setCalendarPopup(true);
        if (QCalendarWidget *cal = edit->calendarWidget()) {
            cal->setStyleSheet(materialDatePickerStyleSheet(theme));
            styleCalendar(cal, theme);
        }
    }
    for (QCalendarWidget *cal : child->findChildren<QCalendarWidget *>())
        styleCalendar(cal, theme);
    return child;
}

QString cssRgba(const QColor &c, double opacity)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(c.red())
        .arg(c.green())
        .arg(c.blue())
        .arg(QString::number(c.alphaF() * opacity, 'f', 2));
}

void paintRoundedBorder(
    QPainter &p, const QRectF &rect, const QColor &border, int width, double radius, std::optional<QColor> fill)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    if (fill) {
        p.setPen(Qt::NoPen);
        p.setBrush(*fill);
        p.drawRoundedRect(rect, radius, radius);
    }
    const double half = width / 2.0;
    p.setPen(QPen(border, width));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(rect.adjusted(half, half, -half, -half), radius - half, radius - half);
    p.restore();
}

void makeSeeThroughScroll(QScrollArea *area)
{
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
}
