#pragma once

#include <QString>

#include <string>

// Qt's command-line parser finds every fault of a line at once and keeps no order among them,
// while the programs have always named the first fault of a line. The shortest start of the line
// that fails names it. `read(count)` reads the first `count` arguments and gives its error text,
// empty for none (a QString or a std::string).
inline bool isFault(const QString& error)
{
    return !error.isEmpty();
}

inline bool isFault(const std::string& error)
{
    return !error.empty();
}

template <typename Read>
auto firstFault(qsizetype argumentCount, Read read)
{
    auto error = read(argumentCount);
    if (!isFault(error))
        return error;
    for (qsizetype count = 1; count < argumentCount; ++count) {
        auto first = read(count);
        if (isFault(first))
            return first;
    }
    return error;
}
