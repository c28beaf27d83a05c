#pragma once

#include <QJsonValue>
#include <QString>
#include <initializer_list>
#include <vector>

// A server element that is not stored (no object, a value of the wrong
// type, no real id) would come back the same in every run, so it is skipped
// and reported: with its kind (the import that read it), its place in the
// answer and the values of its id keys, so it can be found at the server.
// Its other values hold people's details and are never reported.

// "key value, key value" of the keys the element has; empty when it has none.
QString elementId(const QJsonValue &element, const std::vector<const char *> &keys);

// Reports it (tag "Sync", printed to the debug console as every report is).
void reportSkippedElement(const QString &kind, qsizetype index, const QString &id, const QString &why);
