#pragma once

#include "api/records/api_records.h"

#include <QCoroTask>
#include <optional>

// Stores a person as the server describes it: its Person row replaced and a
// Barcode row per barcode, in one transaction on the process's database.
// Throws the database's error when the commit fails; nothing is then written.
QCoro::Task<void> addApiPerson(ApiPersonStruct person);

// The 19 values of the Person row, in bind order (for the person imports too).
QVariantList apiPersonRow(const ApiPersonStruct &person);

// A record that answers a change made on this device (a photo upload) is
// written over the person's local row only when it is whole: the first
// missing one of the fields that row is made of, or nothing when every one
// is there. (Downloads keep their own rule: a missing field reads its default.)
std::optional<QString> missingPersonField(const ApiPersonStruct &person);
