/*
 * Turns a message body into a framed byte string and checks received ASCII frames, both built on
 * the same digit and checksum conversions. Sending appends the checksum and, for ASCII, spells
 * each byte as two hex digits; checking decodes the pairs, sums them and compares the LRC
 * characters. Decoding never rejects a bad digit, so damage inside the body shows only in that
 * comparison. Nothing is kept between calls.
 */
#include "FrameCodec.h"

#include <algorithm>
#include <utility>

std::uint8_t FrameCodec::nibbleToDigit(unsigned value)
{
    const auto v = static_cast<std::uint8_t>(value);
    if (v <= 9)
        return static_cast<std::uint8_t>('0' + v);
    if (v <= 15)
        return static_cast<std::uint8_t>('A' + (v - 10));
    return v;
}

unsigned FrameCodec::digitToNibble(std::uint8_t digit)
{
    // Only upper-case digits count: a lower-case reply is caught by the LRC comparison, which
    // compares the received characters as they are.
    if (digit >= '0' && digit <= '9')
        return digit - '0';
    if (digit >= 'A' && digit <= 'F')
        return digit - 'A' + 10u;
    return digit;
}

void FrameCodec::byteToDigits(std::uint8_t byte, Bytes& digits)
{
    digits.clear();
    digits.push_back(nibbleToDigit(byte >> 4));
    digits.push_back(nibbleToDigit(byte & 0x0F));
}

std::uint8_t FrameCodec::digitsToByte(std::uint8_t first, std::uint8_t second)
{
    // The mask matters for characters that are not digits: 'a' stays 97, so "a0" gives 97 * 16 =
    // 1552, which wraps to 0x10.
    return static_cast<std::uint8_t>((digitToNibble(first) * 16 + digitToNibble(second)) & 0xFF);
}

void FrameCodec::wordToBytesAndDigits(std::uint16_t word, Bytes& raw, Bytes& digits)
{
    const auto high = static_cast<std::uint8_t>(word >> 8);
    const auto low = static_cast<std::uint8_t>(word & 0xFF);
    raw.push_back(high);
    raw.push_back(low);
    // byteToDigits empties its target, so each pair goes through a scratch buffer to keep the
    // digits already gathered.
    Bytes pair;
    byteToDigits(high, pair);
    digits.insert(digits.end(), pair.begin(), pair.end());
    byteToDigits(low, pair);
    digits.insert(digits.end(), pair.begin(), pair.end());
}

std::uint16_t FrameCodec::crc16(std::span<const std::uint8_t> bytes)
{
    // The register shifts right, low bit first, so the polynomial is in its reflected form. An
    // empty span returns the seed 0xFFFF.
    std::uint16_t crc = 0xFFFF;
    for (const std::uint8_t b : bytes) {
        crc ^= b;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001) : static_cast<std::uint16_t>(crc >> 1);
    }
    return crc;
}

std::uint8_t FrameCodec::lrc(std::span<const std::uint8_t> bytes)
{
    unsigned sum = 0;
    for (const std::uint8_t b : bytes)
        sum += b;
    // The two's complement of the sum: bytes 01 03 give 256 - 4 = 0xFC. The outer mask turns 256
    // into 0 when the sum is a multiple of 256.
    return static_cast<std::uint8_t>((256 - (sum & 0xFF)) & 0xFF);
}

Bytes FrameCodec::asciiFrame(std::span<const std::uint8_t> body)
{
    Bytes frame;
    // Two digits per byte, plus ':', two LRC digits, CR and LF.
    frame.reserve(body.size() * 2 + 5);
    frame.push_back(':');
    Bytes pair;
    for (const std::uint8_t b : body) {
        byteToDigits(b, pair);
        frame.insert(frame.end(), pair.begin(), pair.end());
    }
    byteToDigits(lrc(body), pair);
    frame.insert(frame.end(), pair.begin(), pair.end());
    frame.push_back('\r');
    frame.push_back('\n');
    return frame;
}

Bytes FrameCodec::rtuFrame(std::span<const std::uint8_t> body)
{
    Bytes frame(body.begin(), body.end());
    // The CRC travels low byte first, unlike every other 16-bit value of the frame.
    const std::uint16_t crc = crc16(body);
    frame.push_back(static_cast<std::uint8_t>(crc & 0xFF));
    frame.push_back(static_cast<std::uint8_t>(crc >> 8));
    return frame;
}

FrameCodec::AsciiCheck FrameCodec::checkAsciiFrame(std::span<const std::uint8_t> frame)
{
    AsciiCheck check;
    const std::size_t n = frame.size();
    if (n == 0)
        return check;
    // The status is set before each test, so an early return already carries its reason.
    check.status = AsciiStatus::NoStart;
    if (frame[0] != ':')
        return check;
    check.status = AsciiStatus::NoStop;
    if (frame[n - 1] != '\n')
        return check;
    // ':' and LF alone, or with one character between them: no place for the two LRC digits.
    check.status = AsciiStatus::TooShort;
    // With exactly four bytes the first LRC position is the ':' itself, which no digit equals, so
    // the result is BadLrc.
    if (n < 4)
        return check;

    Bytes body;
    std::uint8_t sum = 0;
    // For ":0103FC" with CR LF, n is 9 and the pairs start at 1 and 3. With an odd digit count the
    // last pair reaches index n - 4, still inside the frame.
    for (std::size_t i = 1; i < n - 4; i += 2) {
        const std::uint8_t b = digitsToByte(frame[i], frame[i + 1]);
        body.push_back(b);
        sum = static_cast<std::uint8_t>(sum + b);
    }
    const auto lrc = static_cast<std::uint8_t>(256 - sum);
    check.expectedLrc = lrc;
    check.receivedLrcDigits = {frame[n - 4], frame[n - 3]};
    check.status = AsciiStatus::BadLrc;
    if (frame[n - 4] != nibbleToDigit(lrc >> 4) || frame[n - 3] != nibbleToDigit(lrc & 0x0F))
        return check;
    check.status = AsciiStatus::Ok;
    check.body = std::move(body);
    check.wholePairs = n >= 5 ? (n - 5) / 2 : 0;  // digits between ':' and the LRC, in pairs
    return check;
}

bool FrameCodec::goodAsciiFrameWithBytesAfter(std::span<const std::uint8_t> frame)
{
    // Only the first LF counts; an empty span, or one whose first LF is its last byte, gives
    // false.
    const auto lf = std::find(frame.begin(), frame.end(), std::uint8_t{'\n'});
    if (lf == frame.end() || lf + 1 == frame.end())
        return false;
    const auto length = static_cast<std::size_t>(lf - frame.begin()) + 1;
    return checkAsciiFrame(frame.first(length)).status == AsciiStatus::Ok;
}
