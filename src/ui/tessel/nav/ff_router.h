#pragma once

#include "core/param_forms.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <QWidget>
#include <functional>
#include <optional>
#include <utility>

class FFRouter;
class QStackedWidget;
class AppStateNotifier;

// Query parameters of a navigation: name -> text form (serializeParam). Entries
// without a value are left out of the location.
using FFQueryParams = QList<std::pair<QString, std::optional<QString>>>;

// The entries that hold a value (what screens pass to the router).
FFQueryParams withoutNulls(const FFQueryParams &params);

// A location: a path and its decoded query parameters, in order.
struct FFLocation
{
    QString path;
    QList<std::pair<QString, QString>> query;

    // "/profile?studentFullName=A%26B%2B" (values and names percent-encoded).
    QString toString() const;
    static FFLocation parse(const QString &location);
    std::optional<QString> queryValue(const QString &name) const;
};

enum class TransitionType { fade, rightToLeft, leftToRight, topToBottom, bottomToTop };

// A request for a page transition; travels in the navigation's extra map
// under "__transition_info__".
struct TransitionInfo
{
    bool hasTransition = false;
    TransitionType transitionType = TransitionType::fade;
    int durationMs = 300;

    static TransitionInfo appDefault() { return {}; }
    // The extra map that carries this request.
    QVariantMap toExtra() const;
};
Q_DECLARE_METATYPE(TransitionInfo)

// What a route's builder gets: the location being built and the navigation's extra object.
class FFParameters
{
public:
    FFParameters() = default;
    FFParameters(QString routeName, FFLocation location, QVariantMap extra = {});

    const QString &routeName() const { return m_routeName; }
    const FFLocation &location() const { return m_location; }
    // The navigation's extra object (empty when there is none).
    const QVariantMap &extraMap() const { return m_extra; }
    // Query parameters, then the extra entries (a later one wins).
    QVariantMap allParams() const;
    TransitionInfo transitionInfo() const;

    // One parameter as the given kind; null when absent or unreadable.
    QVariant getParam(const QString &name, ParamType type, bool isList = false,
                      const StructBuilder &structBuilder = {}, const QString &typeName = {}) const;

private:
    QString m_routeName;
    FFLocation m_location;
    QVariantMap m_extra;
};

using FFPageBuilder = std::function<QWidget *(const FFParameters &)>;

// One typed parameter of a route, in the order its builder reads them.
struct FFRouteParam
{
    QString name;
    ParamType type;
    // What an absent or unreadable value reads as; null when not set.
    QVariant fallback = {};
};

// One named route of the table.
struct FFRoute
{
    QString name;
    QString path;
    FFPageBuilder builder;
    // Esc and the mouse Back button do not leave this page.
    bool refusesBack = false;
    QList<FFRouteParam> params = {};
    // A students' page of the kiosk: only the staff lock leaves it, so a
    // request to close the window opens the lock instead.
    bool studentPage = false;
    // A page the router may make ahead of its navigation (prepareSpare): made
    // without parameters, then given those of the navigation that opens it.
    // None: the page is always built when it is opened.
    std::function<QWidget *()> makeSpare = {};
    std::function<void(QWidget *, const FFParameters &)> bindSpare = {};
    // Told once a page made ahead stands in its place, hidden (may be empty).
    std::function<void(QWidget *)> spareReady = {};
    // Set up by each router whose table holds the route, as the router is
    // made (before its first page): what the route's pages need of all the
    // router's pages, such as a watch over their keys. None: nothing.
    std::function<void(FFRouter *)> setUpRouter = {};
};

// Each of `params` read from `given` with getParam; absent or unreadable
// values are null, or the parameter's fallback.
QVariantMap readRouteParams(const QList<FFRouteParam> &params, const FFParameters &given);

// The navigator: a stack of pages addressed by route name. Pages are QWidgets
// owned by the router; a closed page is deleted on the next event-loop turn,
// which disposes the models its handles own.
//   go:              the route's page replaces the whole stack
//   push:            the page opens on top; the pages below stay alive
//   pushReplacement: the page replaces the top page only
//   pop:             closes the top page
class FFRouter : public QWidget
{
    Q_OBJECT

public:
    // `routes`: the table (an FFRouteRegistry's); the first entry
    // with path "/" is the first route, also shown for unknown locations.
    explicit FFRouter(QList<FFRoute> routes, QWidget *parent = nullptr);
    ~FFRouter() override;

    // The router that holds `page` (walks up the parents), else the
    // application's router.
    static FFRouter *of(const QWidget *page);
    // The application's router (the last one created and still alive).
    static FFRouter *instance();
    // The router's page that holds `widget` (or is it); null outside every page.
    static QWidget *pageOf(const QWidget *widget);

    void go(const QString &routeName, const FFQueryParams &params = {}, const QVariantMap &extra = {});
    void push(const QString &routeName, const FFQueryParams &params = {}, const QVariantMap &extra = {});
    void pushReplacement(const QString &routeName, const FFQueryParams &params = {},
                         const QVariantMap &extra = {});
    // Go to a location by path ("/", "/login").
    void goLocation(const QString &location, const QVariantMap &extra = {});
    void pop();
    bool canPop() const;
    // Pops when a page can be closed, else goes to "/".
    void safePop();
    // The back gesture (Esc, mouse Back): pops unless the page refuses it.
    // Returns whether a page was closed.
    bool handleBack();

    // The location of the top page of the stack.
    QString currentLocation() const;
    // The location the router reports: with the imperative-locations option on,
    // that of the last page pushed; with it off, that of the last go.
    QString location() const;
    // The option by which the reported location follows imperative pushes and
    // pops; off until start-up switches it on, for every router of the process.
    static void setOptionURLReflectsImperativeAPIs(bool on);
    static bool optionURLReflectsImperativeAPIs();
    QString currentRouteName() const;
    QWidget *currentPage() const;
    // Makes the page of `routeName` ahead, when its route allows it and none
    // waits yet: built, polished and laid out in its place, hidden, so that
    // the next navigation to the route only gives it its parameters. A page
    // waiting while the theme, the size class or the text scale changed is
    // made again when it is wanted.
    void prepareSpare(const QString &routeName);
    // The page made ahead for `routeName`, not opened yet; null when none waits.
    QWidget *spare(const QString &routeName) const;
    // Lets go of the page made ahead for `routeName`, if one waits: made for a
    // navigation that will not come, it should not open for a later one.
    void dropSpare(const QString &routeName);
    int depth() const;
    // Route names of the stack, bottom first.
    QStringList stackRouteNames() const;
    const QList<FFRoute> &routes() const { return m_routes; }
    const FFRoute *route(const QString &name) const;
    // The path of a route name ("Profile" -> "/profile"); empty when unknown.
    QString pathOf(const QString &routeName) const;

signals:
    // After every navigation; `location` is the new reported location().
    void locationChanged(const QString &location);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Entry
    {
        QString routeName;
        QString location;
        QPointer<QWidget> page;
    };
    enum class Op { go, push, pushReplacement };

    void navigate(Op op, const QString &location, const QVariantMap &extra);
    const FFRoute &match(const QString &path) const;
    QWidget *build(const FFRoute &route, const FFLocation &location, const QVariantMap &extra);
    // `page` named after its route, as every page of the stack is.
    static QWidget *named(QWidget *page, const FFRoute &route);
    // Closes `page`; `successor` is the page shown in its place, if one is.
    void closeReplacedPage(QWidget *page, QWidget *successor);
    void closePage(QWidget *page, QWidget *successor);
    void showPage(QWidget *page, const TransitionInfo &transition);
    QString locationFor(const QString &routeName, const FFQueryParams &params) const;

    // What a page made ahead was made for: built again when any of it has changed.
    struct SpareLook
    {
        bool dark = false;
        int deviceSize = 0;
        double textScale = 1.0;
        QSize stack;
        bool operator==(const SpareLook &) const = default;
    };
    struct Spare
    {
        QPointer<QWidget> page;
        SpareLook look;
    };
    SpareLook spareLook() const;
    // The waiting page of `route`, bound to the navigation's parameters; null when none fits.
    QWidget *takeSpare(const FFRoute &route, const FFLocation &location, const QVariantMap &extra);

    QList<FFRoute> m_routes;
    QStackedWidget *m_stack = nullptr;
    QList<Entry> m_entries;
    QHash<QString, Spare> m_spares;
};
