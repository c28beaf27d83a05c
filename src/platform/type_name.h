#pragma once

#include <QString>
#include <typeinfo>

// The source-code name of a type ("std::runtime_error", "DatabaseError"), not
// the compiler's mangled one, for messages and crash reports.
QString readableTypeName(const std::type_info &type);
