#pragma once

#include "Bytes.h"

#include <cstdint>
#include <initializer_list>
#include <string>

// Bytes written as a test reads them: numbers, text, or two runs joined.

inline Bytes bytesOf(std::initializer_list<int> values)
{
    Bytes b;
    for (int v : values)
        b.push_back(static_cast<std::uint8_t>(v));
    return b;
}

inline Bytes textBytes(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

inline Bytes joined(Bytes first, const Bytes& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}
