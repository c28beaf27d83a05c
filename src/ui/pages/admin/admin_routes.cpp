/*
 * Registers two routes: SessionSelect without parameters, and AdminAttendance with its seven typed
 * parameters. AdminAttendance builds its page from the route's map through
 * AdminAttendanceParams::fromRoute.
 */
#include "ui/pages/admin/admin_routes.h"

#include "ui/pages/admin/admin_attendance_widget.h"
#include "ui/pages/admin/session_select_widget.h"
#include "ui/tessel/nav/route_registry.h"

void registerAdminRoutes(FFRouteRegistry &registry)
{
    using P = ParamType;
    registry.add<SessionSelectWidget>(QStringLiteral("SessionSelect"));
    // The names here are the keys of the map handed to the factory. sessionId, clientId and
    // sessionType are integers, and bookingEnabled is a bool.
    registry.add(QStringLiteral("AdminAttendance"),
        { { QStringLiteral("sessionId"), P::Int }, { QStringLiteral("sessionDate"), P::String },
            { QStringLiteral("sessionName"), P::String }, { QStringLiteral("clientId"), P::Int },
            { QStringLiteral("sessionTime"), P::String }, { QStringLiteral("sessionType"), P::Int },
            { QStringLiteral("bookingEnabled"), P::Bool } },
        [](const QVariantMap &v) -> QWidget * {
            return new AdminAttendanceWidget(AdminAttendanceParams::fromRoute(v));
        });
}
