// Feeds arbitrary bytes to the reader of the configuration file's fields. The first byte picks
// the order of fields (two bits per field, cycling), the rest is the stream. Checks the reader's
// promises: it never reads past the end, a failed field leaves the position and the output as
// they were, and every text it reads can be written and read back the same.
#include "ByteStream.h"
#include "TextCodec.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

// `fromUtf16`: the text came with the UTF-16 marker, so it may hold characters that Windows-1251
// lacks and that come back as '?'. Any other text came from Windows-1251 and comes back whole.
// Each text goes to the end of the input's one writer and is read back from where it begins,
// so that the texts of an input share a buffer instead of each having its own.
void checkRoundTrip(ByteWriter& w, const QString& text, bool fromUtf16)
{
    const qsizetype at = w.bytes().size();
    w.countedText(text);
    const QByteArray written = QByteArray::fromRawData(w.bytes().constData() + at, w.bytes().size() - at);
    ByteReader r(written);
    QString back;
    check(r.countedText(back));
    check(r.atEnd());
    check(fromUtf16 ? back == fromCp1251(toCp1251(text)) : back == text);
}

bool startsWithUtf16Marker(const QByteArray& bytes, qsizetype at)
{
    const auto* const p = reinterpret_cast<const unsigned char*>(bytes.constData() + at);
    return bytes.size() - at >= 3 && p[0] == 0xFF && p[1] == 0xFE && p[2] == 0xFF;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::uint8_t script = data[0];
    // Over libFuzzer's own copy of the input, which is allocated to its exact size: a read past
    // the end meets ASan's redzone at once, where a QByteArray copy would have slack after it.
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    ByteReader reader(bytes);
    ByteWriter writer;

    for (int field = 0;; ++field) {
        const qsizetype before = reader.position();
        check(before >= 0 && before <= bytes.size());
        bool ok = false;
        switch ((script >> (2 * (field % 4))) & 3) {
        case 0: {
            std::uint8_t v = 0x5A;
            ok = reader.u8(v);
            check(ok || v == 0x5A);
            break;
        }
        case 1: {
            std::uint32_t v = 0xA5A5A5A5u;
            ok = reader.u32(v);
            check(ok || v == 0xA5A5A5A5u);
            break;
        }
        default: {
            QString text = QStringLiteral("untouched");
            ok = reader.countedText(text);
            if (ok)
                checkRoundTrip(writer, text, startsWithUtf16Marker(bytes, before));
            else
                check(text == QStringLiteral("untouched"));
            break;
        }
        }
        if (!ok) {
            check(reader.position() == before);
            break;
        }
        check(reader.position() > before);  // every field takes at least one byte
    }
    return 0;
}
