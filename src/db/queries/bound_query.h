#pragma once

#include <QVariantList>
#include <string_view>

// A named read as it runs: its fixed text and the values bound to it, in
// order. The benchmarks step the same statement bare, beside the row classes.
struct BoundQuery
{
    std::string_view sql;
    QVariantList values;
};
