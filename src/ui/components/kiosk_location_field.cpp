/*
 * Builds the location field and fills it. A progress circle shows until setLocations first runs;
 * then a drop-down over the page's controller replaces it. A later, different list replaces the
 * drop-down, while an equal list leaves it alone. showSessionLocations reads today's locations
 * through the model and gives up if the page no longer wants them. A failed read shows a snack
 * bar; otherwise it calls locationsArrived before setLocations.
 */
#include "ui/components/kiosk_location_field.h"

#include "ui/components/my_circular_progress_indicator.h"
#include "ui/components/snack_bar.h"
#include "ui/tessel/tessel_theme.h"

#include <QPointer>
#include <QVBoxLayout>

KioskLocationField::KioskLocationField(TesselDropDownStyle style, QWidget *parent)
    : QWidget(parent), m_style(std::move(style))
{
    setObjectName(QStringLiteral("KioskLocationField"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    // A 50 by 50 circle in the theme's primary colour, hidden once a drop-down is first added.
    m_progress = new MyCircularProgressIndicator(50, 50, TesselTheme::of(this).primary(), this);
    m_progress->setObjectName(QStringLiteral("KioskLocationProgress"));
    m_layout->addWidget(m_progress, 0, Qt::AlignCenter);
}

void KioskLocationField::setLocations(const QList<LocationOption> &locations, FormFieldController<qint64> *controller,
                                      std::function<void(const std::optional<qint64> &)> onChanged)
{
    // LocationOption's defaulted == compares ids and names in order, so a list that matches keeps
    // the drop-down and its current choice.
    if (m_dropDown && locations == m_shown)
        return;
    m_shown = locations;
    if (m_dropDown) {
        // Cuts every link from the controller to the old drop-down, so changes no longer reach a
        // widget that is waiting for deletion.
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
    QCoro::Task<std::optional<QList<LocationOption>>> reading = KioskLocationModel::readTodayLocations();
    const std::optional<QList<LocationOption>> locations = co_await reading;
    // Checked after the await, because the page may have gone or started a newer read meanwhile;
    // the field and model are then left untouched.
    if (!current())
        co_return false;
    if (!locations) {
        // Nothing can be chosen, and the page says why rather than wait for ever.
        showSnackBar(field, KioskLocationModel::readFailedText());
        co_return false;
    }
    // Must come before setLocations: it creates the controller that is handed to the drop-down,
    // which would otherwise be null on the first call.
    model->locationsArrived();
    field->setLocations(*locations, model->locationController,
                        [m = QPointer<KioskLocationModel>(model), chosen](const std::optional<qint64> &id) {
                            if (!m)
                                return;
                            m->selectedLocationId = id;
                            chosen();
                        });
    co_return true;
}
