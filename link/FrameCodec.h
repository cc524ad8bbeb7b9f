#pragma once

#include "Bytes.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

// Stateless conversions both programs build and check their frames with: upper-case hex digits
// for the ASCII framing, the LRC, and the CRC-16/MODBUS of the RTU framing.
class FrameCodec {
public:
    // 0..15 become '0'..'9', 'A'..'F'; any other value (low 8 bits) comes back unchanged.
    static std::uint8_t nibbleToDigit(unsigned value);
    // '0'..'9', 'A'..'F' become 0..15; every other byte, lower-case digits included, is returned as is.
    static unsigned digitToNibble(std::uint8_t digit);
    // Empties `digits`, then appends the two digits of `byte`, high nibble first.
    static void byteToDigits(std::uint8_t byte, Bytes& digits);
    // (digitToNibble(first) * 16 + digitToNibble(second)) mod 256; no digit validation.
    static std::uint8_t digitsToByte(std::uint8_t first, std::uint8_t second);
    // Appends the high then the low byte to `raw` and their four digits to `digits`.
    static void wordToBytesAndDigits(std::uint16_t word, Bytes& raw, Bytes& digits);
    static std::uint16_t crc16(std::span<const std::uint8_t> bytes);
    static std::uint8_t lrc(std::span<const std::uint8_t> bytes);

    // ':' + digits of `body` + digits of its LRC + CR LF.
    static Bytes asciiFrame(std::span<const std::uint8_t> body);
    // `body` + its CRC, low byte first.
    static Bytes rtuFrame(std::span<const std::uint8_t> body);

    // The check every ASCII reply goes through before anyone reads its contents: ':' first, LF
    // last (the byte before it is not looked at), the LRC digits at n-4 and n-3 compared as
    // characters (so lower-case digits fail even when their value is right). Reads only within
    // `frame`.
    enum class AsciiStatus { Empty, NoStart, NoStop, TooShort, BadLrc, Ok };
    struct AsciiCheck {
        AsciiStatus status = AsciiStatus::Empty;
        // Every digit pair that starts before the LRC digits, decoded (filled for Ok only). With
        // an odd number of digits the last pair takes the first LRC digit as its second.
        Bytes body;
        // How many of those pairs lie wholly before the LRC digits.
        std::size_t wholePairs = 0;
        // BadLrc and Ok: the LRC the digits call for, and the two characters that came in its place.
        std::uint8_t expectedLrc = 0;
        std::array<std::uint8_t, 2> receivedLrcDigits{};
    };
    static AsciiCheck checkAsciiFrame(std::span<const std::uint8_t> frame);
    // A frame that passes checkAsciiFrame up to its first LF, with bytes after that LF.
    static bool goodAsciiFrameWithBytesAfter(std::span<const std::uint8_t> frame);
};
