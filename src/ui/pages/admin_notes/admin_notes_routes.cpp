#include "ui/pages/admin_notes/admin_notes_routes.h"

#include "ui/pages/admin_notes/appointment_list_widget.h"
#include "ui/pages/admin_notes/cross_training_widget.h"
#include "ui/pages/admin_notes/note_pages.h"
#include "ui/tessel/nav/route_table.h"

QWidget *buildCrossTraining(const FFParameters &params)
{
    return new CrossTrainingWidget(readRouteParams(QStringLiteral("CrossTraining"), params));
}

QWidget *buildAppointmentList(const FFParameters &params)
{
    return new AppointmentListWidget(readRouteParams(QStringLiteral("AppointmentList"), params));
}

QWidget *buildLessonNote(const FFParameters &params)
{
    return new LessonNoteWidget(readRouteParams(QStringLiteral("LessonNote"), params));
}

QWidget *buildStudentNote(const FFParameters &params)
{
    return new StudentNoteWidget(readRouteParams(QStringLiteral("StudentNote"), params));
}
