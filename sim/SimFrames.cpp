#include "SimFrames.h"

#include "ConfigBlock.h"
#include "FrameCodec.h"
#include "LineSettings.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <utility>

namespace sim {

namespace {

constexpr std::size_t kNotFound = static_cast<std::size_t>(-1);

constexpr bool isHexDigit(std::uint8_t c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

constexpr unsigned hexValue(std::uint8_t c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10u;
    return c - 'A' + 10u;
}

// CRC-16/MODBUS a byte at a time from a table.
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

// One bit of the register's shift, S (crcStep is S eight times after the byte is XORed in), and
// its undoing: a bit shifted out at the low end shows as the top bit of 0xA001. Masks instead
// of branches, and no table, keep the CRC frame search cheap where every branch and every
// indexed load is instrumented (the fuzz build).
std::uint16_t shiftBit(std::uint16_t r)
{
    return static_cast<std::uint16_t>((r >> 1) ^ (0xA001u & (0u - (r & 1u))));
}

std::uint16_t unshiftBit(std::uint16_t r)
{
    const unsigned top = r >> 15;
    return static_cast<std::uint16_t>(((r ^ (0xA001u & (0u - top))) << 1) | top);
}

std::uint16_t unshiftByte(std::uint16_t r)
{
    for (int bit = 0; bit < 8; ++bit)
        r = unshiftBit(r);
    return r;
}

// T^-n b for the byte b, from T^-n 0x80: the sum over b's bits i of S^(7-i) T^-n 0x80, the bits
// taken from the lowest up.
std::uint16_t unshiftedByte(std::uint8_t byte, std::uint16_t unshiftedTopBit)
{
    std::uint16_t sum = 0;
    for (unsigned bit = 0; bit < 8; ++bit)
        sum = static_cast<std::uint16_t>(shiftBit(sum) ^ (unshiftedTopBit & (0u - ((byte >> bit) & 1u))));
    return sum;
}

// The two bytes after a CRC, low byte first, take the register to 0, and no other two bytes do:
// the latter holds because the high bytes of the table's entries all differ (so the step that
// takes the register below 0x100 is the one whose byte cleared its low byte).
constexpr bool highBytesDiffer()
{
    bool seen[256] = {};
    for (const std::uint16_t e : kCrcTable.entry) {
        if (seen[e >> 8])
            return false;
        seen[e >> 8] = true;
    }
    return true;
}
static_assert(highBytesDiffer());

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

// How the finder works. Let R(n) be the register after the first n bytes, run from 0, and T the
// byte step without a byte (S eight times), so that a byte b takes r to T(r ^ b). All of it is
// linear, so run from 0xFFFF over the bytes p..e-1 the register ends at
//     R(e) ^ T^(e-p) (R(p) ^ 0xFFFF),
// and the bytes are a frame with its CRC exactly when that is 0 (see highBytesDiffer), that is
// when, T being invertible,
//     T^-e R(e)  ==  T^-p (R(p) ^ 0xFFFF).
// The left side belongs to the end e alone, the right side to the start p alone. So each start
// waits, from kMinFrame bytes after it on, in a bucket by its value; each new end looks in its
// bucket, and the starts there with its value have their shortest frame end here. A start that
// has waited kMaxFrame bytes waits no more. The values themselves follow byte by byte:
//     T^-(n+1) R(n+1) = T^-n R(n) ^ T^-n b,  with  T^-n b = sum over b's bits i of S^(7-i) T^-n 0x80.
namespace {

std::size_t bucketOf(std::uint16_t value)
{
    return (value ^ (value >> 8)) & 0xFFu;
}

}  // namespace

void CrcFrameFinder::append(std::span<const std::uint8_t> bytes)
{
    static_assert(kBuckets == 0x100, "bucketOf");
    // Room for the whole piece at once, so that a stream's first bytes do not grow it a step at a
    // time (its capacity still doubles). The loop below then works on plain pointers: it runs for
    // every byte of the line, and in the fuzz build each container call is a call of its own,
    // each integer comparison is traced and each index added to a pointer is checked, while
    // pointers compared with pointers cost nothing.
    const std::size_t index = starts_.size();
    if (index + bytes.size() > starts_.capacity())
        starts_.reserve(std::max(2 * starts_.capacity(), index + bytes.size()));
    starts_.resize(index + bytes.size());
    Start* const starts = starts_.data();  // starts[i] is the start at position base_ + i
    Start* here = starts + index;          // the start at the byte in hand
    const std::uint8_t* byte = bytes.data();
    const std::uint8_t* const byteEnd = byte + bytes.size();
    std::size_t* const waiting = waiting_;
    const std::size_t base = base_;
    const std::size_t first = first_;
    std::uint16_t endValue = endValue_;
    std::uint16_t bitValue = bitValue_;
    std::uint16_t maskValue = maskValue_;
    std::size_t end = base + index;  // the position after the byte in hand, once it is taken
    for (; byte != byteEnd; ++byte, ++here) {
        *here = {static_cast<std::uint16_t>(endValue ^ maskValue), 0, 0};
        endValue = static_cast<std::uint16_t>(endValue ^ unshiftedByte(*byte, bitValue));
        bitValue = unshiftByte(bitValue);
        maskValue = unshiftByte(maskValue);
        ++end;

        if (end - first >= kMinFrame) {  // the start whose shortest frame may end here first
            Start& start = here[1 - static_cast<std::ptrdiff_t>(kMinFrame)];
            std::size_t& newest = waiting[bucketOf(start.value)];
            start.older = newest;
            newest = end - kMinFrame + 1;
        }
        // Newest first: once a start is dropped or too far back, so is every older one.
        const std::size_t oldest = end - std::min(end - first, kMaxFrame);
        std::size_t* link = &waiting[bucketOf(endValue)];
        while (*link != 0) {
            const std::size_t position = *link - 1;
            if (position < oldest) {
                *link = 0;
                break;
            }
            Start& start = starts[position - base];
            if (start.value == endValue) {
                start.length = static_cast<std::uint16_t>(end - position);
                *link = start.older;
            } else {
                link = &start.older;
            }
        }
    }
    endValue_ = endValue;
    bitValue_ = bitValue;
    maskValue_ = maskValue;
}

std::size_t CrcFrameFinder::shortestFrom(std::size_t position) const
{
    return starts_[position - base_].length;
}

void CrcFrameFinder::dropBefore(std::size_t position)
{
    const std::size_t kept = base_ + starts_.size() - first_;
    first_ += std::min(position - first_, kept);
    // The dropped starts leave the vector once they are the larger part of it.
    const std::size_t dropped = first_ - base_;
    if (dropped >= kMaxFrame && dropped >= kept) {
        starts_.erase(starts_.begin(), starts_.begin() + static_cast<std::ptrdiff_t>(dropped));
        base_ = first_;
    }
}

namespace {

// What a byte is to the ASCII frame scan, from a table: one load where the tests of each kind
// would be a comparison each, traced in the fuzz build.
enum class AsciiByte : std::uint8_t { Other, Digit, Colon, Cr, Lf };

constexpr std::array<AsciiByte, 256> kAsciiBytes = [] {
    std::array<AsciiByte, 256> kinds{};
    for (unsigned c = 0; c < 256; ++c)
        kinds[c] = isHexDigit(static_cast<std::uint8_t>(c)) ? AsciiByte::Digit : AsciiByte::Other;
    kinds[':'] = AsciiByte::Colon;
    kinds['\r'] = AsciiByte::Cr;
    kinds['\n'] = AsciiByte::Lf;
    return kinds;
}();

// A hex digit's value, or kNotHex.
constexpr std::uint8_t kNotHex = 0x10;
constexpr std::array<std::uint8_t, 256> kHexValues = [] {
    std::array<std::uint8_t, 256> values{};
    for (unsigned c = 0; c < 256; ++c)
        values[c] = isHexDigit(static_cast<std::uint8_t>(c))
            ? static_cast<std::uint8_t>(hexValue(static_cast<std::uint8_t>(c)))
            : kNotHex;
    return values;
}();

}  // namespace

std::vector<Request> FrameAssembler::feed(std::span<const std::uint8_t> bytes)
{
    std::vector<Request> out;
    // Slices keep the buffer small even when one read hands over a flood of noise.
    constexpr std::size_t kSlice = 1024;
    for (std::size_t at = 0; at < bytes.size(); at += kSlice) {
        const auto slice = bytes.subspan(at, std::min(kSlice, bytes.size() - at));
        buffer_.insert(buffer_.end(), slice.begin(), slice.end());
        crcFrames_.append(slice);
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

FrameAssembler::Scan FrameAssembler::asciiAt(std::size_t pos, std::size_t from) const
{
    const std::uint8_t* const data = buffer_.data();
    const std::uint8_t* const frame = data + pos;
    const std::uint8_t* const end = data + buffer_.size();
    // Bytes past the longest frame are not looked at: reaching one makes the frame overlong.
    const std::uint8_t* const limit =
        static_cast<std::size_t>(end - frame) > kMaxAsciiFrame ? frame + kMaxAsciiFrame : end;
    for (const std::uint8_t* c = data + from; c != limit; ++c) {
        const AsciiByte kind = kAsciiBytes[*c];
        if (kind == AsciiByte::Digit)
            continue;
        const auto at = static_cast<std::size_t>(c - frame);
        switch (kind) {
        case AsciiByte::Lf:
            return {State::Complete, at + 1};
        case AsciiByte::Cr:
            if (c + 1 == end)
                return {State::NeedMore, at};  // the CR is looked at again with what follows
            if (c[1] == '\n')
                return {State::Complete, at + 2};
            return {State::Invalid, 1};
        case AsciiByte::Colon:  // a new start: whatever came before it was not a frame
            return {State::Invalid, at};
        default:
            return {State::Invalid, 1};
        }
    }
    if (limit != end)
        return {State::Invalid, 1};
    return {State::NeedMore, static_cast<std::size_t>(end - frame)};
}

FrameAssembler::Scan FrameAssembler::rtuAt(std::size_t pos, std::size_t end) const
{
    const std::uint8_t* const frame = buffer_.data() + pos;
    const std::size_t available = end - pos;
    if (available < 2)
        return {State::NeedMore, 0};
    const std::uint8_t function = frame[1];
    // A request never carries an exception code, and 0 is no function.
    if (function == 0 || function >= 0x80)
        return {State::Invalid, 1};

    std::size_t countAt = 0;
    std::size_t base = 0;
    std::size_t length = fixedRtuLength(function, countAt, base);
    if (countAt != 0) {
        if (available <= countAt)
            return {State::NeedMore, 0};
        length = base + frame[countAt];
    }
    if (length != 0) {
        if (length > kMaxRtuFrame)
            return {State::Invalid, 1};
        if (available < length)
            return {State::NeedMore, 0};
        std::uint16_t crc = 0xFFFF;
        const std::uint8_t* const crcAt = frame + (length - 2);
        for (const std::uint8_t* b = frame; b != crcAt; ++b)
            crc = crcStep(crc, *b);
        const unsigned wire = crcAt[0] | (crcAt[1] << 8);
        return crc == wire ? Scan{State::Complete, length} : Scan{State::Invalid, 1};
    }

    // Other functions: the shortest length whose last two bytes are the CRC of the rest. The
    // shortest in the whole buffer is the shortest before `end` too, if it ends before `end`.
    const std::size_t crcLength = crcFrames_.shortestFrom(dropped_ + pos);
    if (crcLength != 0 && crcLength <= available)
        return {State::Complete, crcLength};
    return available >= kMaxRtuFrame ? Scan{State::Invalid, 1} : Scan{State::NeedMore, 0};
}

std::size_t FrameAssembler::completeAsciiFrom(std::size_t from) const
{
    // memchr, not a loop of our own: noise waiting before an RTU frame is searched at every read.
    auto colonFrom = [this](std::size_t at) -> std::size_t {
        if (at >= buffer_.size())
            return kNotFound;
        const void* colon = std::memchr(buffer_.data() + at, ':', buffer_.size() - at);
        return colon ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(colon) - buffer_.data()) : kNotFound;
    };
    std::size_t p = colonFrom(from);
    while (p != kNotFound) {
        const Scan a = asciiAt(p, p + 1);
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
        // What an earlier scan found holds for the frame at start_ only while start_ stays.
        const std::size_t scanned = std::exchange(asciiScanned_, 0);
        Scan ascii{State::Invalid, 1};
        if (buffer_.data()[pos] == ':') {
            ascii = asciiAt(pos, pos + std::max<std::size_t>(scanned, 1));
            if (ascii.state == State::Complete) {
                emitAscii(ascii.length, out);
                continue;
            }
            if (ascii.state == State::NeedMore) {
                asciiScanned_ = ascii.length;
                break;  // ASCII allows pauses inside a frame; a new ':' restarts it
            }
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
    const std::uint8_t* const first = buffer_.data() + start_;
    Request r;
    r.framing = Framing::Ascii;
    r.wire.assign(first, first + length);
    start_ += length;

    std::size_t digitsEnd = length - 1;  // the LF
    if (digitsEnd > 1 && first[digitsEnd - 1] == '\r')
        --digitsEnd;
    Bytes raw;
    const std::span<const std::uint8_t> digits(first + 1, digitsEnd - 1);
    // Address, function and LRC at the least; anything shorter or with a lone digit is noise.
    if (!decodeHexDigits(digits, raw) || raw.size() < 3)
        return;
    const std::uint8_t lrc = raw.back();
    raw.pop_back();
    r.pdu = std::move(raw);
    r.checksumOk = FrameCodec::lrc(r.pdu) == lrc;
    out.push_back(std::move(r));
}

void FrameAssembler::emitRtu(std::size_t pos, std::size_t length, std::vector<Request>& out)
{
    const std::uint8_t* const first = buffer_.data() + pos;
    Request r;
    r.framing = Framing::Rtu;
    r.wire.assign(first, first + length);
    r.pdu.assign(first, first + (length - 2));
    r.checksumOk = true;
    start_ = pos + length;
    out.push_back(std::move(r));
}

void FrameAssembler::compact()
{
    // The frame finder forgets the taken bytes at once; the buffer moves the pending ones to its
    // front only once the taken ones outnumber them and a frame's worth (most reads take a few
    // bytes and leave a frame's worth pending). Positions stay counted from the first byte ever.
    crcFrames_.dropBefore(dropped_ + start_);
    if (start_ < kMaxRtuFrame || start_ < buffer_.size() - start_)
        return;
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(start_));
    dropped_ += start_;
    start_ = 0;  // asciiScanned_ counts from start_ and stays right
}

bool decodeHexDigits(std::span<const std::uint8_t> digits, Bytes& out)
{
    out.clear();
    if (digits.size() % 2 != 0)
        return false;
    out.resize(digits.size() / 2);
    std::uint8_t* to = out.data();
    const std::uint8_t* const end = digits.data() + digits.size();
    for (const std::uint8_t* d = digits.data(); d != end; d += 2) {
        const std::uint8_t high = kHexValues[d[0]];
        const std::uint8_t low = kHexValues[d[1]];
        if (((high | low) & kNotHex) != 0) {
            out.resize(static_cast<std::size_t>(to - out.data()));  // the pairs before this one
            return false;
        }
        *to++ = static_cast<std::uint8_t>(high * 16 + low);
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
        // FrameCodec::crc16, a byte at a time from the table: every reply goes through here.
        std::uint16_t crc = 0xFFFF;
        for (const std::uint8_t byte : pdu)
            crc = crcStep(crc, byte);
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
    const char* const digits = faults.lowercase ? "0123456789abcdef" : "0123456789ABCDEF";
    auto put = [&](std::uint8_t byte) {
        frame.push_back(static_cast<std::uint8_t>(digits[byte >> 4]));
        frame.push_back(static_cast<std::uint8_t>(digits[byte & 0x0F]));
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
