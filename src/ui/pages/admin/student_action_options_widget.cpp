/*
 * Draws the book and attend popup: a close button above two full-width buttons split by a line,
 * inside a rounded, shadowed card of fixed size. Each button hands its action to the model's act,
 * which writes, shows the success sheet and emits closeRequested. closeRequested is connected to
 * closePopup, which closes the surrounding overlay. While an action runs, both buttons are
 * disabled; a failed write enables them again and shows a snack bar.
 */
#include "ui/pages/admin/student_action_options_widget.h"

#include "ui/components/admin_common.h"
#include "ui/components/page_common.h"
#include "ui/components/snack_bar.h"
#include "ui/tessel/ff_button_widget.h"
#include "ui/tessel/tessel_icon_button.h"
#include "ui/tessel/tessel_theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

StudentActionOptionsWidget::StudentActionOptionsWidget(
    qint64 sessionId, qint64 personId, QString sessionDate, qint64 attendValue, qint64 bookValue, QWidget *parent)
    : QWidget(parent)
    , m_model(createModel<StudentActionOptionsModel>(this, nullptr, [&] {
        // The factory lambda captures by reference, so it has to run inside createModel while the
        // constructor's arguments still exist; sessionDate is moved into the target.
        return new StudentActionOptionsModel({ sessionId, personId, std::move(sessionDate), attendValue, bookValue });
    }))
{
    setObjectName(QStringLiteral("StudentActionOptions"));
    setFixedSize(210, 150);
    const TesselTheme &theme = TesselTheme::of(this);
    castShadow(this, 10, QColor(0, 0, 0, 0x40));

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(2, 2, 2, 6);
    column->setSpacing(0);
    auto *top = new QHBoxLayout;
    top->addStretch(1);
    const QPointer<StudentActionOptionsWidget> self(this);
    auto *close = new TesselIconButton(TesselIcon::solid(0xF00D, 20, theme.primaryText()),
        [self]() -> QCoro::Task<void> {
            if (self)
                self->closePopup();
            co_return;
        },
        TesselIconButton::Style { 36, std::nullopt, std::nullopt, 0, 0 }, this);
    close->setObjectName(QStringLiteral("StudentActionClose"));
    top->addWidget(close);
    column->addLayout(top);

    FFButtonOptions o;
    o.color = theme.secondaryBackground();
    o.textStyle = ubuntuStyle(16, 500, theme.primaryText());
    o.height = 50;
    o.elevation = 0;
    // A nonzero bookValue labels the button "Book" and zero labels it "Unbook"; the attend button
    // below follows attendValue the same way.
    m_book = new FFButtonWidget(
        m_model->target().bookValue != 0 ? QStringLiteral("Book") : QStringLiteral("Unbook"), o,
        [self]() -> QCoro::Task<void> {
            if (self)
                co_await self->act(true);
        },
        this);
    m_book->setObjectName(QStringLiteral("StudentActionBook"));
    column->addWidget(m_book);
    auto *divider = new QFrame(this);
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background: %1;").arg(theme.lineColor().name()));
    column->addWidget(divider);
    m_attend = new FFButtonWidget(
        m_model->target().attendValue != 0 ? QStringLiteral("Attend") : QStringLiteral("Unattend"), o,
        [self]() -> QCoro::Task<void> {
            if (self)
                co_await self->act(false);
        },
        this);
    m_attend->setObjectName(QStringLiteral("StudentActionAttend"));
    column->addWidget(m_attend);
    connect(m_model.get(), &StudentActionOptionsModel::closeRequested, this, &StudentActionOptionsWidget::closePopup);
}

StudentActionOptionsWidget::~StudentActionOptionsWidget() = default;

QCoro::Task<void> StudentActionOptionsWidget::act(bool booking)
{
    QPointer<StudentActionOptionsWidget> self(this);
    // One action at a time: the other button waits for this one.
    m_book->setEnabled(false);
    m_attend->setEnabled(false);
    QCoro::Task<bool> acting = m_model->act(this, booking);
    const bool written = co_await acting;
    // On success the buttons stay disabled because the popup is closing; only a failure on a live
    // popup enables them and shows failedText in a snack bar.
    if (self && !written) {
        m_book->setEnabled(true);
        m_attend->setEnabled(true);
        showSnackBar(this, failedText());
    }
}

void StudentActionOptionsWidget::closePopup()
{
    // When no overlay is found for the popup, nothing closes.
    if (OverlayDialog *overlay = OverlayDialog::of(this))
        overlay->closeOverlay();
}

void StudentActionOptionsWidget::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const TesselTheme &theme = TesselTheme::of(this);
    QPainterPath path;
    // The rect is inset by 1 pixel on each side. The 2-pixel pen is centred on the path, so its
    // outer half reaches exactly the widget's edge and is not clipped.
    path.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 12, 12);
    p.fillPath(path, theme.secondaryBackground());
    p.setPen(QPen(theme.primaryText(), 2));
    p.drawPath(path);
}
