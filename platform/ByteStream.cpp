#include "ByteStream.h"

#include "TextCodec.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

// Length prefixes of a counted text: one byte below 0xFF; else 0xFF and a u16 below 0xFFFE;
// else 0xFF 0xFFFF and a u32. 0xFF 0xFFFE announces a UTF-16 text whose length follows.
constexpr std::uint8_t kLongerByte = 0xFF;
constexpr std::uint16_t kUtf16Marker = 0xFFFE;
constexpr std::uint16_t kLongerWord = 0xFFFF;

}  // namespace

void ByteWriter::reserve(qsizetype more)
{
    bytes_.reserve(bytes_.size() + more);
}

void ByteWriter::u8(std::uint8_t value)
{
    bytes_.append(static_cast<char>(value));
}

void ByteWriter::u32(std::uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        u8(static_cast<std::uint8_t>(value >> shift));
}

void ByteWriter::countedText(const QString& text)
{
    // The text goes straight into the buffer, after room for the prefix of the longest it can
    // come to (a character takes one byte, or shares a '?' with its other half); the prefix is
    // put in front once the length is known, and the text moved up to it should it need less.
    auto prefixSize = [](std::uint64_t length) -> qsizetype { return length < kLongerByte ? 1 : length < kUtf16Marker ? 3 : 7; };
    const qsizetype at = bytes_.size();
    const qsizetype room = prefixSize(static_cast<std::uint64_t>(text.size()));
    const qsizetype needed = at + room + text.size();
    if (needed > bytes_.capacity())
        bytes_.reserve(std::max(needed, 2 * bytes_.capacity()));  // grown as appending would
    bytes_.resize(at + room);
    const auto length = static_cast<std::uint64_t>(appendCp1251(bytes_, text));
    const qsizetype prefix = prefixSize(length);
    if (prefix != room) {  // not with the usual one byte per character
        if (prefix > room)
            bytes_.resize(bytes_.size() + prefix - room);
        std::memmove(bytes_.data() + at + prefix, bytes_.data() + at + room, static_cast<std::size_t>(length));
        bytes_.resize(at + prefix + static_cast<qsizetype>(length));
    }
    char* out = bytes_.data() + at;
    if (length < kLongerByte) {
        out[0] = static_cast<char>(length);
    } else if (length < kUtf16Marker) {
        out[0] = static_cast<char>(kLongerByte);
        out[1] = static_cast<char>(length & 0xFF);
        out[2] = static_cast<char>(length >> 8);
    } else {
        out[0] = out[1] = out[2] = static_cast<char>(0xFF);
        for (int i = 0; i < 4; ++i)
            out[3 + i] = static_cast<char>(length >> (8 * i));
    }
}

bool ByteReader::take(qsizetype count, const char*& data)
{
    if (count < 0 || count > bytes_.size() - pos_)
        return false;
    data = bytes_.constData() + pos_;
    pos_ += count;
    return true;
}

bool ByteReader::u8(std::uint8_t& value)
{
    const char* data = nullptr;
    if (!take(1, data))
        return false;
    value = static_cast<std::uint8_t>(data[0]);
    return true;
}

bool ByteReader::u32(std::uint32_t& value)
{
    const char* data = nullptr;
    if (!take(4, data))
        return false;
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<std::uint8_t>(data[i]);
    value = v;
    return true;
}

bool ByteReader::countedText(QString& text)
{
    const qsizetype start = pos_;
    auto fail = [&] {
        pos_ = start;
        return false;
    };

    bool utf16 = false;
    std::uint64_t length = 0;
    for (;;) {
        std::uint8_t first = 0;
        if (!u8(first))
            return fail();
        if (first < kLongerByte) {
            length = first;
            break;
        }
        const char* data = nullptr;
        if (!take(2, data))
            return fail();
        const auto word =
            static_cast<std::uint16_t>(static_cast<std::uint8_t>(data[0]) | (static_cast<std::uint8_t>(data[1]) << 8));
        if (word == kUtf16Marker) {
            // The marker may come once; a second one is not a length any writer produces.
            if (utf16)
                return fail();
            utf16 = true;
            continue;
        }
        if (word != kLongerWord) {
            length = word;
            break;
        }
        std::uint32_t dword = 0;
        if (!u32(dword))
            return fail();
        length = dword;
        break;
    }

    // The byte count is checked against what is left before anything is allocated, so a huge
    // length in a damaged file costs nothing.
    const std::uint64_t byteCount = utf16 ? length * 2 : length;
    const auto left = static_cast<std::uint64_t>(bytes_.size() - pos_);
    if (byteCount > left)
        return fail();
    const char* data = nullptr;
    if (!take(static_cast<qsizetype>(byteCount), data))
        return fail();

    if (utf16) {
        QString decoded(static_cast<qsizetype>(length), Qt::Uninitialized);
        qFromLittleEndian<char16_t>(data, static_cast<qsizetype>(length), decoded.data());
        text = std::move(decoded);
    } else {
        // Read in place: the converter takes no copy of the bytes.
        text = fromCp1251(QByteArray::fromRawData(data, static_cast<qsizetype>(byteCount)));
    }
    return true;
}
