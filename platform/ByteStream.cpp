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
    char bytes[4];
    qToLittleEndian(value, bytes);
    bytes_.append(bytes, sizeof bytes);
}

void ByteWriter::countedText(const QString& text)
{
    if (text.isEmpty()) {  // most texts of a file are empty: their length byte alone
        u8(0);
        return;
    }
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

bool ByteReader::countedText(QString& text)
{
    // The prefix is read ahead of at_, which moves only once the whole field is there.
    const std::uint8_t* at = at_;
    const std::uint8_t* const end = end_;
    bool utf16 = false;
    std::uint64_t length = 0;
    for (;;) {
        if (at == end)
            return false;
        const std::uint8_t first = *at++;
        if (first < kLongerByte) {
            length = first;
            break;
        }
        if (end - at < 2)
            return false;
        const auto word = qFromLittleEndian<std::uint16_t>(at);
        at += 2;
        if (word == kUtf16Marker) {
            // The marker may come once; a second one is not a length any writer produces.
            if (utf16)
                return false;
            utf16 = true;
            continue;
        }
        if (word != kLongerWord) {
            length = word;
            break;
        }
        if (end - at < 4)
            return false;
        length = qFromLittleEndian<std::uint32_t>(at);
        at += 4;
        break;
    }

    // The byte count is checked against what is left before anything is allocated, so a huge
    // length in a damaged file costs nothing.
    const std::uint64_t byteCount = utf16 ? length * 2 : length;
    if (byteCount > static_cast<std::uint64_t>(end - at))
        return false;
    const auto* const bytes = reinterpret_cast<const char*>(at);
    at_ = at + byteCount;

    if (utf16) {
        QString decoded(static_cast<qsizetype>(length), Qt::Uninitialized);
        qFromLittleEndian<char16_t>(bytes, static_cast<qsizetype>(length), decoded.data());
        text = std::move(decoded);
    } else {
        // Read in place: the converter takes no copy of the bytes.
        text = fromCp1251(bytes, static_cast<qsizetype>(byteCount));
    }
    return true;
}
