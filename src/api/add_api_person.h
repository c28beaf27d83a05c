#pragma once

#include "api/records/api_records.h"

#include <QCoroTask>

// Stores a person as the server describes it: its Person row replaced and a
// Barcode row per barcode, in one transaction on the process's database.
// Throws the database's error when the commit fails; nothing is then written.
QCoro::Task<void> addApiPerson(ApiPersonStruct person);

// The 19 values of the Person row, in bind order (for the person imports too).
QVariantList apiPersonRow(const ApiPersonStruct &person);
