// The configuration file reader meets whatever a user picks in the file dialog: it must stop at
// the first incomplete field without reading past the bytes it was given.
#include "ConfigFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Over libFuzzer's own copy of the input, which is allocated to its exact size: a read past
    // the end meets ASan's redzone at once, where a QByteArray copy would have slack after it.
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const ConfigFileReadResult read = decodeConfigFile(bytes);
    if (!read.complete) {
        if (read.incompleteField.isEmpty())
            std::abort();  // an incomplete file must say where it stopped
        return 0;
    }
    const RegisterMap map = registerMapFromFile(read.contents);
    if (map.registerRows.size() != read.contents.rows.size())
        std::abort();

    // Once written by the tool, a configuration reads back exactly as written.
    const QByteArray written = encodeConfigFile(read.contents);
    const ConfigFileReadResult again = decodeConfigFile(written);
    if (!again.complete || encodeConfigFile(again.contents) != written)
        std::abort();
    return 0;
}
