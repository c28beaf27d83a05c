#include "ui/components/kiosk_location_field.h"

#include "core/app_state.h"
#include "core/business_functions.h"
#include "db/queries/checkin_queries.h"
#include "db/sqlite_manager.h"
#include "ui/components/icon_bar_widget.h"
#include "ui/components/my_circular_progress_indicator.h"
#include "ui/components/no_data_widget.h"
#include "ui/tessel/tessel_theme.h"

#include <QDebug>
#include <QPointer>
#include <QVBoxLayout>
#include <exception>

void KioskLocationModel::initState(QObject *)
{
    iconBarModel = new IconBarModel(this);
    noDataModel = new NoDataModel(this);
}

void KioskLocationModel::dispose()
{
    if (iconBarModel)
        iconBarModel->disposeModel();
}

void KioskLocationModel::locationsArrived()
{
    if (!selectedLocationId)
        selectedLocationId = 0;
    if (!locationController)
        locationController = new FormFieldController<qint64>(selectedLocationId, this);
}

QCoro::Task<QList<LocationOption>> fetchSessionLocations(qint64 clientId)
{
    const QString today = formatDate(std::nullopt, QStringLiteral("yyyy-MM-dd"), true);
    QCoro::Task<QList<GetSessionLocationsRow>> query = SQLiteManager::instance().getSessionLocations(clientId, today);
    const QList<GetSessionLocationsRow> rows = co_await query;
    QList<LocationOption> out;
    for (const GetSessionLocationsRow &r : rows)
        out.append(LocationOption{r.locationId(), r.locationName()});
    co_return out;
}

KioskLocationField::KioskLocationField(TesselDropDownStyle style, QWidget *parent)
    : QWidget(parent), m_style(std::move(style))
{
    setObjectName(QStringLiteral("KioskLocationField"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_progress = new MyCircularProgressIndicator(50, 50, TesselTheme::of(this).primary(), this);
    m_progress->setObjectName(QStringLiteral("KioskLocationProgress"));
    m_layout->addWidget(m_progress, 0, Qt::AlignCenter);
}

void KioskLocationField::setLocations(const QList<LocationOption> &locations, FormFieldController<qint64> *controller,
                                      std::function<void(const std::optional<qint64> &)> onChanged)
{
    if (m_dropDown && locations == m_shown)
        return;
    m_shown = locations;
    if (m_dropDown) {
        QObject::disconnect(controller, nullptr, m_dropDown, nullptr);
        m_dropDown->hide();
        m_dropDown->deleteLater(); // may be inside its own change report
    }
    QList<qint64> ids;
    QStringList labels;
    for (const LocationOption &o : locations) {
        ids.append(o.locationId);
        labels.append(o.locationName);
    }
    m_dropDown = new TesselDropDown<qint64>(ids, labels, controller, std::move(onChanged), m_style, this);
    m_dropDown->setObjectName(QStringLiteral("LocationDropDown"));
    m_layout->addWidget(m_dropDown);
    m_progress->hide();
}

QCoro::Task<bool> showSessionLocations(KioskLocationField *field, KioskLocationModel *model,
                                       std::function<bool()> current, std::function<void()> chosen)
{
    QList<LocationOption> locations;
    try {
        QCoro::Task<QList<LocationOption>> fetched = fetchSessionLocations(FFAppState::instance().clientId());
        locations = co_await fetched;
    } catch (const std::exception &e) {
        qWarning().noquote() << QStringLiteral("Locations not read: %1").arg(QString::fromUtf8(e.what()));
        co_return false;
    }
    if (!current())
        co_return false;
    model->locationsArrived();
    field->setLocations(locations, model->locationController,
                        [m = QPointer<KioskLocationModel>(model), chosen](const std::optional<qint64> &id) {
                            if (!m)
                                return;
                            m->selectedLocationId = id;
                            chosen();
                        });
    co_return true;
}
