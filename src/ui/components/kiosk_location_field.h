#pragma once

#include "ui/components/kiosk_location_model.h"
#include "ui/tessel/form_field_controller.h"
#include "ui/tessel/tessel_drop_down.h"
#include "ui/tessel/tessel_model.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QVBoxLayout;

class KioskLocationField;

// Reads today's locations of the signed-in school into `field`, the choice
// kept in `model`. `current` tells whether the page still wants them (it is
// there and began no newer read); `chosen` follows a choice. True when shown.
QCoro::Task<bool> showSessionLocations(KioskLocationField *field, KioskLocationModel *model,
                                       std::function<bool()> current, std::function<void()> chosen);

// The location drop-down of the kiosk's staff pages: a progress circle until
// the first locations arrive, then the drop-down over the page's controller.
// A new list of locations rebuilds the drop-down; the same list keeps it.
class KioskLocationField : public QWidget
{
    Q_OBJECT

public:
    KioskLocationField(TesselDropDownStyle style, QWidget *parent = nullptr);

    void setLocations(const QList<LocationOption> &locations, FormFieldController<qint64> *controller,
                      std::function<void(const std::optional<qint64> &)> onChanged);
    bool hasLocations() const { return m_dropDown != nullptr; }
    TesselDropDown<qint64> *dropDown() const { return m_dropDown; }

private:
    TesselDropDownStyle m_style;
    QVBoxLayout *m_layout = nullptr;
    QWidget *m_progress = nullptr;
    TesselDropDown<qint64> *m_dropDown = nullptr;
    QList<LocationOption> m_shown;
};
