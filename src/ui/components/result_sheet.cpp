/*
 * A sheet overlay shown over a window with given content. Opening is split in two: prepare builds,
 * polishes and lays out the sheet while it stays hidden, and showPrepared shows it only if its
 * page may still open it. A sheet can therefore be made ready while its outcome is awaited. A
 * single notifier announces each sheet that opens.
 */
#include "ui/components/result_sheet.h"

#include "core/app_state.h"
#include "core/business_functions.h"
#include "ui/tessel/tessel_theme.h"

#include <QGuiApplication>
#include <QInputMethod>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

ResultSheetNotifier &ResultSheetNotifier::instance()
{
    // A function-local static, created on first use and shared by every sheet.
    static ResultSheetNotifier notifier;
    return notifier;
}

ResultSheet::ResultSheet(QWidget *window, QWidget *content)
    : TesselOverlay(window)
    , m_content(content)
{
    setObjectName(QStringLiteral("ResultSheet"));
    // Deleted when it closes, so the QPointers handed out go null afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    setCover(Cover::timed);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(content);
}

QPointer<ResultSheet> ResultSheet::open(QWidget *context, QWidget *content)
{
    return showPrepared(prepare(context, content));
}

QPointer<ResultSheet> ResultSheet::prepare(QWidget *context, QWidget *content)
{
    // Ours until the sheet takes it.
    std::unique_ptr<QWidget> owned(content);
    if (!mayOpenFor(context))
        return nullptr;
    return prepareWithPage(context, owned.release());
}

QPointer<ResultSheet> ResultSheet::prepareWithPage(QWidget *context, QWidget *content)
{
    // A null context also deletes the content here.
    std::unique_ptr<QWidget> owned(content);
    if (!context)
        return nullptr;
    auto *sheet = new ResultSheet(context->window(), owned.release());
    sheet->m_context = context;
    // Hidden for good until it is opened: a window not shown yet would show it with itself.
    sheet->hide();
    // Polished and laid out now, so that showing it later is all that is left.
    polishAhead(sheet);
    sheet->followHost();
    sheet->layout()->activate();
    settleGeometryAhead(sheet);
    return sheet;
}

QPointer<ResultSheet> ResultSheet::showPrepared(const QPointer<ResultSheet> &sheet)
{
    if (!sheet)
        return nullptr;
    // Its page may have gone while its outcome was awaited.
    if (!mayOpenFor(sheet->m_context)) {
        sheet->deleteLater();
        return nullptr;
    }
    sheet->show();
    emit ResultSheetNotifier::instance().opened(sheet);
    return sheet;
}

void ResultSheet::pressed(QMouseEvent *event)
{
    // A press outside the panel closes the sheet; every press also hides the on-screen keyboard.
    if (m_panel && !m_panel->rect().contains(m_panel->mapFromGlobal(event->globalPosition().toPoint())))
        closeSheet();
    if (QInputMethod *im = QGuiApplication::inputMethod())
        im->hide();
}

QList<ResultSheet *> openResultSheets(const QWidget *context)
{
    return openOverlays<ResultSheet>(context);
}

void closeResultSheet(const QPointer<ResultSheet> &sheet)
{
    if (sheet)
        sheet->closeSheet();
}

int messageDisplaySeconds()
{
    const qint64 n = findAndParseNumber(FFAppState::instance().Settings().messageDisplayTime());
    // The parsed setting is clamped to 0 through 86400 seconds (one day), so a negative or very
    // large value stays in range.
    return int(std::clamp<qint64>(n, 0, 24 * 3600));
}
