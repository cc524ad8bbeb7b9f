// A file a person opens in the trend reaches the log reader: it must stay within the bytes, and
// what it reads must hang together (a value per column per row, times in order of the rows).
#include "LogReader.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Over libFuzzer's own copy of the input, which is allocated to its exact size: a read past
    // the end meets ASan's redzone at once, where a QByteArray copy would have slack after it.
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const LogReadResult read = readMeasurementLog(bytes);
    if (!read.ok) {
        if (read.error.isEmpty())
            std::abort();
        return 0;
    }
    const LogContents& c = read.contents;
    if (c.columns.isEmpty() || c.values.size() != static_cast<std::size_t>(c.columns.size()))
        std::abort();
    for (const auto& column : c.values) {
        if (column.size() != c.timesMs.size())
            std::abort();
    }
    for (std::size_t i = 1; i < c.timesMs.size(); ++i) {
        if (c.timesMs[i] < c.timesMs[i - 1])
            std::abort();
    }
    return 0;
}
