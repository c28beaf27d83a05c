#pragma once

#include "api/records/api_records.h"

#include <QCoroTask>

// Stores a person as the server describes it (the answer to a change made on
// this device, such as a photo upload) and a Barcode row per barcode, in one
// transaction on the process's database. A person stored already keeps
// every field the record does not carry: an answer never blanks what it does
// not hold. A person not stored yet takes the whole row, a missing field as
// its default. Throws the database's error when the commit fails; nothing is
// then written.
QCoro::Task<void> addApiPerson(ApiPersonStruct person);

// The 19 values of the Person row, in bind order, a missing field as its
// default (for the person imports too).
QVariantList apiPersonRow(const ApiPersonStruct &person);
