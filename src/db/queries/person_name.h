#pragma once

// A person's display name: the first name, one blank and the surname, each
// NULL read as the empty text, from the two given columns. An index keeps it
// beside the names (query_indexes.cpp), and SQLite reads it from there only
// where a query's text of it is this same one.
#define PERSON_DISPLAY_NAME(first, surname) "(COALESCE(" first ", '') || ' ' || COALESCE(" surname ", ''))"
