/*
 * Three static messaging mock-ups (an inbox, a conversation and a notification list) on a shared
 * MessagingPage frame: an icon bar on top, a content column, and a footer image. Each page creates
 * its own model, passes it to buildFrame and then fills content() with fixed sample texts and
 * pictures. Every button built in this file only writes a debug log line; the models keep the
 * conversation field and the notification switch's flag. The helpers in the anonymous namespace
 * build the repeated parts.
 */
#include "ui/pages/tools/messaging_mockups.h"

#include "ui/components/icon_bar_widget.h"
#include "ui/components/page_common.h"
#include "ui/pages/page_icon_bar.h"
#include "ui/pages/tools/tools_common.h"
#include "ui/tessel/ff_button_widget.h"
#include "ui/tessel/tessel_icon.h"
#include "ui/tessel/tessel_icon_button.h"
#include "ui/tessel/tessel_theme.h"
#include "ui/ui_logging.h"

#include <QDebug>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

// Every mock-up model gets an icon bar model parented to it, which buildFrame passes on to the
// page's icon bar; dispose releases it.
void MessagingModel::initState(QObject *)
{
    iconBarModel = new IconBarModel(this);
    iconBarModel->init(nullptr);
}

void MessagingModel::dispose()
{
    if (iconBarModel)
        iconBarModel->disposeModel();
}

namespace {
// Uses ubuntuStyle with the given size and weight; weight defaults to 400.
TextStyle sampleText(double size, int weight = 400)
{
    return ubuntuStyle(size, weight);
}

// Sets the object name so each sample label can be found by it.
QLabel *label(const QString &name, const QString &text, const TextStyle &style, QWidget *parent)
{
    QLabel *l = styledLabel(text, style, parent);
    l->setObjectName(name);
    return l;
}

// The one sample picture of the mock-ups, in a circle of 50.
QLabel *samplePicture(QWidget *parent)
{
    auto *picture = new QLabel(parent);
    picture->setFixedSize(50, 50);
    picture->setPixmap(kioskImage(QStringLiteral("Gi1.png"), 50, 25));
    return picture;
}

// A horizontal rule whose colour comes from the theme's alternate colour through the style sheet's
// color property.
QFrame *divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setStyleSheet(QStringLiteral("color: %1;").arg(TesselTheme::of(parent).alternate().name()));
    return line;
}

// The picture beside a name over a title: one sample entry of a list.
QHBoxLayout *sampleEntry(QWidget *parent, QWidget *lead, QLabel *top, QLabel *bottom, QWidget *trail = nullptr)
{
    // Lays out the lead on the left and, beside it, top over bottom, with the optional trail after
    // bottom; the text column takes the spare width through stretch 1.
    auto *row = new QHBoxLayout;
    row->setContentsMargins(20, 10, 20, 10);
    row->setSpacing(12);
    if (lead)
        row->addWidget(lead, 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->addWidget(top);
    auto *under = new QHBoxLayout;
    under->addWidget(bottom);
    if (trail)
        under->addWidget(trail);
    under->addStretch(1);
    texts->addLayout(under);
    row->addLayout(texts, 1);
    // parent is not used; when the returned layout is added to a layout installed on a widget, Qt
    // reparents its widgets to that widget.
    Q_UNUSED(parent);
    return row;
}
}

// Only names the page; buildFrame builds the frame later, since the subclass model it needs is
// created after this base constructor runs.
MessagingPage::MessagingPage(const QString &name, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(name);
}

// Has to be called once, from the subclass constructor, before content() is used, because it
// creates the content column.
void MessagingPage::buildFrame(MessagingModel *model)
{
    paintPageBackground(this);
    dropFocusOnTap(this);
    IconBarWidget *iconBar = nullptr;
    // pageBelowIconBar hands back the icon bar through the out pointer, which the next line names.
    QVBoxLayout *column = pageBelowIconBar(this, model->iconBarModel, &iconBar);
    iconBar->setObjectName(QStringLiteral("MessagingIconBar"));

    m_content = new QVBoxLayout;
    m_content->setContentsMargins(0, 10, 0, 0);
    m_content->setSpacing(6);
    // Stretch 1 lets the content take the free height and keeps the footer at the bottom.
    column->addLayout(m_content, 1);

    auto *footer = new QLabel(this);
    footer->setObjectName(QStringLiteral("MessagingFooter"));
    const QPixmap banner(QStringLiteral(":/images/Powered_by_VARN_v2.png"));
    // If the resource image cannot be loaded, the footer stays an empty label; otherwise the image
    // is scaled to 200 wide, keeping its aspect ratio.
    if (!banner.isNull())
        footer->setPixmap(banner.scaledToWidth(200, Qt::SmoothTransformation));
    footer->setAlignment(Qt::AlignCenter);
    footer->setContentsMargins(0, 8, 0, 8);
    column->addWidget(footer);
}

MessageWidget::MessageWidget(QWidget *parent)
    : MessagingPage(QStringLiteral("Message"), parent)
    , m_model(createModel<MessageModel>(this))
{
    buildFrame(m_model.get());
    const TesselTheme &theme = TesselTheme::of(this);
    auto *header = new QHBoxLayout;
    header->setContentsMargins(20, 0, 20, 0);
    auto *envelope = new QLabel(this);
    // The icon is rendered at the widget's device pixel ratio so it stays sharp on high-density
    // screens.
    envelope->setPixmap(TesselIcon::solid(0xF0E0, 28).pixmap(theme.primaryText(), devicePixelRatioF()));
    header->addWidget(envelope);
    header->addWidget(label(QStringLiteral("InboxTitle"), QStringLiteral("Inbox"), sampleText(28, 500), this));
    header->addStretch(1);
    auto *search = new TesselIconButton(
        TesselIcon::solid(0xF002, 24, theme.primaryText()),
        []() -> QCoro::Task<void> {
            qCDebug(lcUi).noquote() << QStringLiteral("IconButton pressed ...");
            co_return;
        },
        this);
    search->setObjectName(QStringLiteral("InboxSearch"));
    header->addWidget(search);
    content()->addLayout(header);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    FFButtonOptions o;
    o.height = 40;
    o.color = theme.primary();
    o.textStyle = theme.titleSmall();
    o.textStyle.color = QColor(Qt::white);
    o.borderRadius = FFBorderRadius::circular(8);
    o.padding = QMargins(16, 0, 16, 0);
    // Pairs of object name and button text, laid out left to right.
    const QList<std::pair<QString, QString>> names = { { QStringLiteral("InboxAll"), QStringLiteral("All") },
        { QStringLiteral("InboxUnread"), QStringLiteral("Unread Messages") },
        { QStringLiteral("InboxNew"), QStringLiteral("+ New") } };
    for (const auto &[objectName, text] : names) {
        auto *b = new FFButtonWidget(
            text, o,
            []() -> QCoro::Task<void> {
                qCDebug(lcUi).noquote() << QStringLiteral("Button pressed ...");
                co_return;
            },
            this);
        b->setObjectName(objectName);
        buttons->addWidget(b);
        // The 10 of spacing follows every button, the last one too, before the closing stretch.
        buttons->addSpacing(10);
    }
    buttons->addStretch(1);
    content()->addLayout(buttons);
    content()->addWidget(divider(this));
    content()->addLayout(sampleEntry(this, samplePicture(this),
        label(QStringLiteral("InboxEntryName"), QStringLiteral("XYZ School"), sampleText(28), this),
        label(QStringLiteral("InboxEntryTitle"), QStringLiteral("Message Title"), sampleText(20), this)));
    content()->addStretch(1);
}

MessageWidget::~MessageWidget() = default;

ConversationWidget::ConversationWidget(QWidget *parent)
    : MessagingPage(QStringLiteral("Conversation"), parent)
    , m_model(createModel<ConversationModel>(this))
{
    // Frame first, so content() exists for the rows below.
    buildFrame(m_model.get());
    const TesselTheme &theme = TesselTheme::of(this);
    auto *header = new QHBoxLayout;
    header->setContentsMargins(20, 0, 20, 0);
    header->addWidget(samplePicture(this));
    header->addWidget(
        label(QStringLiteral("ConversationName"), QStringLiteral("XYZ School"), sampleText(28, 500), this));
    header->addStretch(1);
    content()->addLayout(header);
    content()->addWidget(divider(this));

    QLabel *day
        = label(QStringLiteral("ConversationDay"), QStringLiteral("Tuestday, 24 January"), sampleText(16), this);
    day->setAlignment(Qt::AlignCenter);
    content()->addWidget(day);

    auto *messageRow = new QHBoxLayout;
    messageRow->setContentsMargins(20, 0, 20, 0);
    auto *bubble = new QFrame(this);
    bubble->setObjectName(QStringLiteral("ConversationBubble"));
    bubble->setFixedSize(159, 100);
    // The object-name selector confines the border and radius to the bubble, so the labels inside
    // do not get them.
    bubble->setStyleSheet(QStringLiteral("#ConversationBubble { border: 1px solid %1; border-radius: 8px; }")
                              .arg(theme.lineColor().name()));
    auto *bubbleColumn = new QVBoxLayout(bubble);
    bubbleColumn->addWidget(
        label(QStringLiteral("ConversationFrom"), QStringLiteral("XYZ School"), sampleText(16, 500), bubble));
    bubbleColumn->addWidget(
        label(QStringLiteral("ConversationText"), QStringLiteral("Message"), sampleText(14), bubble));
    messageRow->addWidget(bubble);
    // The time sits beside the bubble, aligned to its bottom edge.
    messageRow->addWidget(
        label(QStringLiteral("ConversationTime"), QStringLiteral("14:20"), sampleText(12), this), 0, Qt::AlignBottom);
    messageRow->addStretch(1);
    content()->addLayout(messageRow);
    // This stretch pushes the message field to the bottom of the content column.
    content()->addStretch(1);

    auto *field = new QLineEdit(this);
    field->setObjectName(QStringLiteral("ConversationField"));
    field->setPlaceholderText(QStringLiteral("Type a message"));
    field->setMinimumHeight(kTouchHeight);
    field->setFont(theme.bodyLarge().font());
    // Hands the field to the model; the page keeps no other reference to it.
    m_model->messageController = field;
    auto *fieldRow = new QHBoxLayout;
    fieldRow->setContentsMargins(20, 0, 20, 10);
    fieldRow->addWidget(field);
    content()->addLayout(fieldRow);
}

ConversationWidget::~ConversationWidget() = default;

NotificationWidget::NotificationWidget(QWidget *parent)
    : MessagingPage(QStringLiteral("Notification"), parent)
    , m_model(createModel<NotificationModel>(this))
{
    buildFrame(m_model.get());
    const TesselTheme &theme = TesselTheme::of(this);
    // Matches the switch, which starts unchecked.
    m_model->onlyShowUnread = false;
    auto *header = new QHBoxLayout;
    header->setContentsMargins(20, 0, 20, 0);
    header->addWidget(
        label(QStringLiteral("NotificationsTitle"), QStringLiteral("Notifications"), sampleText(28, 500), this));
    header->addStretch(1);
    header->addWidget(
        label(QStringLiteral("NotificationsUnread"), QStringLiteral("Only show unread"), sampleText(16), this));
    auto *unread = new ToggleSwitch(this);
    unread->setObjectName(QStringLiteral("NotificationsUnreadSwitch"));
    unread->setChecked(false);
    // Connected after setChecked(false), and toggled fires only on a change. Flipping the switch
    // stores the flag and repaints, while the sample entry is built once and stays as it is.
    connect(unread, &QAbstractButton::toggled, this, [this](bool on) {
        m_model->onlyShowUnread = on;
        update();
    });
    header->addWidget(unread);
    content()->addLayout(header);
    content()->addWidget(divider(this));

    auto *check = new QLabel(this);
    check->setObjectName(QStringLiteral("NotificationsCheck"));
    check->setPixmap(TesselIcon::solid(0xF00C, 20).pixmap(theme.primaryText(), devicePixelRatioF()));
    // No lead picture here; the check icon goes after the title as the trail.
    content()->addLayout(sampleEntry(this, nullptr,
        label(QStringLiteral("NotificationsHeading"), QStringLiteral("TODAY(message date)"), sampleText(28), this),
        label(QStringLiteral("NotificationsEntryTitle"), QStringLiteral("Message Title"), sampleText(20), this),
        check));
    content()->addStretch(1);
}

NotificationWidget::~NotificationWidget() = default;
