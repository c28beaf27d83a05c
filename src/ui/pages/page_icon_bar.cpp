/*
 * Builds a page's top icon bar and wires its request signals to navigation and sync. makeIconBar
 * creates the bar and answers it at once. pageBelowIconBar puts a new bar at the top of a column
 * on the page that has no margins or spacing. answerIconBar connects each request to a route push
 * or to a background sync.
 */
#include "ui/pages/page_icon_bar.h"

#include "core/async.h"
#include "core/param_forms.h"
#include "sync/sync_service.h"
#include "ui/tessel/nav/ff_router.h"

#include <QVBoxLayout>
#include <utility>

IconBarWidget *makeIconBar(IconBarOptions options, IconBarModel *provided, QWidget *parent)
{
    auto *bar = new IconBarWidget(std::move(options), provided, parent);
    answerIconBar(bar);
    return bar;
}

namespace {
QVBoxLayout *columnBelow(QWidget *page, IconBarModel *iconBarModel, IconBarOptions options, IconBarWidget **bar)
{
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The bar comes back from makeIconBar with its requests already answered; the page is passed
    // as its parent.
    IconBarWidget *made = makeIconBar(std::move(options), wrapWithModel(iconBarModel), page);
    column->addWidget(made);
    // `bar` is optional: the overload that takes options passes nullptr and gets only the column
    // back.
    if (bar)
        *bar = made;
    return column;
}
}

QVBoxLayout *pageBelowIconBar(QWidget *page, IconBarModel *iconBarModel, IconBarWidget **bar)
{
    IconBarOptions options;
    // With no options given, both back and settings show.
    options.showBack = true;
    options.showSettings = true;
    return columnBelow(page, iconBarModel, std::move(options), bar);
}

QVBoxLayout *pageBelowIconBar(QWidget *page, IconBarModel *iconBarModel, IconBarOptions options)
{
    return columnBelow(page, iconBarModel, std::move(options), nullptr);
}

void answerIconBar(IconBarWidget *bar)
{
    // The router is looked up at the tap: the bar may be made before its page is routed.
    QObject::connect(bar, &IconBarWidget::addPersonRequested, bar, [bar](qint64 clientId) {
        if (FFRouter *r = FFRouter::of(bar))
            r->push(QStringLiteral("CreateNewPerson"),
                withoutNulls({ { QStringLiteral("currentClientId"), serializeParam(clientId, ParamType::Int) } }));
    });
    QObject::connect(bar, &IconBarWidget::sessionNotesRequested, bar, [bar](qint64 sessionId) {
        if (FFRouter *r = FFRouter::of(bar))
            r->push(QStringLiteral("LessonNote"),
                withoutNulls({ { QStringLiteral("sessionId"), serializeParam(sessionId, ParamType::Int) } }));
    });
    QObject::connect(bar, &IconBarWidget::settingsRequested, bar, [bar] {
        if (FFRouter *r = FFRouter::of(bar))
            r->push(QStringLiteral("SettingsMain"));
    });
    // Refresh pushes no page: it starts backgroundSync(2) without awaiting it, and the string
    // labels the task for fireAndForget.
    QObject::connect(bar, &IconBarWidget::refreshRequested, bar,
        [] { fireAndForget(backgroundSync(2), QStringLiteral("backgroundSync(2)")); });
}
