#pragma once

#include <QString>
#include <exception>

// A read of this device's data that failed is a failure, never an empty
// answer ("no lessons", "no results", "not found"): a page that could not
// read says so where its answer would be, in the words made here, and the
// reason is printed here.

// "The <what> could not be read." (`what`: "lessons", "people", ...).
QString readFailedText(const QString &what);
// Prints the failed read with its reason; returns readFailedText(what).
QString noteReadFailure(const QString &what, const std::exception &e);
