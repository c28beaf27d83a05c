/*
 * Lists people who can be added to a session occurrence and lets each one be added through a
 * confirmation dialog. The constructor builds the heading, the prospects box, the debounced
 * search, the scope radio and a scroll area, then asks for the first load one event-loop turn
 * later. The model's peopleChanged replaces the list's content widget, while scrolling, resizing
 * and peopleAppended build cards in steps only as far as two viewport heights below the scroll
 * position, asking the model for the next page once every read row has a card. The scope choice is
 * kept in FFAppState's crossTrainingSessionOnly, which add reads when it fills in the
 * confirmation's parameters.
 */
#include "ui/pages/admin_notes/cross_training_widget.h"

#include "core/app_state.h"
#include "core/async.h"
#include "ui/components/icon_bar_widget.h"
#include "ui/components/no_data_widget.h"
#include "ui/components/page_common.h"
#include "ui/components/shrink_label.h"
#include "ui/pages/admin_notes/admin_notes_common.h"
#include "ui/pages/admin_notes/cross_training_mark_widget.h"
#include "ui/pages/page_icon_bar.h"
#include "ui/tessel/ff_button_widget.h"
#include "ui/tessel/tessel_check_box.h"
#include "ui/tessel/tessel_icon.h"
#include "ui/tessel/tessel_radio_button.h"
#include "ui/tessel/tessel_theme.h"
#include "ui/tessel/tessel_utils.h"

#include <QAction>
#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace {
// The two labels double as the radio controller's values: the controller starts at kSessionOnly
// and the scope handler compares against kPermanently, so changing either text changes what is
// stored and compared.
const QString kSessionOnly = QStringLiteral("This session only");
const QString kPermanently = QStringLiteral("Permanently");

// A person's card: a 2 px rounded border in the person's colour, drawn here
// rather than by a style sheet, which cost most of a card's making.
class PersonCard : public QFrame
{
public:
    PersonCard(qint64 personId, const QColor &border, QWidget *parent)
        : QFrame(parent)
        , border_(border)
    {
        // cardBorder finds a card by this CrossTrainingCard_<id> name through findChild, so the
        // form of the name must not change.
        setObjectName(QStringLiteral("CrossTrainingCard_%1").arg(personId));
        // Margins equal to the border width keep the card's children inside the border that
        // paintEvent draws.
        setContentsMargins(kBorder, kBorder, kBorder, kBorder);
    }
    // Public so that cardBorder can read the colour after finding the card by name.
    QColor border_;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        paintRoundedBorder(p, QRectF(rect()), border_, kBorder, 8);
    }

private:
    static constexpr int kBorder = 2;
};
}

SessionOrPermanentWidget::SessionOrPermanentWidget(SessionOrPermanentModel *provided, QWidget *parent)
    : QWidget(parent)
    , m_model(createModel<SessionOrPermanentModel>(this, provided))
{
    setObjectName(QStringLiteral("SessionOrPermanent"));
    // A model handed in that already has a controller keeps it, and with it its current choice;
    // only a model without one starts at kSessionOnly.
    if (!m_model->radioButtonController)
        m_model->radioButtonController = new FormFieldController<QString>(kSessionOnly, m_model.get());
    const TesselTheme &theme = TesselTheme::of(this);
    TesselRadioStyle style;
    style.optionWidth = 180;
    style.textStyle = ubuntuStyle(16, 400, theme.primaryText());
    style.direction = Qt::Horizontal;
    style.radioButtonColor = theme.primary();
    // The text's colour: accent2 all but vanishes on the dark page.
    style.inactiveRadioButtonColor = theme.primaryText();
    style.buttonPosition = RadioButtonPosition::left;
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The callback can outlive the widget, so it checks this guard before emitting scopeChanged.
    const QPointer<SessionOrPermanentWidget> self(this);
    m_radio = new TesselRadioButton({ kSessionOnly, kPermanently }, m_model->radioButtonController,
        [self](const std::optional<QString> &) {
            if (self)
                emit self->scopeChanged();
        },
        style, this);
    layout->addWidget(m_radio);
    layout->addStretch(1);
}

SessionOrPermanentWidget::~SessionOrPermanentWidget() = default;

CrossTrainingWidget::CrossTrainingWidget(const QVariantMap &params, QWidget *parent)
    : QWidget(parent)
    , m_model(createModel<CrossTrainingModel>(
          this, nullptr, [&] { return new CrossTrainingModel(CrossTrainingParams::fromRoute(params)); }))
{
    setObjectName(QStringLiteral("CrossTraining"));
    paintPageBackground(this);
    dropFocusOnTap(this);
    // Every opening starts with "This session only", whatever was chosen before.
    FFAppState::instance().crossTrainingSessionOnly = true;
    // Set only when the model has no value yet; runQuery reads it with value_or(false) either way.
    if (!m_model->includeProspects)
        m_model->includeProspects = false;

    QVBoxLayout *outer = pageBelowIconBar(this, m_model->iconBarModel);

    auto *column = new QVBoxLayout;
    column->setContentsMargins(16, 8, 16, 8);
    column->setSpacing(10);
    outer->addLayout(column, 1);

    addHeading(column);
    addControls(column);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("CrossTrainingList"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    column->addWidget(m_scroll, 1);
    // Scrolling or a taller view builds the cards now coming into sight.
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, &CrossTrainingWidget::buildCardsToView);
    connect(m_scroll->verticalScrollBar(), &QScrollBar::rangeChanged, this, &CrossTrainingWidget::buildCardsToView);
    // Viewport resizes reach eventFilter, which builds cards for the new height.
    m_scroll->viewport()->installEventFilter(this);

    // Each textChanged restarts this single-shot timer, so a search runs kDebounceMs (500 ms)
    // after the last keystroke, not once per key.
    m_debounce = new QTimer(this);
    m_debounce->setObjectName(QStringLiteral("_model.textController"));
    m_debounce->setSingleShot(true);
    m_debounce->setInterval(kDebounceMs);

    connectControls();

    // Gives the scroll area its content widget at once, before any query has answered.
    rebuildList();
    // The first load comes after the first frame.
    QTimer::singleShot(0, this, [this] {
        // A change of the box or the search made before it has already asked.
        if (m_model->queriesIssued() > 0)
            return;
        fireAndForget(runQuery(CrossTrainingModel::QueryKind::firstLoad), QStringLiteral("CrossTraining load"));
    });
}

CrossTrainingWidget::~CrossTrainingWidget() = default;

// The title, the introduction and the line under them.
void CrossTrainingWidget::addHeading(QVBoxLayout *column)
{
    const TesselTheme &theme = TesselTheme::of(this);
    TextStyle titleStyle = theme.headlineSmall();
    titleStyle.color = theme.primaryText();
    QLabel *title = styledLabel(QStringLiteral("Cross Training"), titleStyle, this);
    title->setObjectName(QStringLiteral("CrossTrainingTitle"));
    column->addWidget(title);

    QColor faded = theme.primaryText();
    faded.setAlphaF(0.5);
    QLabel *intro = styledLabel(QStringLiteral("Add students from the same school or other schools in the same group "
                                               "to the lesson, either permanently or for a single session"),
        ubuntuStyle(14, 400, faded), this);
    intro->setObjectName(QStringLiteral("CrossTrainingIntro"));
    intro->setWordWrap(true);
    column->addWidget(intro);
    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    column->addWidget(divider);
}

// The prospects box, the search and the session-or-permanent choice.
void CrossTrainingWidget::addControls(QVBoxLayout *column)
{
    const TesselTheme &theme = TesselTheme::of(this);
    m_prospects = new TesselCheckBox(QStringLiteral("Include Prospects"), this);
    m_prospects->setObjectName(QStringLiteral("CrossTrainingProspects"));
    m_prospects->setLayoutDirection(Qt::RightToLeft);
    m_prospects->setFont(ubuntuStyle(16, 400).font());
    m_prospects->setChecked(false);
    column->addWidget(m_prospects, 0, Qt::AlignRight);

    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("CrossTrainingSearch"));
    m_search->setPlaceholderText(QStringLiteral("Search"));
    m_search->setFont(ubuntuStyle(16, 400).font());
    m_search->setMinimumHeight(kTextFieldHeight);
    m_search->addAction(QIcon(TesselIcon::solid(0xF002, 18).pixmap(theme.primaryText())), QLineEdit::TrailingPosition);
    column->addWidget(m_search);

    m_scope = new SessionOrPermanentWidget(wrapWithModel(m_model->sessionOrPermanentModel), this);
    column->addWidget(m_scope);
}

// A change of the box or the search queries again (the search once the typing pauses).
void CrossTrainingWidget::connectControls()
{
    // The choice is stored on the model before the query, because runQuery takes the prospects
    // flag from the model rather than from the box.
    connect(m_prospects, &QCheckBox::toggled, this, [this](bool on) {
        m_model->includeProspects = on;
        fireAndForget(runQuery(on ? CrossTrainingModel::QueryKind::prospectsOn
                                  : CrossTrainingModel::QueryKind::prospectsOff),
            QStringLiteral("CrossTraining prospects"));
    });
    connect(m_search, &QLineEdit::textChanged, m_debounce, qOverload<>(&QTimer::start));
    connect(m_debounce, &QTimer::timeout, this,
        [this] { fireAndForget(runQuery(CrossTrainingModel::QueryKind::search), QStringLiteral("CrossTraining search")); });
    connect(m_scope, &SessionOrPermanentWidget::scopeChanged, this, [this] {
        // Anything other than kPermanently, including no choice at all, counts as session only.
        FFAppState::instance().crossTrainingSessionOnly = m_model->sessionOrPermanentModel->radioButtonValue() != kPermanently;
    });
    connect(m_model.get(), &CrossTrainingModel::peopleChanged, this, &CrossTrainingWidget::rebuildList);
    connect(m_model.get(), &CrossTrainingModel::peopleAppended, this, &CrossTrainingWidget::buildCardsToView);
}

void CrossTrainingWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_focusedOnce)
        return;
    m_focusedOnce = true;
    // Deferred to the next event-loop turn so focus is set after the page is really shown; the
    // guard skips it if the field is gone by then.
    QTimer::singleShot(0, m_search, [s = QPointer<QLineEdit>(m_search)] {
        if (s)
            s->setFocus(Qt::OtherFocusReason);
    });
}

bool CrossTrainingWidget::eventFilter(QObject *watched, QEvent *event)
{
    // Only resizes of the list's viewport are acted on; every event is still passed on unchanged.
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize)
        buildCardsToView();
    return QWidget::eventFilter(watched, event);
}

QCoro::Task<void> CrossTrainingWidget::runQuery(CrossTrainingModel::QueryKind kind)
{
    QPointer<CrossTrainingWidget> self(this);
    const bool first = kind == CrossTrainingModel::QueryKind::firstLoad;
    // The first load ignores the box and the search: it always asks without prospects and with
    // empty text.
    const bool prospects = !first && m_model->includeProspects.value_or(false);
    const QString text = first ? QString() : m_search->text();
    QCoro::Task<bool> done = m_model->query(kind, prospects, text, this);
    // The bool result is not looked at, so listSettled follows every query that ends while the
    // page exists, including failed and overtaken ones.
    co_await done;
    if (!self)
        co_return;
    m_firstLoadDone = true;
    emit listSettled();
}

void CrossTrainingWidget::rebuildList()
{
    // Swapping the lists changes the scroll range, which asks for cards: none may
    // be built until the new list is in place and shown. Cards built into it
    // before that were laid out with their insides still hidden, squeezed, and
    // the list's layout never heard of their real size.
    m_cards = nullptr;
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("CrossTrainingRows"));
    auto *cards = new QVBoxLayout(content);
    cards->setContentsMargins(0, 0, 0, 0);
    cards->setSpacing(5);
    // The new content has no cards yet, so counting starts again from the top of the list.
    m_built = 0;
    // The empty-state widget goes in before the trailing stretch, and its text depends on whether
    // the newest read failed.
    if (m_model->people.isEmpty()) {
        // A read that failed is no list without people.
        auto *empty = new NoDataWidget(
            m_model->readFailed ? CrossTrainingModel::kReadFailed : QStringLiteral("No results to display."), nullptr,
            content);
        empty->setObjectName(QStringLiteral("CrossTrainingEmpty"));
        cards->addWidget(empty, 1, Qt::AlignCenter);
    }
    // The stretch stays the last item: buildCardsToView inserts each card at count() - 1, just
    // above it.
    cards->addStretch(1);
    // takeWidget hands the old content back to this code, which deletes it later rather than at
    // once.
    QWidget *old = m_scroll->takeWidget();
    m_scroll->setWidget(content);
    if (old)
        old->deleteLater();
    // A new list always starts at the top.
    m_scroll->verticalScrollBar()->setValue(0);
    // m_cards is only set once the new content is in place, which lets the build below and later
    // scroll signals proceed.
    m_cards = cards;
    buildCardsToView();
}

// A whole school can be listed: cards are built a step at a time, as far as
// one screen below what is shown, so a long list never stalls the page.
void CrossTrainingWidget::buildCardsToView()
{
    if (!m_cards)
        return;
    const QList<QryCrossTrainingRow> &rows = m_model->people;
    const QScrollBar *bar = m_scroll->verticalScrollBar();
    // The target height is the scroll position plus two viewport heights, e.g. value 300 with a
    // 600 px viewport wants 1500 px of cards; the max of 1 keeps an unsized viewport from asking
    // for nothing.
    const int wanted = bar->value() + 2 * std::max(m_scroll->viewport()->height(), 1);
    // m_built == 0 forces the first step even before the layout has a real height to compare.
    const auto wantsMore = [&] { return m_built == 0 || m_cards->sizeHint().height() < wanted; };
    while (m_built < rows.size() && wantsMore()) {
        // Rows are built in steps of kCardsPerStep, e.g. 45 rows go 20, 20, 5, with the height
        // checked again only between steps.
        const qsizetype end = std::min(rows.size(), m_built + kCardsPerStep);
        for (; m_built < end; ++m_built) {
            QWidget *card = buildCard(rows.at(m_built), int(m_built));
            // Inserted above the trailing stretch so the cards stay packed at the top.
            m_cards->insertWidget(m_cards->count() - 1, card);
            // Shown now, not at the layout's next pass: a card in sight can be tapped at once.
            card->show();
        }
    }
    // Every person read has a card and more would be in sight: read the next page.
    if (m_built == rows.size() && !m_model->complete() && wantsMore())
        fireAndForget(m_model->fetchMore(this), QStringLiteral("CrossTraining more"));
}

QWidget *CrossTrainingWidget::buildCard(const QryCrossTrainingRow &row, int index)
{
    const TesselTheme &theme = TesselTheme::of(this);
    const CrossTrainingParams &p = m_model->params();
    // Adding needs both the session id and date; without them the Add button gets an empty action.
    const bool canAdd = p.sessionId && p.sessionDate;
    const QPointer<CrossTrainingWidget> self(this);
    const qint64 id = row.personId();
    // Parented to the current content widget, so the card goes with it when rebuildList replaces
    // the content.
    auto *card = new PersonCard(id, crossTrainingBorder(row, theme), m_cards->parentWidget());
    auto *line = new QHBoxLayout(card);
    line->setContentsMargins(8, 8, 8, 8);
    line->setSpacing(10);
    // One image model per person, looked up by the id as text and the row's index.
    StudentImageModel *imageModel = m_model->studentImageModels.getModel(QString::number(id), index);
    line->addWidget(new StudentImageWidget(row.imageUrl(), wrapWithModel(imageModel), card));
    TextStyle nameStyle = ubuntuStyle(18, 700, theme.primaryText());
    auto *name = new ShrinkLabel(row.studentName(), nameStyle, 12, 3, card);
    name->setObjectName(QStringLiteral("CrossTrainingName"));
    name->setAlignment(Qt::AlignCenter);
    line->addWidget(name, 1);
    const FFButtonOptions o = greenActionButton(90);
    FFAsyncAction action;
    if (canAdd)
        action = [self, row]() -> QCoro::Task<void> {
            if (!self)
                co_return;
            QCoro::Task<void> added = self->add(row);
            co_await added;
        };
    auto *addButton = new FFButtonWidget(QStringLiteral("Add"), o, action, card);
    addButton->setObjectName(QStringLiteral("CrossTrainingAdd_%1").arg(id));
    // A card built again, e.g. after a new query, keeps the "Added" state of anyone already added.
    if (m_model->addedPersonIds.contains(id))
        showAdded(addButton);
    line->addWidget(addButton);
    return card;
}

void CrossTrainingWidget::showAdded(FFButtonWidget *button)
{
    button->setText(QStringLiteral("Added"));
    button->setEnabled(false);
}

void CrossTrainingWidget::markAdded(qint64 personId)
{
    // The id is recorded first, so cards built later also show "Added"; the button search below
    // finds nothing when the card is not built yet.
    m_model->addedPersonIds.insert(personId);
    QWidget *content = m_scroll->widget();
    if (auto *button
        = content ? content->findChild<FFButtonWidget *>(QStringLiteral("CrossTrainingAdd_%1").arg(personId)) : nullptr)
        showAdded(button);
}

QCoro::Task<void> CrossTrainingWidget::add(QryCrossTrainingRow row)
{
    // Added once already: a second addition would write and send a second copy.
    if (m_model->addedPersonIds.contains(row.personId()))
        co_return;
    const CrossTrainingParams &p = m_model->params();
    CrossTrainingMarkParams mark;
    // Missing route values become 0 or empty text here, though buildCard only gives the button an
    // action when the session id and date exist.
    mark.sessionId = p.sessionId.value_or(0);
    mark.personId = row.personId();
    // The scope is read at the moment of adding, from the value the radio last stored.
    mark.sessionOnly = FFAppState::instance().crossTrainingSessionOnly;
    mark.sessionDate = p.sessionDate.value_or(QString());
    // Only a value of exactly 1 counts as a prospect; any other value is sent as 0.
    mark.isProspect = row.isProspect() == 1 ? 1 : 0;
    mark.sessionName = p.sessionName.value_or(QString());
    mark.sessionTime = p.sessionTime.value_or(QString());
    mark.clientId = p.clientId.value_or(0);
    auto *markWidget = new CrossTrainingMarkWidget(mark);
    const qint64 personId = row.personId();
    // Only a completed write marks the person; with this page as the context, the connection ends
    // if the page goes first.
    connect(markWidget->model(), &CrossTrainingMarkModel::written, this, [this, personId] { markAdded(personId); });
    QPointer<CrossTrainingDialog> dialog = CrossTrainingDialog::open(this, markWidget);
    // No dialog was opened, so there is nothing to wait for.
    if (!dialog)
        co_return;
    // The dialog belongs to this page: it goes when the page goes.
    connect(this, &QObject::destroyed, dialog.data(), &CrossTrainingDialog::closeDialog);
    // Waits until the dialog closes, then deletes it if it still exists.
    QCoro::Task<void> closed = CrossTrainingDialog::waitClosed(dialog);
    co_await closed;
    if (dialog)
        dialog->deleteLater();
}

QColor CrossTrainingWidget::cardBorder(qint64 personId) const
{
    QWidget *content = m_scroll->widget();
    // Cards are built lazily, so a person who is listed but not yet scrolled near gives an invalid
    // colour too; the cast relies on only PersonCard objects carrying that name.
    auto *card = content ? content->findChild<QFrame *>(QStringLiteral("CrossTrainingCard_%1").arg(personId)) : nullptr;
    return card ? static_cast<PersonCard *>(card)->border_ : QColor();
}
