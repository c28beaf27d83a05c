#include "ui/tessel/tessel_dialog.h"

#include "ui/tessel/message_label.h"
#include "ui/tessel/nav/ff_router.h"
#include "ui/tessel/tessel_app_rules.h"
#include "ui/tessel/tessel_theme.h"
#include "ui/tessel/tessel_utils.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QInputMethod>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
constexpr int kEdge = 24;        // the least space between the card and the page's edges
constexpr int kMaxCardWidth = 560;
constexpr int kMinCardWidth = 280;
constexpr int kLeastBodyHeight = 80; // what a body scrolled in a low window still shows

// A dialog's body in its card: whole while the window has room for it,
// scrolled by a drag (or the wheel) where the window is lower, so that the
// buttons never lie over it. No bar: a bar that came and went with the room
// narrowed the body under its own contents.
class BodyScroll : public QScrollArea
{
public:
    explicit BodyScroll(QWidget *parent)
        : QScrollArea(parent)
    {
        setObjectName(QStringLiteral("TesselDialogBody"));
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setProperty(kScrollsByDragOnly, true);
        makeSeeThroughScroll(this);
    }

    // The body's whole size: what it would like, and never less than its least
    // (a calendar's days are told their least size).
    QSize sizeHint() const override
    {
        if (!widget())
            return QSize();
        return widget()->sizeHint().expandedTo(widget()->minimumSizeHint()).expandedTo(widget()->minimumSize());
    }
    QSize minimumSizeHint() const override
    {
        if (!widget())
            return QSize();
        const QSize least = widget()->minimumSizeHint();
        return QSize(least.width(), qMin(least.height(), kLeastBodyHeight));
    }
    bool hasHeightForWidth() const override { return widget() && widget()->hasHeightForWidth(); }
    int heightForWidth(int width) const override { return widget() ? widget()->heightForWidth(width) : -1; }
};

// What the dialog lies in: the innermost widget around `context` that covers
// the whole router page holding it (the page, or a view filling it), else the
// window. So the dialog covers the page and stays a child of its context.
QWidget *hostOf(QWidget *context)
{
    if (!context)
        return nullptr;
    QWidget *page = FFRouter::pageOf(context);
    if (!page)
        return context->window();
    QWidget *host = nullptr;
    for (QWidget *w = context; w != page; w = w->parentWidget()) {
        // Nothing that scrolls: the dialog would scroll with it.
        if (qobject_cast<QAbstractScrollArea *>(w))
            host = nullptr;
        if (!host && w->mapTo(page, QPoint(0, 0)) == QPoint(0, 0) && w->size() == page->size())
            host = w;
    }
    return host ? host : page;
}
}

TesselDialog::TesselDialog(QWidget *context, const QString &title, const QString &text)
    : TesselOverlay(hostOf(context))
{
    setWindowTitle(title);
    const TesselTheme &theme = TesselTheme::of(context);
    m_cardColor = theme.secondaryBackground();

    m_card = new QFrame(this);
    m_card->setObjectName(QStringLiteral("TesselDialogCard"));
    m_card->setAttribute(Qt::WA_StyledBackground);
    m_cardLayout = new QVBoxLayout(m_card);
    m_cardLayout->setContentsMargins(kEdge, kEdge, kEdge, 16);
    m_cardLayout->setSpacing(16);

    m_title = new QLabel(title, m_card);
    m_title->setObjectName(QStringLiteral("TesselDialogTitle"));
    m_title->setWordWrap(true);
    m_title->setStyleSheet(theme.headlineSmall().override({ .color = theme.primaryText() }).styleSheet());
    m_title->setVisible(!title.isEmpty());
    m_cardLayout->addWidget(m_title);

    m_text = new MessageLabel(text, m_card);
    m_text->setObjectName(QStringLiteral("TesselDialogText"));
    m_text->setStyleSheet(theme.bodyMedium().override({ .color = theme.primaryText() }).styleSheet());
    m_text->setVisible(!text.isEmpty());
    m_cardLayout->addWidget(m_text);

    m_buttonRow = new QHBoxLayout;
    m_buttonRow->setSpacing(8);
    m_buttonRow->addStretch(1);
    m_cardLayout->addLayout(m_buttonRow);

    auto *outer = new QVBoxLayout(this);
    outer->setObjectName(QStringLiteral("TesselDialogLayer"));
    outer->addWidget(m_card);
    setPlacement(Placement::centre);
    styleCard();
}

TesselDialog::~TesselDialog() = default;

TesselDialog *TesselDialog::alert(QWidget *context, const QString &objectName, const QString &title,
    const QString &text, const QString &buttonText, bool barrierDismissible)
{
    auto *dialog = new TesselDialog(context, title, text);
    dialog->setObjectName(objectName);
    dialog->setBarrierDismissible(barrierDismissible);
    QPushButton *ok = dialog->addButton(buttonText, QDialog::Accepted, ButtonLook::filled, objectName + QStringLiteral("Ok"));
    ok->setDefault(true); // Enter closes it
    return dialog;
}

QString TesselDialog::title() const
{
    return m_title->text();
}

QString TesselDialog::text() const
{
    return m_text->text();
}

void TesselDialog::setBody(QWidget *body)
{
    if (m_bodyScroll)
        m_bodyScroll->deleteLater();
    m_bodyScroll = nullptr;
    m_body = body;
    if (body) {
        auto *scroll = new BodyScroll(m_card);
        scroll->setWidget(body);
        m_bodyScroll = scroll;
        // Between the text and the buttons.
        m_cardLayout->insertWidget(m_cardLayout->indexOf(m_text) + 1, scroll);
    }
    followHost();
}

QPushButton *TesselDialog::addButton(const QString &text, int result, ButtonLook look, const QString &objectName)
{
    const TesselTheme &theme = TesselTheme::of(this);
    auto *b = new QPushButton(text, m_card);
    b->setObjectName(objectName);
    b->setCursor(Qt::PointingHandCursor);
    b->setAutoDefault(false);
    // The kit's button: 40 high, corners of 8, the label in the title-small style.
    b->setMinimumSize(88, 40);
    const QString label = theme.titleSmall()
                              .override({ .color = look == ButtonLook::filled ? QColor(Qt::white) : theme.primaryText() })
                              .styleSheet();
    const QColor fill = look == ButtonLook::filled ? theme.primary() : QColor(Qt::transparent);
    const QString edge = look == ButtonLook::filled ? QStringLiteral("none")
                                                    : QStringLiteral("1px solid %1").arg(cssRgba(theme.primaryText(), 0.6));
    b->setStyleSheet(QStringLiteral("QPushButton { %1 background-color: %2; border: %3; border-radius: 8px; "
                                    "padding: 0px 20px; }"
                                    "QPushButton:pressed { background-color: %4; }"
                                    "QPushButton:focus { border: 2px solid %5; }")
                         .arg(label, cssRgba(fill), edge,
                             look == ButtonLook::filled ? cssRgba(theme.primary().darker(115)) : cssRgba(theme.primaryText(), 0.12),
                             cssRgba(theme.primaryText())));
    if (result != keepOpen)
        connect(b, &QPushButton::clicked, this, [this, result] { done(result); });
    m_buttonRow->addWidget(b);
    m_buttons.append(b);
    return b;
}

void TesselDialog::setPlacement(Placement placement)
{
    m_placement = placement;
    auto *outer = static_cast<QVBoxLayout *>(layout());
    if (placement == Placement::bottom) {
        outer->setContentsMargins(0, kEdge, 0, 0);
        outer->setAlignment(m_card, Qt::AlignBottom);
    } else {
        outer->setContentsMargins(kEdge, kEdge, kEdge, kEdge);
        outer->setAlignment(m_card, Qt::AlignCenter);
    }
    styleCard();
    followHost();
}

void TesselDialog::setCardColor(const QColor &color)
{
    m_cardColor = color;
    styleCard();
}

void TesselDialog::styleCard()
{
    const QString corners = m_placement == Placement::bottom
        ? QStringLiteral("border-top-left-radius: 12px; border-top-right-radius: 12px;")
        : QStringLiteral("border-radius: 12px;");
    m_card->setStyleSheet(
        QStringLiteral("#TesselDialogCard { background-color: %1; %2 }").arg(cssRgba(m_cardColor), corners));
}

void TesselDialog::followHost()
{
    QWidget *host = parentWidget();
    if (!host)
        return;
    TesselOverlay::followHost();
    // The overlay lies over what is shown of its host.
    const int room = qMax(0, width() - 2 * kEdge);
    if (m_placement == Placement::bottom) {
        m_card->setMinimumWidth(0);
        m_card->setMaximumWidth(QWIDGETSIZE_MAX);
    } else if (m_body) {
        // As wide as its body needs, never wider than the page.
        m_card->setMinimumWidth(0);
        m_card->setMaximumWidth(room);
    } else {
        m_card->setFixedWidth(qBound(qMin(kMinCardWidth, room), room, kMaxCardWidth));
    }
    m_card->setMaximumHeight(qMax(0, height() - (m_placement == Placement::bottom ? kEdge : 2 * kEdge)));
}

void TesselDialog::pressed(QMouseEvent *event)
{
    if (m_card->geometry().contains(event->position().toPoint())) {
        // A tap on the card beside its controls hides the on-screen keyboard.
        if (QInputMethod *im = QGuiApplication::inputMethod())
            im->hide();
        return;
    }
    if (m_barrierDismissible)
        reject();
}

void TesselDialog::keyPressed(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Back) {
        if (m_barrierDismissible)
            reject();
    } else if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        QDialog::keyPressEvent(event); // the default button
        event->accept();
    }
}
