/*
 * Registers the four admin-notes routes; each entry names a route, lists the parameters it takes
 * with their types, and gives the page that pageFromParams builds for it.
 */
#include "ui/pages/admin_notes/admin_notes_routes.h"

#include "ui/pages/admin_notes/appointment_list_widget.h"
#include "ui/pages/admin_notes/cross_training_widget.h"
#include "ui/pages/admin_notes/note_pages.h"
#include "ui/tessel/nav/route_registry.h"

void registerAdminNotesRoutes(FFRouteRegistry &registry)
{
    using P = ParamType;
    registry.add(QStringLiteral("LessonNote"), { { QStringLiteral("sessionId"), P::Int } }, pageFromParams<LessonNoteWidget>());
    // These five parameters are the fields CrossTrainingParams::fromRoute reads back, each of
    // which may be absent.
    registry.add(QStringLiteral("CrossTraining"),
        { { QStringLiteral("sessionDate"), P::String }, { QStringLiteral("sessionId"), P::Int },
            { QStringLiteral("sessionName"), P::String }, { QStringLiteral("sessionTime"), P::String },
            { QStringLiteral("clientId"), P::Int } },
        pageFromParams<CrossTrainingWidget>());
    registry.add(QStringLiteral("StudentNote"),
        { { QStringLiteral("personId"), P::Int }, { QStringLiteral("fullName"), P::String },
            { QStringLiteral("portraitImageUrl"), P::String }, { QStringLiteral("clientId"), P::Int } },
        pageFromParams<StudentNoteWidget>());
    // showDate is a DateTime; the appointment list turns it into a local date and falls back to
    // today when it is absent or null.
    registry.add(QStringLiteral("AppointmentList"), { { QStringLiteral("showDate"), P::DateTime } },
        pageFromParams<AppointmentListWidget>());
}
