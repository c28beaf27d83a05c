#pragma once

#include <cctype>
#include <string>

// A case's words as a test name, which holds letters, digits and '_' only:
// each other character becomes '_'.
inline std::string caseName(std::string words)
{
    for (char &ch : words)
        if (!std::isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return words;
}

// Names the cases of a table by their `name`, as caseName makes it.
struct NameByCase
{
    template <typename Info> std::string operator()(const Info &info) const { return caseName(info.param.name); }
};
