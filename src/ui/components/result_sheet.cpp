#include "ui/components/result_sheet.h"

#include "core/app_state.h"
#include "core/business_functions.h"
#include "ui/tessel/tessel_dialog.h"

#include <QEvent>
#include <QGuiApplication>
#include <QInputMethod>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

namespace {
std::function<void(ResultSheet *)> &sheetObserver()
{
    static std::function<void(ResultSheet *)> o;
    return o;
}
}

void setResultSheetObserver(std::function<void(ResultSheet *)> observer)
{
    sheetObserver() = std::move(observer);
}

ResultSheet::ResultSheet(QWidget *window, QWidget *content)
    : QWidget(window)
    , m_content(content)
{
    setObjectName(QStringLiteral("ResultSheet"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFocusPolicy(Qt::StrongFocus);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(content);
    window->installEventFilter(this);
    setGeometry(window->rect());
}

QPointer<ResultSheet> ResultSheet::open(QWidget *context, QWidget *content)
{
    // Ours until the sheet takes it.
    std::unique_ptr<QWidget> owned(content);
    QWidget *window = context ? context->window() : nullptr;
    if (!window)
        return nullptr;
    auto *sheet = new ResultSheet(window, owned.release());
    sheet->raise();
    sheet->show();
    // Keys typed meanwhile (a scanner, Enter) end here, not in the page below.
    sheet->setFocus(Qt::OtherFocusReason);
    if (sheetObserver())
        sheetObserver()(sheet);
    return sheet;
}

void ResultSheet::closeSheet()
{
    if (m_closed)
        return;
    m_closed = true;
    hide();
    emit sheetClosed();
    close();
}

bool ResultSheet::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

void ResultSheet::mousePressEvent(QMouseEvent *event)
{
    if (QInputMethod *im = QGuiApplication::inputMethod())
        im->hide();
    event->accept();
}

void ResultSheet::keyPressEvent(QKeyEvent *event)
{
    event->accept();
}

void ResultSheet::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    paintBarrier(p, rect());
}

QList<ResultSheet *> openResultSheets(const QWidget *context)
{
    QList<ResultSheet *> out;
    if (!context || !context->window())
        return out;
    for (ResultSheet *s : context->window()->findChildren<ResultSheet *>(Qt::FindDirectChildrenOnly))
        if (s->isVisible())
            out.append(s);
    return out;
}

void closeResultSheet(const QPointer<ResultSheet> &sheet)
{
    if (sheet)
        sheet->closeSheet();
}

int messageDisplaySeconds()
{
    const qint64 n = findAndParseNumber(FFAppState::instance().Settings().messageDisplayTime());
    return int(std::clamp<qint64>(n, 0, 24 * 3600));
}
