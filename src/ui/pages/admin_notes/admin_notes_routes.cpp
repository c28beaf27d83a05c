#include "ui/pages/admin_notes/admin_notes_routes.h"

#include "ui/pages/admin_notes/appointment_list_widget.h"
#include "ui/pages/admin_notes/cross_training_widget.h"
#include "ui/tessel/nav/route_table.h"

QWidget *buildCrossTraining(const FFParameters &params)
{
    return new CrossTrainingWidget(readRouteParams(QStringLiteral("CrossTraining"), params));
}

QWidget *buildAppointmentList(const FFParameters &params)
{
    return new AppointmentListWidget(readRouteParams(QStringLiteral("AppointmentList"), params));
}
