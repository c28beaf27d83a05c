#include "ui/tessel/tessel_app_rules.h"

#include "ui/tessel/ff_localizations.h"
#include "ui/tessel/nav/ff_router.h"
#include "ui/tessel/tessel_theme.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QCalendarWidget>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollArea>
#include <QScroller>
#include <QScrollerProperties>
#include <QTextEdit>
#include <QApplication>
#include <QGuiApplication>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QList>
#include <QPointer>
#include <QScrollBar>
#include <QWheelEvent>
#include <utility>

namespace {

// Whether the wheel over `widget` would change a value it holds: a drop-down,
// a spin box (dates and times too) or a slider; a scroll bar is no such field.
bool wheelChangesValue(const QWidget *widget)
{
    if (!widget)
        return false;
    if (qobject_cast<const QComboBox *>(widget) || qobject_cast<const QAbstractSpinBox *>(widget))
        return true;
    return qobject_cast<const QAbstractSlider *>(widget) && !qobject_cast<const QScrollBar *>(widget);
}

// Whether a finger drag should scroll `area`: anything that scrolls, but not a
// text field (a drag there selects text), a calendar's days (they never
// scroll) or an area whose bars are both switched off, unless it asks for the
// drag (a strip too low for a bar, which a drag alone scrolls).
bool scrollsByDrag(const QAbstractScrollArea *area)
{
    if (area->property(kScrollsByDragOnly).toBool())
        return true;
    if (qobject_cast<const QPlainTextEdit *>(area) || qobject_cast<const QTextEdit *>(area))
        return false;
    if (qobject_cast<const QAbstractItemView *>(area)) {
        for (const QWidget *w = area->parentWidget(); w; w = w->parentWidget())
            if (qobject_cast<const QCalendarWidget *>(w))
                return false;
    }
    return area->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff
        || area->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff;
}

// Whether `widget` lies on (or over) a students' page of the kiosk, whose
// keys are a scanner's: Tab and Enter end codes there.
bool onStudentsPage(const QWidget *widget)
{
    const FFRouter *router = FFRouter::of(widget);
    if (!router || router->window() != widget->window())
        return false;
    const FFRoute *route = router->route(router->currentRouteName());
    return route && route->studentPage;
}

// Whether `widget` is a scrolling area's view.
bool isViewport(const QWidget *widget)
{
    const auto *area = qobject_cast<const QAbstractScrollArea *>(widget->parentWidget());
    return area && area->viewport() == widget;
}

// A list's view, whose rows the press landed on.
bool isListView(const QWidget *widget)
{
    return isViewport(widget) && qobject_cast<const QAbstractItemView *>(widget->parentWidget());
}

// Whether a drag is what `widget` takes from a finger or a pointer, not a tap:
// a slider or a scroll bar, a text field (a drag selects there), a label whose
// text is selected so, or a scrolling area's own view (the area scrolls, or
// takes a pull); a list's view is a list of choices.
bool takesDrags(const QWidget *widget)
{
    if (qobject_cast<const QAbstractSlider *>(widget) || qobject_cast<const QLineEdit *>(widget)
        || qobject_cast<const QAbstractSpinBox *>(widget))
        return true;
    if (auto *label = qobject_cast<const QLabel *>(widget))
        return label->textInteractionFlags() & Qt::TextSelectableByMouse;
    return isViewport(widget) && !isListView(widget);
}

// Whether `widget` shows where the keyboard is by itself: a text field's caret.
bool showsOwnCaret(const QWidget *widget)
{
    return qobject_cast<const QLineEdit *>(widget) || qobject_cast<const QAbstractSpinBox *>(widget)
        || qobject_cast<const QPlainTextEdit *>(widget) || qobject_cast<const QTextEdit *>(widget);
}

// The mark of the control that the keyboard took to, shown while it has a
// focus the keyboard gave (Tab), never for a tap: a ring around it, 2 px off
// its edge, over what lies beside it, in two tones (the theme's mark outside,
// its opposite inside), one of which stands out at 3:1 from any ground. Drawn
// there, not on the control, it stands out whatever the control's fill and
// edge (an orange button, a grey one, a switch with a dark rim).
class FocusMark : public QWidget
{
public:
    FocusMark()
    {
        setObjectName(QStringLiteral("KeyboardFocusMark"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }

    QWidget *control() const { return m_control; }

    void follow(QWidget *control)
    {
        leave();
        m_control = control;
        // Beside the control, in the nearest widget around it with room for
        // the ring, short of a scrolling area's view (which shows it scrolled)
        // and of the window; a window of its own holds it inside its edge.
        QWidget *holder = control->isWindow() ? control : control->parentWidget();
        while (!holder->isWindow() && !isViewport(holder) && !hasRoom(holder))
            holder = holder->parentWidget();
        setParent(holder);
        for (QWidget *w = control; w && w != holder; w = w->parentWidget()) {
            w->installEventFilter(this);
            m_chain.append(w);
        }
        place();
        show();
    }

    void leave()
    {
        hide();
        for (const QPointer<QWidget> &w : std::as_const(m_chain))
            if (w)
                w->removeEventFilter(this);
        m_chain.clear();
        m_control = nullptr;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (type == QEvent::Move || type == QEvent::Resize || type == QEvent::ZOrderChange)
            place();
        else if (type == QEvent::Hide || type == QEvent::ParentChange)
            leave();
        return QWidget::eventFilter(watched, event);
    }

    void paintEvent(QPaintEvent *) override
    {
        const QColor outer = TesselTheme::of(this).focusMark();
        const QColor inner = outer.lightnessF() < 0.5 ? QColor(Qt::white) : QColor(Qt::black);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(Qt::NoBrush);
        if (m_control && m_control->isWindow()) {
            p.setPen(QPen(outer, 3));
            p.drawRoundedRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), 6, 6);
            return;
        }
        p.setPen(QPen(outer, 2));
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 9, 9);
        p.setPen(QPen(inner, 2));
        p.drawRoundedRect(QRectF(rect()).adjusted(3, 3, -3, -3), 7, 7);
    }

private:
    QRect around(const QWidget *holder) const
    {
        const int r = kFocusMarkReach;
        return QRect(m_control->mapTo(holder, QPoint()), m_control->size()).adjusted(-r, -r, r, r);
    }
    bool hasRoom(const QWidget *holder) const { return holder->rect().contains(around(holder)); }

    void place()
    {
        QWidget *holder = parentWidget();
        if (!m_control || !holder)
            return;
        setGeometry(m_control->isWindow() ? m_control->rect() : around(holder));
        raise();
    }

    QPointer<QWidget> m_control;
    QList<QPointer<QWidget>> m_chain; // the control and the widgets between it and the mark's holder
};

class AppRules : public QObject
{
public:
    using QObject::QObject;

protected:
    bool keyboardRules(QObject *watched, QEvent *event);
    bool fingerRules(QWidget *receiver, QMouseEvent *event);
    void letFingersScroll(QAbstractScrollArea *area);
    void notePress(QWidget *receiver, QPointF at);
    void releasePress(const QWidget *viewport);
    void endPressAway(QWidget *pressed);
    QPointer<FocusMark> m_mark;
    // The widget a press went to, while the finger is down.
    QPointer<QWidget> m_pressed;
    // Where that press landed (global), whether the finger has since gone
    // past the tap distance, and whether its control was told the press ended.
    QPointF m_pressAt;
    bool m_moved = false;
    bool m_ended = false;
    bool m_endingAway = false;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (type == QEvent::KeyPress || type == QEvent::FocusIn || type == QEvent::FocusOut)
            return keyboardRules(watched, event);
        if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick
            || type == QEvent::MouseButtonRelease || type == QEvent::MouseMove)
            return watched->isWidgetType() && !m_endingAway
                && fingerRules(static_cast<QWidget *>(watched), static_cast<QMouseEvent *>(event));
        if (type == QEvent::Show) {
            // Shown again, as a list whose drop-down set its bars after it was
            // first polished: then the bars it has now decide.
            if (auto *area = qobject_cast<QAbstractScrollArea *>(watched); area && scrollsByDrag(area))
                letFingersScroll(area);
            return false;
        }
        if (type != QEvent::Wheel && type != QEvent::Polish)
            return false;
        // Before it is first shown, a label that was left to guess shows its text as written: names,
        // sessions, schools, notes and messages come from the server or a person. Markup is
        // shown as markup only where a label asks for rich text (its data escaped).
        if (auto *label = qobject_cast<QLabel *>(watched); label && type == QEvent::Polish) {
            if (label->textFormat() == Qt::AutoText)
                label->setTextFormat(Qt::PlainText);
            return false;
        }
        auto *widget = qobject_cast<QWidget *>(watched);
        if (auto *area = qobject_cast<QAbstractScrollArea *>(widget); area && type == QEvent::Polish) {
            if (scrollsByDrag(area))
                letFingersScroll(area);
            // Tab goes from control to control: an area that scrolls widgets (a
            // page, a column, a dialog's body) is no stop of its own, which
            // would show nothing and take no Return; a list or a text box is a
            // control, which Tab leaves (it types no Tab into its text).
            if (qobject_cast<QScrollArea *>(area))
                area->setFocusPolicy(Qt::NoFocus);
            if (auto *box = qobject_cast<QPlainTextEdit *>(area))
                box->setTabChangesFocus(true);
            if (auto *box = qobject_cast<QTextEdit *>(area))
                box->setTabChangesFocus(true);
            return false;
        }
        if (!widget || !wheelChangesValue(widget))
            return false;
        if (type == QEvent::Polish) {
            // A field the wheel would focus takes the focus by a tap or the keyboard only.
            if (widget->focusPolicy() == Qt::WheelFocus)
                widget->setFocusPolicy(Qt::StrongFocus);
            return false;
        }
        // Focused or not (a drop-down keeps the focus after a pick): not taken
        // here; the application hands it on to the parents, up to the page's
        // scrolling area. An open list is a view of its own and scrolls.
        event->ignore();
        return true;
    }
};

// A finger drag scrolls the area, kinetically, whether the screen sends touch
// points (taken as the pointer they also make) or presses and moves of a
// pointer. The press reaches the control under the finger at once, so a tap
// is a tap; once the drag starts, the control is told the press ended away
// from it (the scroller itself tells nothing when the press went through at
// once, and takes the real release): a drag never becomes a tap, a long
// press or a repeated press of what it started on, nor leaves it pressed.
void AppRules::letFingersScroll(QAbstractScrollArea *area)
{
    QWidget *viewport = area->viewport();
    if (!viewport || QScroller::hasScroller(viewport))
        return;
    QScroller::grabGesture(viewport, QScroller::LeftMouseButtonGesture);
    QScroller *scroller = QScroller::scroller(viewport);
    QScrollerProperties props = scroller->scrollerProperties();
    props.setScrollMetric(QScrollerProperties::MousePressEventDelay, 0.0);
    const QVariant off = QVariant::fromValue(QScrollerProperties::OvershootAlwaysOff);
    const QVariant pull = QVariant::fromValue(QScrollerProperties::OvershootAlwaysOn);
    // An area whose content is pulled down to refresh it follows the finger past its top.
    const bool pulls = area->property("pullToRefresh").toBool();
    props.setScrollMetric(QScrollerProperties::HorizontalOvershootPolicy, off);
    props.setScrollMetric(QScrollerProperties::VerticalOvershootPolicy, pulls ? pull : off);
    if (pulls)
        props.setScrollMetric(QScrollerProperties::OvershootDragResistanceFactor, 1.0);
    scroller->setScrollerProperties(props);
    connect(scroller, &QScroller::stateChanged, this, [this, viewport = QPointer<QWidget>(viewport)](QScroller::State state) {
        if (state != QScroller::Dragging || !viewport)
            return;
        releasePress(viewport);
        // The innermost area the finger drags owns the drag: the areas around
        // it keep still (a strip dragged sideways pulls no list down).
        for (QWidget *w = viewport->parentWidget(); w; w = w->parentWidget())
            if (QScroller::hasScroller(w) && QScroller::scroller(w)->state() != QScroller::Inactive)
                QScroller::scroller(w)->stop();
    });
}

// A press goes to the widget under the finger, then on to the parents of one
// that does not take it: the last widget it reached is the one that took it.
void AppRules::notePress(QWidget *receiver, QPointF at)
{
    m_pressed = receiver;
    m_pressAt = at;
    m_moved = false;
    m_ended = false;
}

// A press that moves past the tap distance is a drag, never a choice, whether
// something scrolls under it or not (a list that fits scrolls nothing): as the
// finger passes that distance its control is told the press ended away from
// it, and the rest of the drag and its release reach nothing; a list, menu or
// picker window under it (a menu's rows are no widgets) takes no release.
// Controls that take a drag themselves (a slider, a text field) keep it.
bool AppRules::fingerRules(QWidget *receiver, QMouseEvent *event)
{
    const QEvent::Type type = event->type();
    // The second press of a double tap may come as a double click alone.
    if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) {
        if (event->button() == Qt::LeftButton)
            notePress(receiver, event->globalPosition());
        return false;
    }
    const bool held = type == QEvent::MouseMove ? bool(event->buttons() & Qt::LeftButton)
                                                : event->button() == Qt::LeftButton;
    if (!held)
        return false;
    if (!m_moved && m_pressed && pastTapDistance(receiver, event->globalPosition() - m_pressAt)) {
        m_moved = true;
        if (!m_pressed->isWindow() && !takesDrags(m_pressed)) {
            m_ended = true;
            endPressAway(m_pressed);
        }
    }
    const bool dragged = m_moved && (m_ended || !takesDrags(receiver));
    if (type == QEvent::MouseButtonRelease) {
        m_pressed = nullptr;
        m_moved = m_ended = false;
        return dragged;
    }
    return m_ended;
}

// Tells `pressed` its press ended far outside it. A list's view hears it as
// its list does (through the view's own handling, as the rows are no widgets).
void AppRules::endPressAway(QWidget *pressed)
{
    const QPointF away(-QWIDGETSIZE_MAX, -QWIDGETSIZE_MAX);
    QMouseEvent release(QEvent::MouseButtonRelease, away, away, away, Qt::LeftButton, Qt::NoButton,
        QGuiApplication::keyboardModifiers());
    if (isListView(pressed)) {
        m_endingAway = true;
        QCoreApplication::sendEvent(pressed, &release);
        m_endingAway = false;
        return;
    }
    static_cast<QObject *>(pressed)->event(&release);
}

// The press of a drag under `viewport` ends away from what took it, as a
// release far outside it, straight to that widget past every filter (the
// scroller would take it for the finger). A scrolling area's own view (its
// viewport) and a window are left alone: the area copes, and a popup window
// closes at a release.
void AppRules::releasePress(const QWidget *viewport)
{
    QPointer<QWidget> pressed = std::exchange(m_pressed, nullptr);
    const auto *area = pressed ? qobject_cast<const QAbstractScrollArea *>(pressed->parentWidget()) : nullptr;
    if (!pressed || pressed->isWindow() || (area && area->viewport() == pressed))
        return;
    if (pressed != viewport && !viewport->isAncestorOf(pressed) && !pressed->isAncestorOf(viewport))
        return;
    endPressAway(pressed);
}

// Staff pages from the keyboard: a focused button answers Return as it
// answers Space, and the control the keyboard took to shows a focus mark.
bool AppRules::keyboardRules(QObject *watched, QEvent *event)
{
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget)
        return false;
    if (event->type() == QEvent::FocusOut) {
        if (m_mark && m_mark->control() == widget)
            m_mark->leave();
        return false;
    }
    if (event->type() == QEvent::FocusIn) {
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        const bool byKeyboard = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason;
        if (byKeyboard && !showsOwnCaret(widget) && !onStudentsPage(widget)) {
            if (!m_mark)
                m_mark = new FocusMark;
            m_mark->follow(widget);
        }
        return false;
    }
    const auto *key = static_cast<QKeyEvent *>(event);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    if (!enter || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier || key->isAutoRepeat()
        || !widget->hasFocus() || !widget->isEnabled() || onStudentsPage(widget))
        return false;
    // The focused one, in a dialog too: the one its mark shows, not the
    // dialog's default button.
    if (auto *button = qobject_cast<QAbstractButton *>(widget)) {
        button->animateClick();
        return true;
    }
    if (auto *combo = qobject_cast<QComboBox *>(widget)) {
        combo->showPopup();
        return true;
    }
    return false;
}

// The distance at which a finger's drag starts to scroll, in metres, as the
// scrolling areas take it: the same distance ends a tap.
qreal dragStartMetres()
{
    static const qreal metres = QScrollerProperties().scrollMetric(QScrollerProperties::DragStartDistance).toReal();
    return metres;
}

QPointF pixelsPerMetre(const QWidget *widget)
{
    const QScreen *screen = widget ? widget->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return QPointF(96 / 0.0254, 96 / 0.0254);
    return QPointF(screen->physicalDotsPerInchX() / 0.0254, screen->physicalDotsPerInchY() / 0.0254);
}

QPointer<AppRules> &installedRules()
{
    static QPointer<AppRules> rules;
    return rules;
}
}

void applyTesselAppRules(QApplication &app)
{
    // Every text is English: so are month and day names, whatever the machine speaks.
    QLocale::setDefault(FFLocalizations::of().locale());
    QPointer<AppRules> &rules = installedRules();
    if (!rules) {
        rules = new AppRules(&app);
        app.installEventFilter(rules);
    }
}

bool pastTapDistance(const QWidget *widget, QPointF moved)
{
    const QPointF ppm = pixelsPerMetre(widget);
    return qAbs(moved.x() / ppm.x()) + qAbs(moved.y() / ppm.y()) > dragStartMetres();
}

qreal tapDistance(const QWidget *widget)
{
    return dragStartMetres() * pixelsPerMetre(widget).y();
}
