/*
 * Runs the page shown when the local database cannot be used. The constructor lays out title,
 * explanation, reason, the start-again button and a hidden error line, and fills them for the
 * damaged state; inUse swaps in the in-use words and starts waiting for the file. Both steps pass
 * through runStep, which turns a return or a std::exception into a StepEnd, so callers test only
 * whether failure is empty: if so they emit startedAgain with the notice, otherwise the page shows
 * what went wrong. Starting again runs only after the staff PIN is entered.
 */
#include "ui/pages/main/database_problem_widget.h"

#include "core/app_state.h"
#include "core/async.h"
#include "db/data_guard.h"
#include "ui/components/kept_copy_texts.h"
#include "ui/lock/pin_pad_widget.h"
#include "ui/tessel/ff_button_widget.h"
#include "ui/tessel/message_label.h"
#include "ui/tessel/tessel_theme.h"
#include "ui/ui_logging.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace {
// Only the in-use state uses these; the damaged state takes its words from KeptCopyTexts.
const QString kInUseTitle = QStringLiteral("The local data is in use by another program");
const QString kInUseExplanation = QStringLiteral(
    "Another program is using the file that holds this device's school data. The kiosk will go on by itself as "
    "soon as the file is free.");

// Each call appends to column, so the order of calls fixes the order on the page; the text is set
// later.
QLabel *addLabel(QVBoxLayout *column, const QString &name, const QFont &font, QWidget *parent)
{
    auto *label = new MessageLabel(QString(), parent);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignCenter);
    label->setFont(font);
    column->addWidget(label);
    return label;
}

// How a step ended: the sentence it returned, or why it failed. The step is
// held here, so it outlives the page that started it.
struct StepEnd
{
    QString notice;
    QString failure;
    DatabaseTrouble trouble = DatabaseTrouble::other;
    // It would have destroyed rows it could not keep.
    bool notKept = false;
};

// Only exceptions derived from std::exception are caught. notKept is true only for a
// NothingDestroyed whose trouble is not inUse; waitUntilFree then words the reason through
// notKeptReason.
QCoro::Task<StepEnd> runStep(DatabaseProblemWidget::Step step)
{
    StepEnd end;
    try {
        QCoro::Task<QString> running = step();
        end.notice = co_await running;
    } catch (const std::exception &e) {
        end.failure = QString::fromUtf8(e.what());
        end.trouble = troubleOf(e);
        end.notKept = dynamic_cast<const NothingDestroyed *>(&e) && end.trouble != DatabaseTrouble::inUse;
    }
    co_return end;
}
}

DatabaseProblemWidget::DatabaseProblemWidget(
    const QString &reason, DatabaseTrouble trouble, Step startAgain, QWidget *parent)
    : QWidget(parent)
    , m_startAgain(std::move(startAgain))
{
    setObjectName(QStringLiteral("DatabaseProblem"));
    const TesselTheme &theme = TesselTheme::of(this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(40, 40, 40, 40);
    outer->addStretch(1);

    auto *column = new QVBoxLayout;
    column->setSpacing(16);
    m_title = addLabel(column, QStringLiteral("DatabaseProblemTitle"), theme.headlineSmall().font(), this);
    m_explanation = addLabel(column, QStringLiteral("DatabaseProblemExplanation"), theme.bodyLarge().font(), this);
    m_reason = addLabel(column, QStringLiteral("DatabaseProblemReason"), theme.bodySmall().font(), this);

    FFButtonOptions o;
    o.height = 48;
    o.padding = QMargins(24, 0, 24, 0);
    o.color = theme.primary();
    o.textStyle = theme.titleSmall();
    o.textStyle.color = QColor(Qt::white);
    o.borderRadius = FFBorderRadius::circular(8);
    const QPointer<DatabaseProblemWidget> self(this);
    // The starting text for `trouble`; showDamaged sets it again at the end of the constructor.
    m_button = new FFButtonWidget(
        KeptCopyTexts::problemTexts(trouble).keepAside, o,
        [self]() -> QCoro::Task<void> {
            if (self)
                co_await self->askPinThenStartAgain();
        },
        this);
    m_button->setObjectName(QStringLiteral("DatabaseProblemStartAgain"));
    column->addWidget(m_button, 0, Qt::AlignHCenter);

    m_error = addLabel(column, QStringLiteral("DatabaseProblemError"), theme.bodyMedium().font(), this);
    m_error->setStyleSheet(QStringLiteral("color: %1;").arg(TesselTheme::of(this).errorText().name()));
    m_error->hide();

    // Stretches of 1, 3 and 1 give the column three fifths of the row: a 1000-pixel-wide page
    // keeps 920 pixels inside the 40-pixel margins, so the column gets about 552.
    auto *centred = new QHBoxLayout;
    centred->addStretch(1);
    centred->addLayout(column, 3);
    centred->addStretch(1);
    outer->addLayout(centred);
    outer->addStretch(1);
    // Last, because it fills every label and the button made above.
    showDamaged(reason, trouble);
}

DatabaseProblemWidget *DatabaseProblemWidget::inUse(Step continueWhenFree, Step startAgain, QWidget *parent)
{
    // Built as a damaged page with no reason, then turned in-use; the wait runs detached and the
    // page is returned at once.
    auto *page = new DatabaseProblemWidget(QString(), DatabaseTrouble::inUse, std::move(startAgain), parent);
    page->showInUse();
    fireAndForget(page->waitUntilFree(std::move(continueWhenFree)), QStringLiteral("waiting for the local data"));
    return page;
}

void DatabaseProblemWidget::showDamaged(const QString &reason, DatabaseTrouble trouble)
{
    m_inUse = false;
    const KeptCopyTexts::ProblemTexts texts = KeptCopyTexts::problemTexts(trouble);
    m_title->setText(texts.title);
    m_explanation->setText(texts.explanation);
    m_button->setText(texts.keepAside);
    m_reason->setText(reason);
    // An empty reason, as an in-use page starts with, hides the label.
    m_reason->setVisible(!reason.isEmpty());
    // Shown again because showInUse hid it, so a failed wait gives back the way on.
    m_button->show();
}

void DatabaseProblemWidget::showInUse()
{
    m_inUse = true;
    m_title->setText(kInUseTitle);
    m_explanation->setText(kInUseExplanation);
    m_reason->hide();
    m_button->hide();
}

QCoro::Task<void> DatabaseProblemWidget::waitUntilFree(Step continueWhenFree)
{
    QPointer<DatabaseProblemWidget> self(this);
    QCoro::Task<StepEnd> waiting = runStep(std::move(continueWhenFree));
    const StepEnd end = co_await waiting;
    // The page may be deleted while the step runs; then nothing more is done.
    if (!self)
        co_return;
    if (!end.failure.isEmpty()) {
        qCWarning(lcUi).noquote() << QStringLiteral("The local database could not be opened: ") + end.failure;
        // Said as at a start that meets it at once.
        showDamaged(end.notKept ? KeptCopyTexts::notKeptReason(end.failure) : end.failure, end.trouble);
        co_return;
    }
    emit startedAgain(end.notice);
}

QCoro::Task<void> DatabaseProblemWidget::askPinThenStartAgain()
{
    // The button takes no tap while this runs, the PIN pad and the step included.
    QPointer<DatabaseProblemWidget> self(this);
    // The damaged file leaves the device: only staff may decide that.
    QPointer<PinPadWidget> pad
        = PinPadWidget::openVerify(this, QStringLiteral("Enter app PIN"), FFAppState::instance().Settings().pin(), false);
    // Set only by the unlocked signal; closing the pad any other way leaves it false and nothing
    // runs.
    bool unlocked = false;
    // A correct PIN marks the unlock and asks the pad to finish.
    QObject::connect(pad, &PinPadWidget::unlocked, pad, [&unlocked, pad] {
        unlocked = true;
        if (pad)
            pad->finish();
    });
    // A pad that is missing or already finished is not waited on.
    if (pad && !pad->isFinished())
        co_await untilSignalOrGone(pad.data(), &PinPadWidget::finished);
    // No start again when the page is gone or the PIN was not entered.
    if (!self || !unlocked)
        co_return;
    co_await runStartAgain();
}

QCoro::Task<void> DatabaseProblemWidget::runStartAgain()
{
    QPointer<DatabaseProblemWidget> self(this);
    QCoro::Task<StepEnd> done = runStep(m_startAgain);
    const StepEnd end = co_await done;
    if (!self)
        co_return;
    if (!end.failure.isEmpty()) {
        // The words for a full disk or a file that takes no writes first, then SQLite's own.
        const bool plain = end.trouble == DatabaseTrouble::other || end.trouble == DatabaseTrouble::damaged;
        // For failure text F and a trouble other than other or damaged, this reads "It could not
        // be done: W (F)", W being troubleWords for that trouble; other and damaged show F alone.
        m_error->setText(QStringLiteral("It could not be done: ")
            + (plain ? end.failure
                     : KeptCopyTexts::troubleWords(end.trouble) + QStringLiteral(" (") + end.failure
                         + QLatin1Char(')')));
        // The page stays damaged with its button, so staff can try again.
        m_error->show();
        co_return;
    }
    // Empty failure means the step returned; its notice goes out with the signal.
    emit startedAgain(end.notice);
}
