#include "ui/tessel/nav/ff_router.h"
#include "ui/tessel/tessel_model.h"
#include "ui/tessel/tessel_theme.h"
#include "ui/ui_logging.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QLayout>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QtDebug>
#include <chrono>

namespace {
const QString kTransitionKey = QStringLiteral("__transition_info__");
QPointer<FFRouter> s_instance;
bool s_urlReflectsImperativeAPIs = false;

QString encode(const QString &text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

QString decode(QStringView text)
{
    // '+' stays a plus sign: values are percent-encoded, never form-encoded.
    return QUrl::fromPercentEncoding(text.toLatin1());
}
}

FFQueryParams withoutNulls(const FFQueryParams &params)
{
    FFQueryParams out;
    for (const auto &[name, value] : params)
        if (value)
            out.append({name, value});
    return out;
}

// ---- FFLocation ----

QString FFLocation::toString() const
{
    QString s = path;
    for (qsizetype i = 0; i < query.size(); ++i) {
        s += i == 0 ? QLatin1Char('?') : QLatin1Char('&');
        s += encode(query[i].first) + QLatin1Char('=') + encode(query[i].second);
    }
    return s;
}

FFLocation FFLocation::parse(const QString &location)
{
    FFLocation loc;
    QString rest = location;
    const qsizetype hash = rest.indexOf(QLatin1Char('#'));
    if (hash >= 0)
        rest.truncate(hash);
    const qsizetype q = rest.indexOf(QLatin1Char('?'));
    loc.path = decode(q < 0 ? QStringView(rest) : QStringView(rest).left(q));
    if (loc.path.isEmpty())
        loc.path = QStringLiteral("/");
    if (q >= 0) {
        const QStringView query = QStringView(rest).mid(q + 1);
        for (QStringView part : query.split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
            const qsizetype eq = part.indexOf(QLatin1Char('='));
            const QString name = decode(eq < 0 ? part : part.left(eq));
            const QString value = eq < 0 ? QString() : decode(part.mid(eq + 1));
            loc.query.append({name, value});
        }
    }
    return loc;
}

std::optional<QString> FFLocation::queryValue(const QString &name) const
{
    // The last of repeated names wins, as in a map of the query.
    std::optional<QString> v;
    for (const auto &[k, value] : query)
        if (k == name)
            v = value;
    return v;
}

// ---- TransitionInfo ----

QVariantMap TransitionInfo::toExtra() const
{
    return {{kTransitionKey, QVariant::fromValue(*this)}};
}

// ---- FFParameters ----

FFParameters::FFParameters(QString routeName, FFLocation location, QVariantMap extra)
    : m_routeName(std::move(routeName)), m_location(std::move(location)), m_extra(std::move(extra))
{
}

QVariantMap FFParameters::allParams() const
{
    QVariantMap all;
    for (const auto &[name, value] : m_location.query)
        all.insert(name, value);
    for (auto it = m_extra.cbegin(); it != m_extra.cend(); ++it)
        all.insert(it.key(), it.value());
    return all;
}

TransitionInfo FFParameters::transitionInfo() const
{
    const QVariant v = m_extra.value(kTransitionKey);
    if (v.canConvert<TransitionInfo>() && v.userType() == qMetaTypeId<TransitionInfo>())
        return v.value<TransitionInfo>();
    return TransitionInfo::appDefault();
}

QVariant FFParameters::getParam(const QString &name, ParamType type, bool isList, const StructBuilder &structBuilder,
                                const QString &typeName) const
{
    const QVariantMap all = allParams();
    auto it = all.constFind(name);
    if (it == all.cend())
        return {};
    if (it->userType() == QMetaType::QString)
        return deserializeParam(it->toString(), type, isList, structBuilder, typeName);
    return *it;
}

QVariantMap readRouteParams(const QList<FFRouteParam> &params, const FFParameters &given)
{
    QVariantMap values;
    for (const FFRouteParam &rp : params) {
        QVariant v = given.getParam(rp.name, rp.type);
        if (v.isNull() && rp.fallback.isValid())
            v = rp.fallback;
        values.insert(rp.name, v);
    }
    return values;
}

// ---- FFRouter ----

FFRouter::FFRouter(QList<FFRoute> routes, QWidget *parent) : QWidget(parent), m_routes(std::move(routes))
{
    setObjectName(QStringLiteral("FFRouter"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_stack = new QStackedWidget(this);
    m_stack->setObjectName(QStringLiteral("FFRouterStack"));
    layout->addWidget(m_stack);
    // No stop of Tab's: the first Tab lands on the page's first control, not
    // on the router, which shows nothing and takes no Return.
    setFocusPolicy(Qt::NoFocus);
    s_instance = this;
    TesselTheme::setHostWindow(this);
    for (const FFRoute &route : m_routes)
        if (route.setUpRouter)
            route.setUpRouter(this);
    navigate(Op::go, QStringLiteral("/"), {});
}

FFRouter::~FFRouter() = default;

FFRouter *FFRouter::of(const QWidget *page)
{
    for (const QWidget *w = page; w; w = w->parentWidget())
        if (auto *r = qobject_cast<FFRouter *>(const_cast<QWidget *>(w)))
            return r;
    return s_instance.data();
}

FFRouter *FFRouter::instance()
{
    return s_instance.data();
}

const FFRoute *FFRouter::route(const QString &name) const
{
    for (const FFRoute &r : m_routes)
        if (r.name == name)
            return &r;
    return nullptr;
}

QString FFRouter::pathOf(const QString &routeName) const
{
    const FFRoute *r = route(routeName);
    return r ? r->path : QString();
}

const FFRoute &FFRouter::match(const QString &path) const
{
    for (const FFRoute &r : m_routes)
        if (r.path == path)
            return r;
    // An unknown location is built like the first route.
    for (const FFRoute &r : m_routes)
        if (r.path == QLatin1String("/"))
            return r;
    Q_ASSERT(!m_routes.isEmpty());
    return m_routes.first();
}

QString FFRouter::locationFor(const QString &routeName, const FFQueryParams &params) const
{
    FFLocation loc;
    const FFRoute *r = route(routeName);
    if (!r) {
        qCWarning(lcUi).noquote() << "Router: no route named" << routeName;
        loc.path = QStringLiteral("/") + routeName;
    } else {
        loc.path = r->path;
    }
    for (const auto &[name, value] : withoutNulls(params))
        loc.query.append({name, *value});
    return loc.toString();
}

void FFRouter::go(const QString &routeName, const FFQueryParams &params, const QVariantMap &extra)
{
    navigate(Op::go, locationFor(routeName, params), extra);
}

void FFRouter::push(const QString &routeName, const FFQueryParams &params, const QVariantMap &extra)
{
    navigate(Op::push, locationFor(routeName, params), extra);
}

void FFRouter::pushReplacement(const QString &routeName, const FFQueryParams &params, const QVariantMap &extra)
{
    navigate(Op::pushReplacement, locationFor(routeName, params), extra);
}

void FFRouter::goLocation(const QString &location, const QVariantMap &extra)
{
    navigate(Op::go, location, extra);
}

QWidget *FFRouter::build(const FFRoute &route, const FFLocation &location, const QVariantMap &extra)
{
    const FFParameters params(route.name, location, extra);
    QWidget *page = route.builder ? route.builder(params) : nullptr;
    if (!page)
        page = new QWidget;
    return named(page, route);
}

QWidget *FFRouter::named(QWidget *page, const FFRoute &route)
{
    if (page->objectName().isEmpty())
        page->setObjectName(route.name);
    page->setProperty("routeName", route.name);
    return page;
}

namespace {
// What holds a page in the stack: the page fills it while it fits; a page whose
// least size is more than the window has (a small panel, a scaled screen)
// scrolls as a whole, by a drag like every scrolling area, instead of being
// squeezed until its parts lie over each other.
QScrollArea *pageHost(QWidget *page)
{
    auto *host = new QScrollArea;
    host->setObjectName(QStringLiteral("FFRouterPageHost"));
    host->setFrameShape(QFrame::NoFrame);
    host->setWidgetResizable(true);
    host->setFocusPolicy(Qt::NoFocus);
    host->setAutoFillBackground(false);
    host->viewport()->setAutoFillBackground(false);
    host->setWidget(page);
    return host;
}

QWidget *hostOf(QWidget *page)
{
    QWidget *viewport = page ? page->parentWidget() : nullptr;
    return viewport ? viewport->parentWidget() : nullptr;
}
}

QWidget *FFRouter::pageOf(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        const QWidget *viewport = w->parentWidget();
        const QWidget *host = viewport ? viewport->parentWidget() : nullptr;
        if (host && host->objectName() == QLatin1String("FFRouterPageHost") && host->parentWidget()
            && qobject_cast<FFRouter *>(host->parentWidget()->parentWidget()))
            return const_cast<QWidget *>(w);
    }
    return nullptr;
}

void FFRouter::navigate(Op op, const QString &location, const QVariantMap &extra)
{
    const FFLocation loc = FFLocation::parse(location);
    const FFRoute &r = match(loc.path);
    static const char *const opNames[] = {"go", "push", "pushReplacement"};
    qCDebug(lcUi).noquote() << "Router:" << opNames[int(op)] << location << "->" << r.name;

    QWidget *page = takeSpare(r, loc, extra);
    if (!page)
        page = build(r, loc, extra);
    page->installEventFilter(this);
    // In the stack before the pages it replaces close: taking the page on top
    // out of the stack then makes this one current, shown before the old one
    // hides. Under the pointer that is one synthetic enter and leave, and one
    // trip to the display server for the pointer's place, instead of two.
    QWidget *host = hostOf(page);
    if (!host)
        host = pageHost(page);
    if (m_stack->indexOf(host) < 0)
        m_stack->addWidget(host);

    QList<Entry> replaced;
    switch (op) {
    case Op::go:
        replaced = std::exchange(m_entries, {});
        break;
    case Op::pushReplacement:
        if (!m_entries.isEmpty())
            replaced.append(m_entries.takeLast());
        break;
    case Op::push:
        break;
    }
    // On top before the replaced pages close: it shows as they do, and
    // whatever its showing sets off finds it the router's current page.
    m_entries.append(Entry{r.name, location, page});
    for (const Entry &e : replaced)
        closeReplacedPage(e.page, page);
    showPage(page, FFParameters(r.name, loc, extra).transitionInfo());
    emit locationChanged(this->location());
}

FFRouter::SpareLook FFRouter::spareLook() const
{
    return { TesselTheme::isDark(), int(TesselTheme::deviceSize()), TesselTheme::textScale(), m_stack->size() };
}

void FFRouter::prepareSpare(const QString &routeName)
{
    const FFRoute *r = route(routeName);
    if (!r || !r->makeSpare || !r->bindSpare)
        return;
    const SpareLook look = spareLook();
    if (auto waiting = m_spares.constFind(routeName); waiting != m_spares.constEnd() && waiting->page) {
        if (waiting->look == look)
            return;
        // Made for another look: made again.
        hostOf(waiting->page)->deleteLater();
    }
    QWidget *page = named(r->makeSpare(), *r);
    QScrollArea *host = pageHost(page);
    // Where it will open, hidden: polished and laid out now, not when it
    // opens. Out of the stack's layout until then, which would otherwise
    // show it whenever the page on top closes.
    host->setParent(m_stack);
    host->hide();
    host->setGeometry(m_stack->rect());
    polishAhead(host);
    page->resize(host->viewport()->size().expandedTo(page->minimumSizeHint()));
    if (QLayout *layout = page->layout())
        layout->activate();
    settleGeometryAhead(host);
    if (r->spareReady)
        r->spareReady(page);
    m_spares.insert(routeName, Spare { page, look });
}

QWidget *FFRouter::spare(const QString &routeName) const
{
    return m_spares.value(routeName).page.data();
}

void FFRouter::dropSpare(const QString &routeName)
{
    if (const Spare waiting = m_spares.take(routeName); waiting.page)
        hostOf(waiting.page)->deleteLater();
}

QWidget *FFRouter::takeSpare(const FFRoute &route, const FFLocation &location, const QVariantMap &extra)
{
    const Spare waiting = m_spares.take(route.name);
    if (!waiting.page)
        return nullptr;
    if (waiting.look != spareLook() || !route.bindSpare) {
        hostOf(waiting.page)->deleteLater();
        return nullptr;
    }
    route.bindSpare(waiting.page, FFParameters(route.name, location, extra));
    return waiting.page;
}

void FFRouter::closeReplacedPage(QWidget *page, QWidget *successor)
{
    // Its focus goes with it, as when it hid before the page replacing it
    // showed: hiding it now would hand the focus to whatever that page has first.
    QWidget *focus = QApplication::focusWidget();
    if (page && focus && page->isAncestorOf(focus))
        focus->clearFocus();
    closePage(page, successor);
}

namespace {
// Deletes a closed page's host once its window has painted again (the page
// shown in its place), or at its bound if that never comes (a window not on
// screen): taking a page apart is not in the way of the next first frame.
class DeleteAfterPaint : public QObject
{
public:
    explicit DeleteAfterPaint(QWidget *host)
        : QObject(host)
        , m_host(host)
        , m_window(host->window())
    {
        // Any of the window's widgets: the new page may paint none of its own.
        qApp->installEventFilter(this);
        QTimer::singleShot(kBound, this, [this] { m_host->deleteLater(); });
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Posted: deleted on a later turn, once this paint has been flushed.
        if (event->type() == QEvent::Paint && watched->isWidgetType()
            && static_cast<QWidget *>(watched)->window() == m_window) {
            qApp->removeEventFilter(this);
            m_host->deleteLater();
        }
        return false;
    }

private:
    static constexpr std::chrono::milliseconds kBound { 500 };
    QWidget *m_host;
    const QWidget *m_window;
};
}

void FFRouter::closePage(QWidget *page, QWidget *successor)
{
    if (!page)
        return;
    QWidget *host = hostOf(page);
    m_stack->removeWidget(host);
    host->hide();
    // Closed now, as its going would close it: what its models started for
    // it is abandoned. Never deleted at once: the page may be inside one of
    // its own handlers.
    TesselModel::disposeModelsWithin(host);
    if (successor && successor != page && isVisible())
        new DeleteAfterPaint(host);
    else
        host->deleteLater();
}

void FFRouter::showPage(QWidget *page, const TransitionInfo &transition)
{
    QWidget *host = hostOf(page);
    m_stack->setCurrentWidget(host);
    if (!transition.hasTransition || !isVisible())
        return;
    const int ms = transition.durationMs;
    if (transition.transitionType == TransitionType::fade) {
        auto *effect = new QGraphicsOpacityEffect(page);
        page->setGraphicsEffect(effect);
        auto *anim = new QPropertyAnimation(effect, "opacity", page);
        anim->setDuration(ms);
        anim->setStartValue(0.0);
        anim->setEndValue(1.0);
        connect(anim, &QPropertyAnimation::finished, page, [page] { page->setGraphicsEffect(nullptr); });
        anim->start(QAbstractAnimation::DeleteWhenStopped);
        return;
    }
    QPoint from;
    switch (transition.transitionType) {
    case TransitionType::rightToLeft:
        from = QPoint(m_stack->width(), 0);
        break;
    case TransitionType::leftToRight:
        from = QPoint(-m_stack->width(), 0);
        break;
    case TransitionType::topToBottom:
        from = QPoint(0, -m_stack->height());
        break;
    case TransitionType::bottomToTop:
        from = QPoint(0, m_stack->height());
        break;
    case TransitionType::fade:
        break;
    }
    auto *anim = new QPropertyAnimation(host, "pos", page);
    anim->setDuration(ms);
    anim->setEasingCurve(QEasingCurve::Linear);
    anim->setStartValue(from);
    anim->setEndValue(QPoint(0, 0));
    anim->start(QAbstractAnimation::DeleteWhenStopped);
}

void FFRouter::pop()
{
    if (!canPop())
        return;
    const Entry top = m_entries.takeLast();
    qCDebug(lcUi).noquote() << "Router: pop" << top.location;
    QWidget *below = m_entries.last().page;
    closePage(top.page, below);
    if (below)
        m_stack->setCurrentWidget(hostOf(below));
    emit locationChanged(location());
}

bool FFRouter::canPop() const
{
    return m_entries.size() > 1;
}

void FFRouter::safePop()
{
    if (canPop())
        pop();
    else
        goLocation(QStringLiteral("/"));
}

bool FFRouter::handleBack()
{
    if (m_entries.isEmpty())
        return false;
    const FFRoute *r = route(m_entries.last().routeName);
    if ((r && r->refusesBack) || !canPop())
        return false;
    pop();
    return true;
}

QString FFRouter::currentLocation() const
{
    return m_entries.isEmpty() ? QString() : m_entries.last().location;
}

QString FFRouter::location() const
{
    if (m_entries.isEmpty())
        return QString();
    // A go replaces the whole stack, so its location is the bottom entry's.
    return s_urlReflectsImperativeAPIs ? m_entries.last().location : m_entries.first().location;
}

void FFRouter::setOptionURLReflectsImperativeAPIs(bool on)
{
    s_urlReflectsImperativeAPIs = on;
}

bool FFRouter::optionURLReflectsImperativeAPIs()
{
    return s_urlReflectsImperativeAPIs;
}

QString FFRouter::currentRouteName() const
{
    return m_entries.isEmpty() ? QString() : m_entries.last().routeName;
}

QWidget *FFRouter::currentPage() const
{
    return m_entries.isEmpty() ? nullptr : m_entries.last().page.data();
}

int FFRouter::depth() const
{
    return int(m_entries.size());
}

QStringList FFRouter::stackRouteNames() const
{
    QStringList names;
    for (const Entry &e : m_entries)
        names << e.routeName;
    return names;
}

void FFRouter::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Back) {
        handleBack();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void FFRouter::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::BackButton) {
        handleBack();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

bool FFRouter::eventFilter(QObject *watched, QEvent *event)
{
    // The mouse Back button over a page's own controls, which accept or
    // swallow it before it reaches the router.
    if (event->type() == QEvent::MouseButtonPress) {
        auto *me = static_cast<QMouseEvent *>(event);
        if (me->button() == Qt::BackButton && watched == currentPage()) {
            handleBack();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
