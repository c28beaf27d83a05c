#include "ui/pages/main/database_problem_widget.h"

#include "ui/tessel/ff_button_widget.h"
#include "ui/tessel/tessel_theme.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

const QString DatabaseProblemWidget::kTitle = QStringLiteral("The local data could not be opened");
const QString DatabaseProblemWidget::kExplanation
    = QStringLiteral("The file that holds this device's school data is damaged or cannot be written. It can be kept "
                     "aside, unchanged, and the kiosk started again with new data: sign in, and the school is "
                     "downloaded again.");
const QString DatabaseProblemWidget::kStartAgain = QStringLiteral("Keep the damaged file aside and start again");

DatabaseProblemWidget::DatabaseProblemWidget(const QString &reason, StartAgain startAgain, QWidget *parent)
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
    auto *title = new QLabel(kTitle, this);
    title->setObjectName(QStringLiteral("DatabaseProblemTitle"));
    title->setAlignment(Qt::AlignCenter);
    title->setWordWrap(true);
    title->setFont(theme.headlineSmall().font());
    column->addWidget(title);
    auto *explanation = new QLabel(kExplanation, this);
    explanation->setObjectName(QStringLiteral("DatabaseProblemExplanation"));
    explanation->setAlignment(Qt::AlignCenter);
    explanation->setWordWrap(true);
    explanation->setFont(theme.bodyLarge().font());
    column->addWidget(explanation);
    auto *why = new QLabel(reason, this);
    why->setObjectName(QStringLiteral("DatabaseProblemReason"));
    why->setAlignment(Qt::AlignCenter);
    why->setWordWrap(true);
    why->setFont(theme.bodySmall().font());
    column->addWidget(why);

    FFButtonOptions o;
    o.height = 48;
    o.padding = QMargins(24, 0, 24, 0);
    o.color = theme.primary();
    o.textStyle = theme.titleSmall();
    o.textStyle.color = QColor(Qt::white);
    o.borderRadius = FFBorderRadius::circular(8);
    const QPointer<DatabaseProblemWidget> self(this);
    auto *button = new FFButtonWidget(
        kStartAgain, o,
        [self]() -> QCoro::Task<void> {
            if (self)
                co_await self->runStartAgain();
        },
        this);
    button->setObjectName(QStringLiteral("DatabaseProblemStartAgain"));
    column->addWidget(button, 0, Qt::AlignHCenter);

    m_error = new QLabel(this);
    m_error->setObjectName(QStringLiteral("DatabaseProblemError"));
    m_error->setAlignment(Qt::AlignCenter);
    m_error->setWordWrap(true);
    m_error->setFont(theme.bodyMedium().font());
    m_error->setStyleSheet(QStringLiteral("color: #E21C3D;"));
    m_error->hide();
    column->addWidget(m_error);

    auto *centred = new QHBoxLayout;
    centred->addStretch(1);
    centred->addLayout(column, 3);
    centred->addStretch(1);
    outer->addLayout(centred);
    outer->addStretch(1);
}

QCoro::Task<void> DatabaseProblemWidget::runStartAgain()
{
    QPointer<DatabaseProblemWidget> self(this);
    QString failure;
    try {
        QCoro::Task<void> done = m_startAgain();
        co_await done;
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
    }
    if (!self)
        co_return;
    if (!failure.isEmpty()) {
        m_error->setText(QStringLiteral("It could not be done: ") + failure);
        m_error->show();
        co_return;
    }
    emit startedAgain();
}
