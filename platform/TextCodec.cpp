#include "TextCodec.h"

#include <algorithm>
#include <cerrno>
#include <iconv.h>

namespace {

// One conversion through iconv. A sequence the target lacks (or an invalid source sequence)
// becomes '?' and the conversion goes on after it, so no text is ever cut short.
// `sourceUnitLength` tells how many source bytes make up the character at a position.
template <typename UnitLength>
QByteArray convert(const char* to, const char* from, const QByteArray& input, UnitLength sourceUnitLength)
{
    QByteArray out;
    if (input.isEmpty())
        return out;
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return out;

    out.reserve(input.size() * 2);
    char* in = const_cast<char*>(input.constData());
    std::size_t inLeft = static_cast<std::size_t>(input.size());
    char buffer[1024];
    while (inLeft > 0) {
        char* dst = buffer;
        std::size_t dstLeft = sizeof buffer;
        const std::size_t r = iconv(cd, &in, &inLeft, &dst, &dstLeft);
        out.append(buffer, static_cast<qsizetype>(sizeof buffer - dstLeft));
        if (r != static_cast<std::size_t>(-1))
            continue;
        if (errno == E2BIG)
            continue;
        // EILSEQ or EINVAL (a truncated sequence at the end): replace one character.
        out.append('?');
        const std::size_t skip = std::min(inLeft, sourceUnitLength(static_cast<unsigned char>(*in)));
        in += skip;
        inLeft -= skip;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    iconv_close(cd);
    return out;
}

std::size_t utf8Length(unsigned char lead)
{
    if (lead >= 0xF0 && lead < 0xF8)
        return 4;
    if (lead >= 0xE0)
        return lead < 0xF0 ? 3 : 1;
    if (lead >= 0xC0)
        return 2;
    return 1;
}

}  // namespace

QByteArray toCp1251(const QString& text)
{
    return convert("CP1251", "UTF-8", text.toUtf8(), utf8Length);
}

QString fromCp1251(const QByteArray& bytes)
{
    // Every Windows-1251 byte is one character; the one unassigned code (0x98) becomes '?'.
    return QString::fromUtf8(convert("UTF-8", "CP1251", bytes, [](unsigned char) { return std::size_t{1}; }));
}
