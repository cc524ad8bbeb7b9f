#include "TextCodec.h"

#include <QSysInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <type_traits>
#include <iconv.h>

namespace {

const iconv_t kNotOpen = reinterpret_cast<iconv_t>(-1);

// QString's own units, so neither direction needs a UTF-8 copy of the text.
constexpr const char* kUtf16 = QSysInfo::ByteOrder == QSysInfo::LittleEndian ? "UTF-16LE" : "UTF-16BE";

// One iconv converter for one direction, kept by one thread: opening a converter costs far more
// than converting a field's text, and files and logs convert texts by the hundred.
class Converter {
public:
    Converter(const char* to, const char* from) : to_(to), from_(from) { }
    ~Converter()
    {
        if (cd_ != kNotOpen)
            iconv_close(cd_);
        // A conversion after this thread's holders are gone (a late destructor) opens afresh
        // instead of using a closed converter.
        cd_ = kNotOpen;
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // The converter in its initial shift state, or kNotOpen when iconv cannot open it (then
    // the next conversion tries again, as each one did when every conversion opened its own).
    // A conversion that ran to its end left it there (see convertInto), so only one that was
    // cut off costs a reset: most texts are a few characters, and a reset is a call into iconv
    // as dear as converting them.
    iconv_t ready()
    {
        if (cd_ == kNotOpen)
            cd_ = iconv_open(to_, from_);
        else if (!initial_)
            iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        initial_ = false;
        return cd_;
    }
    // The conversion that called ready() has ended with the converter in its initial state.
    void backToInitial() { initial_ = true; }

private:
    const char* to_;
    const char* from_;
    iconv_t cd_ = kNotOpen;
    bool initial_ = false;
};

// One conversion through iconv, added to the end of `out` (QByteArray or QString), which stays as
// it was when the converter cannot be opened; returns the units added. A sequence the target
// lacks (or an invalid source sequence) becomes one '?' and the conversion goes on after it, so
// no text is ever cut short. `sourceLength(at, left)` tells how many source bytes make up the
// character at `at`. `usualUnits` is the result's length when every character is kept or
// replaced one for one; the result grows past it if a character ever takes more.
// Nothing called from here converts text again, so a thread's converter is never in two
// conversions at once.
template <typename Text, typename SourceLength>
qsizetype convertInto(Text& out, Converter& converter, const char* input, std::size_t inputSize, qsizetype usualUnits,
                      SourceLength sourceLength)
{
    using Unit = std::remove_reference_t<decltype(*Text().data())>;
    if (inputSize == 0)
        return 0;
    const iconv_t cd = converter.ready();
    if (cd == kNotOpen)
        return 0;

    const qsizetype start = out.size();
    out.resize(start + usualUnits);
    qsizetype written = start;
    auto makeRoom = [&] {
        if (written == out.size())
            out.resize(out.size() * 2 + 16);
    };
    char* in = const_cast<char*>(input);
    std::size_t inLeft = inputSize;
    while (inLeft > 0) {
        makeRoom();
        char* dst = reinterpret_cast<char*>(out.data() + written);
        std::size_t dstLeft = static_cast<std::size_t>(out.size() - written) * sizeof(Unit);
        const std::size_t r = iconv(cd, &in, &inLeft, &dst, &dstLeft);
        written = out.size() - static_cast<qsizetype>(dstLeft / sizeof(Unit));
        if (r != static_cast<std::size_t>(-1))
            continue;
        if (errno == E2BIG) {
            out.resize(out.size() * 2 + 16);
            continue;
        }
        // EILSEQ or EINVAL (a truncated sequence at the end): replace one character.
        makeRoom();
        out.data()[written++] = Unit(u'?');
        const std::size_t skip = std::min(inLeft, sourceLength(in, inLeft));
        in += skip;
        inLeft -= skip;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    // Both encodings are stateless and every error above was followed by a reset, so the
    // converter is back in its initial state once the whole input is taken.
    converter.backToInitial();
    out.resize(written);
    return written - start;
}

// A surrogate pair is one character; any other unit (a lone surrogate too) is one.
std::size_t utf16Length(const char* at, std::size_t left)
{
    char16_t units[2] = {};
    std::memcpy(units, at, std::min(left, sizeof units));
    const bool pair = left >= sizeof units && QChar::isHighSurrogate(units[0]) && QChar::isLowSurrogate(units[1]);
    return pair ? 2 * sizeof(char16_t) : sizeof(char16_t);
}

// Windows-1251 keeps the ASCII codes as they are, and most texts of a file or a log (numbers,
// settings, Latin names) are ASCII alone: those need no converter. OR-ing every unit and looking
// once at the end keeps the check a plain pass over the text.
template <typename Unit> bool isAscii(const Unit* units, qsizetype size)
{
    std::make_unsigned_t<Unit> seen = 0;
    for (qsizetype i = 0; i < size; ++i)
        seen |= static_cast<std::make_unsigned_t<Unit>>(units[i]);
    return seen < 0x80;
}

}  // namespace

qsizetype appendCp1251(QByteArray& out, const QString& text)
{
    if (isAscii(text.utf16(), text.size())) {
        const qsizetype start = out.size();
        out.resize(start + text.size());
        std::transform(text.cbegin(), text.cend(), out.data() + start,
                       [](QChar c) { return static_cast<char>(c.unicode()); });
        return text.size();
    }
    thread_local Converter toCp1251Converter("CP1251", kUtf16);
    // Every character, or the '?' for it, is one byte.
    return convertInto(out, toCp1251Converter, reinterpret_cast<const char*>(text.constData()),
                       static_cast<std::size_t>(text.size()) * sizeof(char16_t), text.size(), utf16Length);
}

QByteArray toCp1251(const QString& text)
{
    QByteArray out;
    appendCp1251(out, text);
    return out;
}

QString fromCp1251(const QByteArray& bytes)
{
    return fromCp1251(bytes.constData(), bytes.size());
}

QString fromCp1251(const char* data, qsizetype size)
{
    if (isAscii(data, size))
        return QString::fromLatin1(data, size);
    thread_local Converter fromCp1251Converter(kUtf16, "CP1251");
    // Every Windows-1251 byte is one character; the one unassigned code (0x98) becomes '?'.
    QString out;
    convertInto(out, fromCp1251Converter, data, static_cast<std::size_t>(size), size,
                [](const char*, std::size_t) { return std::size_t{1}; });
    return out;
}
