#include "SimFrames.h"

#include "ConfigBlock.h"
#include "FrameCodec.h"
#include "LineSettings.h"

#include <algorithm>
#include <cstdio>

namespace sim {

namespace {

constexpr std::size_t kNotFound = static_cast<std::size_t>(-1);

bool isHexDigit(std::uint8_t c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

unsigned hexValue(std::uint8_t c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10u;
    return c - 'A' + 10u;
}

// CRC-16/MODBUS a byte at a time from a table: the search for an RTU frame in noise runs it
// over every candidate length at every position.
struct CrcTable {
    std::uint16_t entry[256];
    constexpr CrcTable() : entry()
    {
        for (unsigned i = 0; i < 256; ++i) {
            unsigned crc = i;
            for (int bit = 0; bit < 8; ++bit)
                crc = (crc & 1u) ? (crc >> 1) ^ 0xA001u : crc >> 1;
            entry[i] = static_cast<std::uint16_t>(crc);
        }
    }
};
constexpr CrcTable kCrcTable;

std::uint16_t crcStep(std::uint16_t crc, std::uint8_t byte)
{
    return static_cast<std::uint16_t>((crc >> 8) ^ kCrcTable.entry[(crc ^ byte) & 0xFF]);
}

// Request length of the standard functions whose length the header fixes; 0 for the others.
// `countAt` is set to the offset of a byte count that adds to the length, or 0.
std::size_t fixedRtuLength(std::uint8_t function, std::size_t& countAt, std::size_t& base)
{
    countAt = 0;
    base = 0;
    switch (function) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
    case 8:
        return 8;
    case 7:
    case 11:
    case 12:
    case 17:
        return 4;
    case 24:
        return 6;
    case 22:
        return 10;
    case 15:
    case 16:
        countAt = 6;
        base = 9;
        return 0;
    case 23:
        countAt = 10;
        base = 13;
        return 0;
    default:
        return 0;
    }
}

}  // namespace

std::vector<Request> FrameAssembler::feed(std::span<const std::uint8_t> bytes)
{
    std::vector<Request> out;
    // Slices keep the buffer small even when one read hands over a flood of noise.
    constexpr std::size_t kSlice = 1024;
    for (std::size_t at = 0; at < bytes.size(); at += kSlice) {
        const auto slice = bytes.subspan(at, std::min(kSlice, bytes.size() - at));
        buffer_.insert(buffer_.end(), slice.begin(), slice.end());
        process(out, false);
    }
    return out;
}

std::vector<Request> FrameAssembler::lineIdle()
{
    std::vector<Request> out;
    process(out, true);
    return out;
}

FrameAssembler::Scan FrameAssembler::asciiAt(std::size_t pos) const
{
    const std::size_t end = buffer_.size();
    for (std::size_t i = pos + 1; i < end; ++i) {
        if (i - pos + 1 > kMaxAsciiFrame)
            return {State::Invalid, 1};
        const std::uint8_t c = buffer_[i];
        if (c == '\n')
            return {State::Complete, i - pos + 1};
        if (c == '\r') {
            if (i + 1 == end)
                return {State::NeedMore, 0};
            if (buffer_[i + 1] == '\n')
                return {State::Complete, i - pos + 2};
            return {State::Invalid, 1};
        }
        if (c == ':')  // a new start: whatever came before it was not a frame
            return {State::Invalid, i - pos};
        if (!isHexDigit(c))
            return {State::Invalid, 1};
    }
    return {State::NeedMore, 0};
}

FrameAssembler::Scan FrameAssembler::rtuAt(std::size_t pos, std::size_t end) const
{
    const std::size_t available = end - pos;
    if (available < 2)
        return {State::NeedMore, 0};
    const std::uint8_t function = buffer_[pos + 1];
    // A request never carries an exception code, and 0 is no function.
    if (function == 0 || function >= 0x80)
        return {State::Invalid, 1};

    std::size_t countAt = 0;
    std::size_t base = 0;
    std::size_t length = fixedRtuLength(function, countAt, base);
    if (countAt != 0) {
        if (available <= countAt)
            return {State::NeedMore, 0};
        length = base + buffer_[pos + countAt];
    }
    if (length != 0) {
        if (length > kMaxRtuFrame)
            return {State::Invalid, 1};
        if (available < length)
            return {State::NeedMore, 0};
        std::uint16_t crc = 0xFFFF;
        for (std::size_t i = 0; i + 2 < length; ++i)
            crc = crcStep(crc, buffer_[pos + i]);
        const unsigned wire = buffer_[pos + length - 2] | (buffer_[pos + length - 1] << 8);
        return crc == wire ? Scan{State::Complete, length} : Scan{State::Invalid, 1};
    }

    // Other functions: the shortest length whose last two bytes are the CRC of the rest.
    std::uint16_t crc = 0xFFFF;
    crc = crcStep(crc, buffer_[pos]);
    crc = crcStep(crc, buffer_[pos + 1]);
    const std::size_t limit = std::min(available, kMaxRtuFrame);
    for (std::size_t len = 4; len <= limit; ++len) {
        const unsigned wire = buffer_[pos + len - 2] | (buffer_[pos + len - 1] << 8);
        if (crc == wire)
            return {State::Complete, len};
        crc = crcStep(crc, buffer_[pos + len - 2]);
    }
    return available >= kMaxRtuFrame ? Scan{State::Invalid, 1} : Scan{State::NeedMore, 0};
}

std::size_t FrameAssembler::completeAsciiFrom(std::size_t from) const
{
    auto colonFrom = [this](std::size_t at) -> std::size_t {
        const auto it = std::find(buffer_.begin() + static_cast<std::ptrdiff_t>(at), buffer_.end(), ':');
        return it == buffer_.end() ? kNotFound : static_cast<std::size_t>(it - buffer_.begin());
    };
    std::size_t p = colonFrom(from);
    while (p != kNotFound) {
        const Scan a = asciiAt(p);
        if (a.state == State::Complete)
            return p;
        if (a.state == State::NeedMore)
            return kNotFound;
        p = colonFrom(p + a.length);
    }
    return kNotFound;
}

void FrameAssembler::process(std::vector<Request>& out, bool idle)
{
    while (start_ < buffer_.size()) {
        const std::size_t pos = start_;
        Scan ascii{State::Invalid, 1};
        if (buffer_[pos] == ':') {
            ascii = asciiAt(pos);
            if (ascii.state == State::Complete) {
                emitAscii(ascii.length, out);
                continue;
            }
            if (ascii.state == State::NeedMore)
                break;  // ASCII allows pauses inside a frame; a new ':' restarts it
        }
        const Scan rtu = rtuAt(pos, buffer_.size());
        if (rtu.state == State::Complete) {
            emitRtu(pos, rtu.length, out);
            continue;
        }
        if (rtu.state == State::Invalid || idle) {
            start_ += ascii.length;
            continue;
        }
        // This byte may begin an RTU frame still on its way, unless a complete ASCII frame
        // already follows: then everything before that frame was noise, bar RTU frames in it.
        const std::size_t next = completeAsciiFrom(pos + 1);
        if (next == kNotFound)
            break;
        bool found = false;
        for (std::size_t s = pos + 1; s < next && !found; ++s) {
            const Scan inner = rtuAt(s, next);
            if (inner.state == State::Complete) {
                emitRtu(s, inner.length, out);
                found = true;
            }
        }
        if (!found)
            start_ = next;
    }
    compact();
}

void FrameAssembler::emitAscii(std::size_t length, std::vector<Request>& out)
{
    const auto first = buffer_.begin() + static_cast<std::ptrdiff_t>(start_);
    Request r;
    r.framing = Framing::Ascii;
    r.wire.assign(first, first + static_cast<std::ptrdiff_t>(length));
    start_ += length;

    std::size_t digitsEnd = length - 1;  // the LF
    if (digitsEnd > 1 && r.wire[digitsEnd - 1] == '\r')
        --digitsEnd;
    Bytes raw;
    const std::span<const std::uint8_t> digits(r.wire.data() + 1, digitsEnd - 1);
    // Address, function and LRC at the least; anything shorter or with a lone digit is noise.
    if (!decodeHexDigits(digits, raw) || raw.size() < 3)
        return;
    r.pdu.assign(raw.begin(), raw.end() - 1);
    r.checksumOk = FrameCodec::lrc(r.pdu) == raw.back();
    out.push_back(std::move(r));
}

void FrameAssembler::emitRtu(std::size_t pos, std::size_t length, std::vector<Request>& out)
{
    const auto first = buffer_.begin() + static_cast<std::ptrdiff_t>(pos);
    Request r;
    r.framing = Framing::Rtu;
    r.wire.assign(first, first + static_cast<std::ptrdiff_t>(length));
    r.pdu.assign(r.wire.begin(), r.wire.end() - 2);
    r.checksumOk = true;
    start_ = pos + length;
    out.push_back(std::move(r));
}

void FrameAssembler::compact()
{
    if (start_ == 0)
        return;
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(start_));
    start_ = 0;
}

bool decodeHexDigits(std::span<const std::uint8_t> digits, Bytes& out)
{
    out.clear();
    if (digits.size() % 2 != 0)
        return false;
    for (std::size_t i = 0; i < digits.size(); i += 2) {
        if (!isHexDigit(digits[i]) || !isHexDigit(digits[i + 1]))
            return false;
        out.push_back(static_cast<std::uint8_t>(hexValue(digits[i]) * 16 + hexValue(digits[i + 1])));
    }
    return true;
}

Bytes encodeFrame(Framing framing, std::span<const std::uint8_t> pdu, const ReplyFaults& faults)
{
    // Room for the longest form (ASCII digits, LRC, CR LF, a stray byte) before anything goes in.
    Bytes frame;
    frame.reserve(2 * pdu.size() + 8);
    if (faults.strayByte)
        frame.push_back(kStrayByte);
    if (framing == Framing::Rtu) {
        frame.insert(frame.end(), pdu.begin(), pdu.end());
        std::uint16_t crc = FrameCodec::crc16(pdu);
        if (faults.badChecksum)
            crc = static_cast<std::uint16_t>(crc + 1);
        frame.push_back(static_cast<std::uint8_t>(crc & 0xFF));  // low byte first on the wire
        frame.push_back(static_cast<std::uint8_t>(crc >> 8));
        return frame;
    }
    std::uint8_t lrc = FrameCodec::lrc(pdu);
    if (faults.badChecksum)
        lrc = static_cast<std::uint8_t>(lrc + 1);
    frame.push_back(':');
    Bytes pair;
    auto put = [&](std::uint8_t byte) {
        FrameCodec::byteToDigits(byte, pair);
        for (std::uint8_t d : pair)
            frame.push_back(faults.lowercase && d >= 'A' && d <= 'F' ? static_cast<std::uint8_t>(d - 'A' + 'a') : d);
    };
    for (std::uint8_t b : pdu)
        put(b);
    put(lrc);
    if (!faults.noCr)
        frame.push_back('\r');
    frame.push_back('\n');
    return frame;
}

long characterTimeMicros(long baud, int dataBits, bool parity, int stopBits)
{
    return characterTimeMicros(LineSettings{baud > 0 ? static_cast<unsigned>(baud) : 0u,
                                            parity ? Parity::Even : Parity::None, dataBits,
                                            stopBits == 2 ? StopBits::Two : StopBits::One});
}

long characterTimeMicros(std::uint8_t linkSettings)
{
    const long baud = LinkSettings::baudText(linkSettings & 0x0F).toLong();
    const int parityBits = (linkSettings >> 5) & 3;
    return characterTimeMicros(baud, LinkSettings::isRtu(linkSettings) ? 8 : 7, parityBits >= 2,
                               (linkSettings & LinkSettings::kTwoStopBits) ? 2 : 1);
}

std::string frameLogText(Framing framing, std::span<const std::uint8_t> wire)
{
    std::string text;
    char hex[8];
    if (framing == Framing::Rtu) {
        for (std::size_t i = 0; i < wire.size(); ++i) {
            std::snprintf(hex, sizeof hex, i == 0 ? "%02X" : " %02X", wire[i]);
            text += hex;
        }
        return text;
    }
    std::size_t end = wire.size();
    if (end > 0 && wire[end - 1] == '\n')
        --end;
    if (end > 0 && wire[end - 1] == '\r')
        --end;
    for (std::size_t i = 0; i < end; ++i) {
        const std::uint8_t c = wire[i];
        if (c >= 0x20 && c < 0x7F) {
            text += static_cast<char>(c);
        } else {
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            text += hex;
        }
    }
    return text;
}

}  // namespace sim
