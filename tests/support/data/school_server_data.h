#pragma once

#include "data/school_data.h"

#include <QJsonObject>

// The generated school as the management server sends it: each member is a
// download path ("/api/person", "/api/client/1/medicalconditions", ...) and
// its JSON array, ready for StandInServer::loadData.
QJsonObject schoolServerData(const SchoolData &data);
