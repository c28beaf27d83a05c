#pragma once

#include "ui/tessel/nav/ff_router.h"

// Builders of the cross-training, appointment-list and note routes.
QWidget *buildCrossTraining(const FFParameters &params);
QWidget *buildAppointmentList(const FFParameters &params);
QWidget *buildLessonNote(const FFParameters &params);
QWidget *buildStudentNote(const FFParameters &params);
