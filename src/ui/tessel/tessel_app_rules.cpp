#include "ui/tessel/tessel_app_rules.h"

#include "ui/tessel/ff_localizations.h"

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QScrollBar>
#include <QWheelEvent>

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

class AppRules : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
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
        if (!widget || !wheelChangesValue(widget))
            return false;
        if (type == QEvent::Polish) {
            // A field the wheel would focus takes the focus by a tap or the keyboard only.
            if (widget->focusPolicy() == Qt::WheelFocus)
                widget->setFocusPolicy(Qt::StrongFocus);
            return false;
        }
        if (widget->hasFocus())
            return false;
        // Not taken here: the application hands it on to the parents, up to the
        // page's scrolling area.
        event->ignore();
        return true;
    }
};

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
