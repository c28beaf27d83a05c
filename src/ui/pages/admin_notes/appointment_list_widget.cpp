/*
 * Builds the page listing one day's prospect appointments. The constructor fixes the date, lays
 * out the title and an empty scroll area, and starts load on the next event-loop turn. load awaits
 * the model's read, then rebuildList makes a fresh content widget of cards and swaps it into the
 * scroll area. A card's tap pushes the prospect's details route with the person and the current
 * client id.
 */
#include "ui/pages/admin_notes/appointment_list_widget.h"

#include "core/app_state.h"
#include "core/async.h"
#include "core/clock.h"
#include "ui/components/icon_bar_widget.h"
#include "ui/components/no_data_widget.h"
#include "ui/components/page_common.h"
#include "ui/components/shrink_label.h"
#include "ui/pages/admin_notes/admin_notes_common.h"
#include "ui/pages/page_icon_bar.h"
#include "ui/tessel/tessel_icon.h"
#include "ui/tessel/tessel_tap_frame.h"
#include "ui/tessel/tessel_theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <functional>

namespace {
// One appointment; a tap runs `onTap`.
class AppointmentCard : public TesselTapFrame
{
public:
    // The style sheet's selector is the card's own object name, so the border and background apply
    // to this card and not to the labels inside it; the border colour is written with its alpha.
    AppointmentCard(int index, const QColor &border, std::function<void()> tapped, QWidget *parent)
        : TesselTapFrame(parent)
    {
        onTap = std::move(tapped);
        setObjectName(QStringLiteral("AppointmentCard_%1").arg(index));
        setStyleSheet(QStringLiteral("#%1 { border: 2px solid %2; border-radius: 12px; background: %3; }")
                          .arg(objectName(), border.name(QColor::HexArgb),
                              TesselTheme::of(parent).secondaryBackground().name()));
        castShadow(this, 4);
    }
};

// The box adopts `text`; the text gets stretch 1 and the icon none, so any spare width goes to the
// text.
QWidget *iconAndText(const TesselIcon &icon, const QColor &colour, QWidget *text, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    auto *glyph = new QLabel(box);
    glyph->setPixmap(icon.pixmap(colour));
    row->addWidget(glyph, 0, Qt::AlignVCenter);
    text->setParent(box);
    row->addWidget(text, 1);
    return box;
}
}

AppointmentListWidget::AppointmentListWidget(const QVariantMap &params, QWidget *parent)
    : QWidget(parent)
    , m_model(createModel<AppointmentListModel>(this))
{
    setObjectName(QStringLiteral("AppointmentList"));
    paintPageBackground(this);
    dropFocusOnTap(this);
    const QVariant shown = params.value(QStringLiteral("showDate"));
    // Without a date (the picker always passes one) the list is today's.
    m_date = shown.isValid() && !shown.isNull() ? shown.toDateTime().toLocalTime().date()
                                                : Clock::instance().nowLocal().date();
    const TesselTheme &theme = TesselTheme::of(this);

    QVBoxLayout *outer = pageBelowIconBar(this, m_model->iconBarModel);

    TextStyle titleStyle = theme.headlineSmall();
    titleStyle.color = theme.primaryText();
    // The title's date is always written day/month/year, whatever the locale.
    QLabel *title = styledLabel(
        QStringLiteral("Appointments ") + m_date.toString(QStringLiteral("dd/MM/yyyy")), titleStyle, this);
    title->setObjectName(QStringLiteral("AppointmentListTitle"));
    title->setAlignment(Qt::AlignCenter);
    outer->addWidget(title);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("AppointmentListScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    // Resizable, so the content follows the viewport's size and its trailing stretch can fill the
    // height.
    m_scroll->setWidgetResizable(true);
    outer->addWidget(m_scroll, 1);

    // The zero-delay timer starts the read after the constructor has returned; being tied to
    // `this`, it never fires for a page deleted first.
    QTimer::singleShot(0, this, [this] { fireAndForget(load(), QStringLiteral("AppointmentList load")); });
}

AppointmentListWidget::~AppointmentListWidget() = default;

QCoro::Task<void> AppointmentListWidget::load()
{
    // The page can be closed while the model reads; after that nothing here may touch it.
    QPointer<AppointmentListWidget> self(this);
    QCoro::Task<void> loaded = m_model->load(m_date, this);
    co_await loaded;
    if (!self)
        co_return;
    rebuildList();
    // m_loaded and appointmentsLoaded come only after the cards exist, so whoever sees either
    // finds the list built.
    m_loaded = true;
    emit appointmentsLoaded();
}

void AppointmentListWidget::rebuildList()
{
    const TesselTheme &theme = TesselTheme::of(this);
    // A new parentless widget each time; setWidget below makes the scroll area its owner.
    auto *content = new QWidget;
    paintPageBackground(content);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 10, 16, 10);
    column->setSpacing(10);
    const QList<QryAppointmentListRow> &rows = m_model->appointments;
    if (rows.isEmpty()) {
        // A read that failed is no day without appointments.
        auto *empty = new NoDataWidget(m_model->readFailed ? AppointmentListModel::kReadFailed
                                                           : QStringLiteral("There are no prospect appointments today."),
            nullptr, content);
        empty->setObjectName(QStringLiteral("AppointmentListEmpty"));
        column->addWidget(empty, 1, Qt::AlignCenter);
    }
    // Each card's handler captures this guarded pointer and the id by value, not the row, so a tap
    // after the page is gone does nothing.
    const QPointer<AppointmentListWidget> self(this);
    const TextStyle textStyle = ubuntuStyle(16, 400, theme.primaryText());
    for (int i = 0; i < rows.size(); ++i) {
        const QryAppointmentListRow &row = rows.at(i);
        const qint64 personId = row.personId();
        // Every border uses the prospect colour; the index gives each card its own name,
        // AppointmentCard_0, AppointmentCard_1 and so on.
        auto *card = new AppointmentCard(i, theme.prospect(),
            [self, personId] {
                if (self)
                    self->openProspect(personId);
            },
            content);
        auto *halves = new QHBoxLayout(card);
        halves->setContentsMargins(12, 10, 12, 10);
        auto *name = new ShrinkLabel(row.prospectName(), textStyle, 12, 1, card);
        name->setObjectName(QStringLiteral("AppointmentProspect"));
        name->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        halves->addWidget(name, 1);
        auto *right = new QVBoxLayout;
        auto *session = new ShrinkLabel(row.sessionName(), textStyle, 12, 1);
        session->setObjectName(QStringLiteral("AppointmentSession"));
        // Beside its icon, like the time under it (the label is centred by default).
        session->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        right->addWidget(iconAndText(TesselIcon::solid(0xF073, 16), theme.primaryText(), session, card));
        // The time is shown after two spaces, so "10:00" reads "  10:00" beside its icon.
        QLabel *time = styledLabel(QStringLiteral("  ") + row.sessionTime(), textStyle, nullptr);
        time->setObjectName(QStringLiteral("AppointmentTime"));
        right->addWidget(iconAndText(TesselIcon::regular(0xF017, 16), theme.primaryText(), time, card));
        halves->addLayout(right, 1);
        column->addWidget(card);
    }
    // Keeps the cards at the top when they do not fill the height.
    column->addStretch(1);
    // Taking the old content out first stops setWidget from deleting it at once; deleteLater
    // removes it after the current event, even when that event is a tap on one of its own cards.
    QWidget *old = m_scroll->takeWidget();
    m_scroll->setWidget(content);
    if (old)
        old->deleteLater();
}

void AppointmentListWidget::openProspect(qint64 personId)
{
    // A page with no router pushes nothing.
    FFRouter *router = routerForOpenPage(this);
    if (!router)
        return;
    router->push(QStringLiteral("ProspectDetails"),
        withoutNulls({ { QStringLiteral("personId"), intParam(personId) },
            { QStringLiteral("clientId"), intParam(qint64(FFAppState::instance().clientId())) } }));
}
