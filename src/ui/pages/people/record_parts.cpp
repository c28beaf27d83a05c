/*
 * Supplies the building blocks of both record screens. RecordPanel is a collapsible, themed frame
 * whose header toggles a hidden body. The free functions make the widgets placed in panel bodies
 * (bullets, label-value lines, section labels, empty messages), the emergency-contact list with
 * call and text buttons, and the page header with back and settings buttons. Widgets take their
 * fonts and colours from the TesselTheme of their parent and get fixed object names. Links are
 * built by contactLink and opened through openAddress, which logs failures instead of throwing.
 */
#include "ui/pages/people/record_parts.h"

#include "core/utilities.h"
#include "ui/components/page_common.h"
#include "ui/components/shrink_label.h"
#include "ui/tessel/message_label.h"
#include "ui/tessel/nav/ff_router.h"
#include "ui/tessel/tessel_icon.h"
#include "ui/tessel/tessel_icon_button.h"
#include "ui/tessel/tessel_tap_frame.h"
#include "ui/tessel/tessel_theme.h"
#include "ui/tessel/tessel_utils.h"
#include "ui/ui_logging.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QUrl>
#include <QVBoxLayout>

namespace {
constexpr char32_t kOpenIcon = 0xF078; // chevron down
constexpr char32_t kCloseIcon = 0xF077; // chevron up

// Makes wrapped white text on a transparent background, meant for the panel's secondary-coloured
// fill; it is bold only when asked.
QLabel *whiteText(const QString &text, QWidget *parent, bool bold = false)
{
    const TesselTheme &theme = TesselTheme::of(parent);
    auto *l = new QLabel(text, parent);
    l->setWordWrap(true);
    QFont f = theme.bodyMedium().font();
    f.setBold(bold);
    l->setFont(f);
    l->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    return l;
}
}

RecordPanel::RecordPanel(const QString &name, const QString &title, QWidget *parent)
    : QFrame(parent)
{
    setObjectName(name);
    const TesselTheme &theme = TesselTheme::of(this);
    // The selector names the panel's own object, so the fill and rounded corners apply to the
    // frame alone and not to every child widget.
    setStyleSheet(QStringLiteral("#%1 { background: %2; border-radius: 8px; }").arg(name, theme.secondary().name()));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 8, 12, 8);
    column->setSpacing(6);

    auto *header = new TesselTapFrame(this);
    // Tapping anywhere on the header calls toggle.
    header->onTap = [this] { toggle(); };
    m_header = header;
    m_header->setObjectName(name + QStringLiteral("Header"));
    auto *row = new QHBoxLayout(m_header);
    row->setContentsMargins(0, 4, 0, 4);
    m_title = whiteText(title, m_header, true);
    m_title->setObjectName(name + QStringLiteral("Title"));
    m_title->setFont(theme.titleMedium().font());
    row->addWidget(m_title, 1);
    m_icon = new QLabel(m_header);
    m_icon->setObjectName(name + QStringLiteral("Icon"));
    row->addWidget(m_icon);
    column->addWidget(m_header);

    m_body = new QWidget(this);
    m_body->setObjectName(name + QStringLiteral("Body"));
    m_bodyLayout = new QVBoxLayout(m_body);
    m_bodyLayout->setContentsMargins(0, 0, 0, 4);
    m_bodyLayout->setSpacing(6);
    column->addWidget(m_body);
    // Panels start closed, with the body hidden and the down chevron shown.
    m_body->setVisible(false);
    m_icon->setPixmap(TesselIcon::solid(kOpenIcon, 20).pixmap(Qt::white, devicePixelRatioF()));
}

void RecordPanel::setTitle(const QString &title)
{
    m_title->setText(title);
}

QString RecordPanel::title() const
{
    return m_title->text();
}

void RecordPanel::setOpen(bool open)
{
    // Setting the current state again does nothing, so toggled is emitted only on a real change.
    if (open == m_open)
        return;
    m_open = open;
    m_body->setVisible(open);
    // The chevron is redrawn to match: up while open, down while closed.
    m_icon->setPixmap(TesselIcon::solid(open ? kCloseIcon : kOpenIcon, 20).pixmap(Qt::white, devicePixelRatioF()));
    emit toggled(open);
}

void RecordPanel::clearBody()
{
    // Body widgets are removed in clearLayout's later mode; the caller then refills the same
    // layout.
    clearLayout(m_bodyLayout, ClearWidgets::later);
}

QStringList RecordPanel::bodyTexts() const
{
    QStringList out;
    // findChildren searches all descendants, so labels inside bullet items and value lines count
    // too; a label is skipped when it is empty, or when it or its direct parent is explicitly
    // hidden.
    for (QLabel *l : m_body->findChildren<QLabel *>())
        if (!l->text().isEmpty() && !l->isHidden() && l->parentWidget() && !l->parentWidget()->isHidden())
            out << l->text();
    return out;
}

QWidget *bulletItem(const QString &text, QWidget *parent)
{
    auto *item = new QWidget(parent);
    item->setObjectName(QStringLiteral("RecordItem"));
    auto *row = new QHBoxLayout(item);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto *bullet = new QFrame(item);
    bullet->setObjectName(QStringLiteral("RecordBullet"));
    // A 6 by 6 square in the theme's primary colour serves as the bullet.
    bullet->setFixedSize(6, 6);
    bullet->setStyleSheet(QStringLiteral("background: %1;").arg(TesselTheme::of(parent).primary().name()));
    row->addWidget(bullet, 0, Qt::AlignVCenter);
    // The text takes the remaining width and wraps.
    row->addWidget(whiteText(text, item), 1);
    return item;
}

QWidget *labelValueLine(const QString &label, const QString &value, QWidget *parent)
{
    auto *line = new QWidget(parent);
    auto *row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    // With no spacing, the label's padded plate sits right against the value.
    row->setSpacing(0);
    row->addWidget(sectionLabel(label, line));
    QLabel *v = whiteText(value, line);
    v->setObjectName(QStringLiteral("RecordValue"));
    row->addWidget(v, 1);
    return line;
}

QLabel *sectionLabel(const QString &label, QWidget *parent)
{
    auto *l = new QLabel(label, parent);
    l->setObjectName(QStringLiteral("RecordLabel"));
    QFont f = TesselTheme::of(parent).bodyMedium().font();
    f.setBold(true);
    l->setFont(f);
    // The secondary colour on the panel's own secondary background would vanish: a light plate keeps it legible.
    l->setStyleSheet(QStringLiteral("color: %1; background: %2; padding: 0 3px; border-radius: 3px;")
                         .arg(TesselTheme::of(parent).secondary().name(), QColor(0xFFF0F1F4).name()));
    return l;
}

QWidget *emptyText(const QString &text, QWidget *parent)
{
    auto *l = new MessageLabel(text, parent);
    l->setFont(TesselTheme::of(parent).bodyMedium().font());
    l->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    l->setObjectName(QStringLiteral("RecordEmpty"));
    l->setAlignment(Qt::AlignCenter);
    return l;
}

std::optional<QString> contactLink(const QString &scheme, const std::optional<QString> &phone)
{
    if (!phone)
        return std::nullopt;
    // Percent-encodes the number except for "+", so "+44 20" gives "tel:+44%2020"; an absent
    // number gives no link, and an empty one gives just the scheme and colon.
    return scheme + QLatin1Char(':') + QString::fromLatin1(QUrl::toPercentEncoding(*phone, "+"));
}

void openAddress(const QString &address)
{
    // launchURL failures are logged and swallowed, so a button's action never ends in an
    // exception.
    try {
        launchURL(address);
    } catch (const std::exception &) {
        qCWarning(lcUi).noquote() << QStringLiteral("A link of the record screen could not be opened.");
    }
}

void fillContacts(RecordPanel *panel, const QList<GetEmergencyContactRow> &contacts)
{
    panel->clearBody();
    QWidget *body = panel->bodyWidget();
    // With no contacts the panel holds a single empty message and nothing else.
    if (contacts.isEmpty()) {
        panel->body()->addWidget(emptyText(QStringLiteral("No emergency contacts found."), body));
        return;
    }
    for (qsizetype i = 0; i < contacts.size(); ++i) {
        const GetEmergencyContactRow &c = contacts.at(i);
        auto *entry = new QWidget(body);
        entry->setObjectName(QStringLiteral("ContactEntry"));
        auto *row = new QHBoxLayout(entry);
        row->setContentsMargins(0, 4, 0, 4);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        QLabel *name = whiteText(
            c.name().value_or(QString()) + QStringLiteral(" (") + c.relation().value_or(QString()) + QLatin1Char(')'),
            entry);
        name->setObjectName(QStringLiteral("ContactName"));
        texts->addWidget(name);
        const std::optional<QString> phone = c.phone();
        // An absent or empty phone shows "0", while the links below are still built from the raw
        // phone value.
        QLabel *number = whiteText(phone && !phone->isEmpty() ? *phone : QStringLiteral("0"), entry);
        number->setObjectName(QStringLiteral("ContactPhone"));
        texts->addWidget(number);
        row->addLayout(texts, 1);
        const auto button = [&](const QString &objectName, char32_t glyph, const QString &scheme) {
            // The link is built once per button and captured by value, so the tap coroutine keeps
            // its own copy after this loop iteration ends.
            const std::optional<QString> link = contactLink(scheme, phone);
            // The icon 24, its tap area a finger's.
            TesselIconButton::Style style;
            style.buttonSize = kTouchHeight;
            auto *b = new TesselIconButton(
                TesselIcon::solid(glyph, 24, QColor(Qt::white)),
                [link]() -> QCoro::Task<void> {
                    if (link)
                        openAddress(*link);
                    co_return;
                },
                style, entry);
            b->setObjectName(objectName);
            row->addWidget(b);
        };
        button(QStringLiteral("ContactCall"), 0xF095, QStringLiteral("tel"));
        // The icons 20 apart: what their tap areas leave of it.
        row->addSpacing(20 - (kTouchHeight - 24));
        button(QStringLiteral("ContactText"), 0xF7CD, QStringLiteral("sms"));
        panel->body()->addWidget(entry);
        // A divider goes between entries but not after the last, so three contacts get two
        // dividers.
        if (i + 1 < contacts.size()) {
            auto *line = new QFrame(body);
            line->setObjectName(QStringLiteral("ContactDivider"));
            line->setFixedHeight(2);
            line->setStyleSheet(QStringLiteral("background: white;"));
            panel->body()->addWidget(line);
        }
    }
}

QWidget *recordHeader(QWidget *page, ShrinkLabel **name, const QString &subtitle)
{
    const TesselTheme &theme = TesselTheme::of(page);
    auto *header = new QWidget(page);
    header->setObjectName(QStringLiteral("RecordHeader"));
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(10, 10, 10, 0);
    // The actions hand routerForOpenPage the page through a guarded pointer, which reads as null
    // once the page is destroyed.
    const QPointer<QWidget> self(page);
    const auto iconButton = [&](const QString &objectName, char32_t glyph, FFAsyncAction action) {
        TesselIconButton::Style style;
        // Each header icon is 30 inside a 50 button.
        style.buttonSize = 50;
        auto *b
            = new TesselIconButton(TesselIcon::solid(glyph, 30, theme.primaryText()), std::move(action), style, header);
        b->setObjectName(objectName);
        return b;
    };
    row->addWidget(iconButton(QStringLiteral("RecordBack"), 0xF053, [self]() -> QCoro::Task<void> {
        if (FFRouter *r = routerForOpenPage(self))
            r->safePop();
        co_return;
    }));
    auto *middle = new QVBoxLayout;
    middle->setSpacing(0);
    *name = new ShrinkLabel(QString(), theme.headlineSmall(), 12, 1, header);
    (*name)->setObjectName(QStringLiteral("RecordName"));
    (*name)->setAlignment(Qt::AlignCenter);
    middle->addWidget(*name);
    // The subtitle line is added only for a non-empty subtitle.
    if (!subtitle.isEmpty()) {
        auto *sub = new QLabel(subtitle, header);
        sub->setObjectName(QStringLiteral("RecordSubtitle"));
        sub->setAlignment(Qt::AlignCenter);
        sub->setFont(theme.bodyMedium().font());
        middle->addWidget(sub);
    }
    row->addLayout(middle, 1);
    row->addWidget(iconButton(QStringLiteral("RecordSettings"), 0xF013, [self]() -> QCoro::Task<void> {
        if (FFRouter *r = routerForOpenPage(self))
            r->push(QStringLiteral("SettingsMain"));
        co_return;
    }));
    return header;
}
