#pragma once

#include "data/school_data.h"

#include <QJsonObject>

// The generated school as the management server would send it: every GET
// path of the server ("/api/person", "/api/client/1/medicalconditions", ...)
// with its answer, in the server's own record layout. StandInServer::loadData
// takes it as it is.
QJsonObject serverAnswers(const SchoolData &data);
