#include "core/error_reporting.h"

#include <gtest/gtest.h>
#include <stdexcept>

// Declared as a failed network image would be, outside any namespace.
struct NetworkImageLoadException : std::runtime_error
{
    NetworkImageLoadException() : std::runtime_error("404") { }
};

namespace {

template <typename E>
QString classNameOf(const E &error)
{
    try {
        throw error;
    } catch (...) {
        return reportFromCurrentException({}, {}).className;
    }
}

// Messages and crash reports name the class as the code does, so that a
// filter by name can match it.
TEST(ErrorReportTest, NamesTheExceptionClassAsWritten)
{
    EXPECT_EQ(classNameOf(std::runtime_error("x")), QStringLiteral("std::runtime_error"));
    EXPECT_EQ(classNameOf(std::out_of_range("x")), QStringLiteral("std::out_of_range"));
    EXPECT_EQ(classNameOf(NetworkImageLoadException()), QStringLiteral("NetworkImageLoadException"));
    EXPECT_EQ(classNameOf(42), QStringLiteral("UnknownException"));
}

} // namespace
