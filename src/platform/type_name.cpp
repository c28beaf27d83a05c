/*
 * Gives a std::type_info's name as written in source. With GCC or Clang it demangles through the
 * Itanium ABI, falling back to the raw name when that fails; elsewhere it cuts MSVC's "class " or
 * "struct " prefix.
 */
#include "platform/type_name.h"

#if defined(__GNUG__)
#include <cstdlib>
#include <cxxabi.h>
#include <memory>
#endif

QString readableTypeName(const std::type_info &type)
{
#if defined(__GNUG__)
    int status = 0;
    // __cxa_demangle allocates the buffer with malloc, so std::free releases it on every return
    // path.
    std::unique_ptr<char, void (*)(void *)> name(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    if (status == 0 && name)
        return QString::fromLatin1(name.get());
    return QString::fromLatin1(type.name());
#else
    // MSVC names a type as it is written, after "class " or "struct ".
    QString name = QString::fromLatin1(type.name());
    for (const QLatin1String prefix : { QLatin1String("class "), QLatin1String("struct ") })
        if (name.startsWith(prefix))
            return name.mid(prefix.size());
    return name;
#endif
}
