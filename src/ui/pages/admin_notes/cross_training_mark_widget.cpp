/*
 * Builds the cross-training confirmation and the overlay that shows it. The Yes and No buttons
 * hand the widget's params and their choice to the model's mark, and the model's closeRequested is
 * forwarded as the widget's own. The dialog closes on that signal, or on a tap outside the content
 * while no write runs and none has saved. open gives the content to a dialog on the context's
 * window, and waitClosed lets a caller await its end.
 */
#include "ui/pages/admin_notes/cross_training_mark_widget.h"

#include "ui/components/page_common.h"
#include "ui/pages/admin_notes/admin_notes_common.h"
#include "ui/tessel/ff_button_widget.h"
#include "ui/tessel/tessel_icon_button.h"
#include "ui/tessel/tessel_theme.h"

#include <QCoroSignal>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <memory>

namespace {
const QColor kGreen(0xFF04A24C);
const QColor kRed(0xFFE21C3D);
}

CrossTrainingMarkWidget::CrossTrainingMarkWidget(
    CrossTrainingMarkParams params, CrossTrainingMarkModel *provided, QWidget *parent)
    : QWidget(parent)
    , m_params(std::move(params))
    , m_model(createModel<CrossTrainingMarkModel>(this, provided))
{
    setObjectName(QStringLiteral("CrossTrainingMark"));
    // A fixed panel; the dialog centres it instead of stretching it over the window.
    setFixedSize(300, 180);
    const TesselTheme &theme = TesselTheme::of(this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 6, 6, 12);
    column->setSpacing(6);

    const QPointer<CrossTrainingMarkWidget> self(this);
    TesselIconButton::Style closeStyle;
    closeStyle.buttonSize = 36;
    auto *close = new TesselIconButton(TesselIcon::solid(0xF00D, 20, theme.primaryText()),
        [self]() -> QCoro::Task<void> {
            if (self && !self->m_model->busy())
                emit self->closeRequested();
            co_return;
        },
        closeStyle, this);
    close->setObjectName(QStringLiteral("CrossTrainingMarkClose"));
    column->addWidget(close, 0, Qt::AlignRight);

    TextStyle textStyle = ubuntuStyle(16, 400, theme.primaryText());
    QLabel *text = styledLabel(
        QStringLiteral("Would you also like to mark them as Attended for today's session?"), textStyle, this);
    text->setObjectName(QStringLiteral("CrossTrainingMarkText"));
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignJustify);
    // The close button sits 6 from the right edge; the text and the buttons keep
    // the 12 they have on the left.
    text->setContentsMargins(0, 0, 6, 0);
    column->addWidget(text, 1);

    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 6, 0);
    row->setSpacing(12);
    // Each button starts from the 120-wide green action options and changes only the colour;
    // `attended` is captured by value for each button.
    const auto button = [&](const QString &label, const char *name, const QColor &colour, bool attended) {
        FFButtonOptions o = greenActionButton(120);
        o.color = colour;
        auto *b = new FFButtonWidget(label, o,
            [self, attended]() -> QCoro::Task<void> {
                if (!self)
                    co_return;
                // The model gets its own copy of the params and this widget as the context for its
                // snack bar and result sheet.
                QCoro::Task<bool> done = self->m_model->mark(self->m_params, attended, self);
                co_await done;
            },
            this);
        b->setObjectName(QLatin1String(name));
        row->addWidget(b);
    };
    button(QStringLiteral("Yes"), "CrossTrainingMarkYes", kGreen, true);
    button(QStringLiteral("No"), "CrossTrainingMarkNo", kRed, false);
    column->addLayout(row);

    // Forwarded, so the dialog treats a saved addition's close request just as it treats the
    // cross.
    connect(m_model.get(), &CrossTrainingMarkModel::closeRequested, this, &CrossTrainingMarkWidget::closeRequested);
}

CrossTrainingMarkWidget::~CrossTrainingMarkWidget() = default;

void CrossTrainingMarkWidget::paintEvent(QPaintEvent *)
{
    const TesselTheme &theme = TesselTheme::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(theme.primaryText(), 2));
    p.setBrush(theme.secondaryBackground());
    // Inset by half the 2-wide pen so the whole border is drawn inside the widget.
    p.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
}

CrossTrainingDialog::CrossTrainingDialog(QWidget *window, CrossTrainingMarkWidget *content)
    : TesselOverlay(window)
    , m_content(content)
{
    setObjectName(QStringLiteral("CrossTrainingDialog"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content, 0, Qt::AlignCenter);
    connect(content, &CrossTrainingMarkWidget::closeRequested, this, &CrossTrainingDialog::closeDialog);
}

QPointer<CrossTrainingDialog> CrossTrainingDialog::open(QWidget *context, CrossTrainingMarkWidget *content)
{
    // Ours until the dialog takes it.
    std::unique_ptr<CrossTrainingMarkWidget> owned(content);
    // Without a window the unique_ptr deletes the content on return, so it never leaks.
    QWidget *window = context ? context->window() : nullptr;
    if (!window)
        return nullptr;
    // release hands the content to the dialog, whose layout reparents it.
    auto *dialog = new CrossTrainingDialog(window, owned.release());
    dialog->show();
    return dialog;
}

QCoro::Task<void> CrossTrainingDialog::waitClosed(QPointer<CrossTrainingDialog> dialog)
{
    // Checked before awaiting because the await only sees an overlayClosed emitted after it
    // starts.
    if (!dialog || dialog->isClosed())
        co_return;
    co_await qCoro(dialog.data(), &CrossTrainingDialog::overlayClosed);
}

void CrossTrainingDialog::pressed(QMouseEvent *event)
{
    // A press anywhere on the overlay first takes focus away from whichever child holds it.
    if (QWidget *f = focusWidget(); f && f != this)
        f->clearFocus();
    // Outside the content: the dialog goes without writing; a save under way keeps it.
    if (!m_content->geometry().contains(event->position().toPoint()) && !m_content->model()->busy()
        && !m_content->model()->saved())
        closeDialog();
}

QList<CrossTrainingDialog *> openCrossTrainingDialogs(const QWidget *context)
{
    return openOverlays<CrossTrainingDialog>(context);
}
