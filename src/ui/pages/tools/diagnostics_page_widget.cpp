/*
 * A support diagnostics page: a code field, and a send button that has an action only while the
 * field holds text. send passes the code to sendDatabaseDiagnostics, stores the answer in the
 * model, shows a success or failure sheet for the message display time, then pops the page through
 * its router. A send that throws shows the error in a snack bar and leaves the page open.
 */
#include "ui/pages/tools/diagnostics_page_widget.h"

#include "core/app_state.h"
#include "core/async.h"
#include "ui/components/admin_common.h"
#include "ui/components/page_common.h"
#include "ui/components/result_sheet.h"
#include "ui/components/result_widgets.h"
#include "ui/components/snack_bar.h"
#include "ui/pages/tools/send_database_diagnostics.h"
#include "ui/pages/tools/tools_common.h"
#include "ui/tessel/ff_button_widget.h"
#include "ui/tessel/nav/ff_router.h"
#include "ui/tessel/tessel_theme.h"
#include "ui/ui_logging.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

DiagnosticsPageWidget::DiagnosticsPageWidget(QWidget *parent)
    : QWidget(parent)
    , m_model(createModel<DiagnosticsPageModel>(this))
{
    setObjectName(QStringLiteral("DiagnosticsPage"));
    paintPageBackground(this);
    dropFocusOnTap(this);
    const TesselTheme &theme = TesselTheme::of(this);
    const QPointer<DiagnosticsPageWidget> self(this);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 20);
    column->setSpacing(16);
    column->addLayout(toolsHeaderRow(this, QStringLiteral("Diagnostics")));

    auto *title = styledLabel(DiagnosticsTexts::kTitle, theme.headlineMedium(), this);
    title->setObjectName(QStringLiteral("DiagnosticsTitle"));
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);

    auto *intro = styledLabel(DiagnosticsTexts::kIntro, theme.bodyLarge(), this);
    intro->setObjectName(QStringLiteral("DiagnosticsIntro"));
    intro->setAlignment(Qt::AlignCenter);
    intro->setWordWrap(true);
    intro->setContentsMargins(20, 0, 20, 0);
    column->addWidget(intro);

    auto *labelRow = new QHBoxLayout;
    labelRow->setSpacing(2);
    labelRow->addStretch(1);
    auto *label = styledLabel(DiagnosticsTexts::kCodeLabel, theme.titleMedium(), this);
    label->setObjectName(QStringLiteral("DiagnosticsCodeLabel"));
    labelRow->addWidget(label);
    TextStyle starStyle = theme.titleMedium();
    starStyle.color = QColor(Qt::red);
    auto *star = styledLabel(QStringLiteral("*"), starStyle, this);
    star->setObjectName(QStringLiteral("DiagnosticsCodeStar"));
    labelRow->addWidget(star);
    labelRow->addStretch(1);
    column->addLayout(labelRow);

    m_code = new QLineEdit(this);
    m_code->setObjectName(QStringLiteral("DiagnosticsSupportCode"));
    m_code->setFixedWidth(200);
    m_code->setMinimumHeight(kTouchHeight);
    m_code->setAlignment(Qt::AlignCenter);
    m_code->setPlaceholderText(DiagnosticsTexts::kCodeHint);
    m_code->setFont(theme.bodyLarge().font());
    // The model keeps a guarded pointer to the field, which the page owns.
    m_model->supportCodeController = m_code;
    column->addWidget(m_code, 0, Qt::AlignHCenter);

    FFButtonOptions o;
    o.height = 40;
    o.color = theme.primary();
    o.disabledColor = QColor(0xFFCCCCCC);
    o.textStyle = theme.titleSmall();
    o.textStyle.color = QColor(Qt::white);
    o.borderRadius = FFBorderRadius::circular(8);
    o.padding = QMargins(16, 0, 16, 0);
    // Created without an action; refresh gives it one once a code is typed.
    m_send = new FFButtonWidget(DiagnosticsTexts::kSend, TesselIcon::solid(0xF093, 15), o, {}, this);
    m_send->setObjectName(QStringLiteral("DiagnosticsSend"));
    column->addWidget(m_send, 0, Qt::AlignHCenter);
    column->addStretch(1);

    connect(m_code, &QLineEdit::textChanged, this, &DiagnosticsPageWidget::refresh);
    // After each finished action, refresh runs again so the button picks up the current text.
    connect(m_send, &FFButtonWidget::actionFinished, this, &DiagnosticsPageWidget::refresh);
    connect(&FFAppState::instance(), &FFAppState::changed, this, &DiagnosticsPageWidget::refresh);
    // Has to be set before the refresh below, which copies this action into the button; it goes
    // through self so a run after the page is gone does nothing.
    m_sendAction = [self]() -> QCoro::Task<void> {
        if (self)
            co_await self->send();
    };
    refresh();
}

DiagnosticsPageWidget::~DiagnosticsPageWidget() = default;

// An empty code gives the button an empty FFAsyncAction. For example, typing one character hands
// it m_sendAction, and clearing the field takes the action away again.
void DiagnosticsPageWidget::refresh()
{
    // Usable while a code is typed; a send under way keeps its action.
    if (!m_send->loading())
        m_send->setOnPressed(m_code->text().isEmpty() ? FFAsyncAction() : m_sendAction);
    update();
}

QCoro::Task<void> DiagnosticsPageWidget::send()
{
    // Guards the members used after each await, since the page can be closed while the upload
    // runs.
    QPointer<DiagnosticsPageWidget> self(this);
    QString answer;
    try {
        // The code is read once, so edits during the upload do not change what is sent.
        QCoro::Task<QString> sending = sendDatabaseDiagnostics(m_code->text());
        answer = co_await sending;
    } catch (const std::exception &e) {
        // No copy, nothing sent: the page stays and the button comes back.
        const QString message = QString::fromUtf8(e.what());
        qCWarning(lcUi).noquote() << message;
        if (self)
            showSnackBar(self, message);
        co_return;
    }
    if (!self)
        co_return;
    m_model->sendResult = answer;

    // Any answer other than exactly DiagnosticsTexts::kSuccess shows the failure widget.
    QWidget *content = answer == DiagnosticsTexts::kSuccess
        ? static_cast<QWidget *>(new SuccessWidget(DiagnosticsTexts::kSent))
        : static_cast<QWidget *>(new FailedWidget());
    // A tap on the dimmed part of the sheet, outside its panel, closes it early.
    QPointer<ResultSheet> sheet = openStaffResultSheet(this, content);
    // The sheet can be null; when it closes early, refresh runs, but the wait below still lasts
    // its full time.
    if (sheet)
        connect(sheet, &ResultSheet::overlayClosed, this, &DiagnosticsPageWidget::refresh);
    QCoro::Task<void> waiting = delay(messageDisplaySeconds());
    co_await waiting;
    // Called before the page check, so the sheet is closed even when the page is already gone.
    closeResultSheet(sheet);
    if (!self)
        co_return;
    // The page closes only when a router is found for it.
    if (FFRouter *router = routerForOpenPage(self))
        router->safePop();
}
