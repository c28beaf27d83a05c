/*
 * Shows one short message at a time per window as a label placed over the window, a child of it.
 * The bar follows the window's size through an event filter, is found again by scanning the
 * window's children for a visible bar, and is deleted when closed, either by its timer after the
 * given duration or when the next bar replaces it.
 */
#include "ui/components/snack_bar.h"

#include "ui/tessel/message_label.h"
#include "ui/tessel/tessel_theme.h"

#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QTimer>

namespace {
const char kName[] = "SnackBar";

class SnackBar : public MessageLabel
{
public:
    SnackBar(QWidget *window, const QString &text)
        : MessageLabel(text, window)
    {
        setObjectName(QLatin1String(kName));
        // Closing deletes the bar, so a closed bar leaves no child behind.
        setAttribute(Qt::WA_DeleteOnClose);
        setMargin(14);
        TextStyle style;
        style.fontSize = 16;
        setFont(style.font());
        setStyleSheet(QStringLiteral("QLabel { color: white; background: #323232; border-radius: 4px; }"));
        // The window's resizes and layout requests reach eventFilter, which places the bar again.
        window->installEventFilter(this);
        place();
    }

    void place()
    {
        QWidget *w = parentWidget();
        // Example: a window 500 wide gives a bar 468 wide at x = 16; from 672 up the width stays
        // at 640; the bar's bottom sits 16 above the window's.
        const int width = qMin(w->width() - 32, 640);
        resize(width, heightForWidth(width));
        move((w->width() - width) / 2, w->height() - height() - 16);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A new size of the window, or a new text (its geometry asks the window's layout again).
        if (watched == parentWidget() && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest))
            place();
        return MessageLabel::eventFilter(watched, event);
    }
};

SnackBar *current(QWidget *context)
{
    if (!context)
        return nullptr;
    // Only direct children of the window are searched, and hidden bars are skipped.
    for (QObject *child : context->window()->children())
        if (auto *bar = dynamic_cast<SnackBar *>(child); bar && !bar->isHidden())
            return bar;
    return nullptr;
}
}

void showSnackBar(QWidget *context, const QString &text, int durationMs)
{
    if (!context)
        return;
    hideCurrentSnackBar(context);
    auto *bar = new SnackBar(context->window(), text);
    bar->show();
    bar->raise();
    QPointer<SnackBar> guard(bar);
    // The timer is tied to the bar, and the guard checks the bar still exists before closing it.
    QTimer::singleShot(durationMs, bar, [guard] {
        if (guard)
            guard->close();
    });
}

void showSnackBar(QWidget *context, const QString &text, int durationMs, const QColor &textColour,
    const QColor &background)
{
    showSnackBar(context, text, durationMs);
    // current finds the bar just shown, as the previous one was hidden first.
    if (SnackBar *bar = current(context))
        bar->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: 4px; }")
                               .arg(textColour.name(), background.name()));
}

void hideCurrentSnackBar(QWidget *context)
{
    if (SnackBar *bar = current(context)) {
        // Hidden first, so current no longer finds it even before the deletion that close starts.
        bar->hide();
        bar->close();
    }
}

QString currentSnackBarText(QWidget *context)
{
    SnackBar *bar = current(context);
    return bar ? bar->text() : QString();
}
