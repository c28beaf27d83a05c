/*
 * Builds the page shown for a route a test is not about. The page's model keeps the route's
 * parameters. initState gives the model a footer model that it parents, and dispose passes
 * disposal on to that footer model. The widget shows the route name, one line per parameter, and
 * the footer, which is wired to the staff lock.
 */
#include "support/gui/placeholder_page.h"

#include "ui/actions/staff_lock_request.h"
#include "ui/components/page_common.h"
#include "ui/tessel/tessel_theme.h"

#include <QLabel>
#include <QVBoxLayout>

void PlaceholderModel::initState(QObject *)
{
    footerModel = new VarnFooterModel(this);
}

void PlaceholderModel::dispose()
{
    // footerModel stays null until initState has run, and this check covers that case.
    if (footerModel)
        footerModel->disposeModel();
}

PlaceholderPage::PlaceholderPage(const QString &routeName, const QVariantMap &params, QWidget *parent)
    : QWidget(parent), m_routeName(routeName)
{
    setObjectName(routeName);
    m_model = createModel<PlaceholderModel>(this);
    m_model->params = params;

    const TesselTheme &theme = TesselTheme::of(this);
    paintPageBackground(this);

    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(routeName, this);
    title->setObjectName(QStringLiteral("placeholderTitle"));
    title->setAlignment(Qt::AlignCenter);
    title->setFont(theme.headlineMedium().font());
    title->setStyleSheet(QStringLiteral("color: %1;").arg(theme.primaryText().name()));
    layout->addStretch();
    layout->addWidget(title);
    QStringList lines;
    // QVariantMap iterates in key order, so the lines are sorted by key. A null value is written
    // as "null" so a parameter the route did not get still shows, e.g. {id: null} gives "id:
    // null".
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        lines << it.key() + QStringLiteral(": ") + (it->isNull() ? QStringLiteral("null") : it->toString());
    // With no parameters no detail label is made, so "placeholderParams" exists only when the
    // route passed some.
    if (!lines.isEmpty()) {
        auto *detail = new QLabel(lines.join(QLatin1Char('\n')), this);
        detail->setObjectName(QStringLiteral("placeholderParams"));
        detail->setAlignment(Qt::AlignCenter);
        detail->setFont(theme.bodyMedium().font());
        detail->setStyleSheet(QStringLiteral("color: %1;").arg(theme.primaryText().name()));
        layout->addWidget(detail);
    }
    layout->addStretch();
    // The stretches above and below centre the title block vertically, and the footer sits
    // bottom-left under them.
    auto *footer = openStaffLockOnRequest(new VarnFooterWidget(wrapWithModel(m_model->footerModel), this));
    layout->addWidget(footer, 0, Qt::AlignLeft | Qt::AlignBottom);
}

PlaceholderPage::~PlaceholderPage() = default;
