#pragma once

#include "Bytes.h"

#include <cstdint>
#include <span>

// Stateless conversions both programs build and check their frames with: upper-case hex digits
// for the ASCII framing, the LRC, and the CRC-16/MODBUS of the RTU framing.
class FrameCodec {
public:
    // 0..15 become '0'..'9', 'A'..'F'; any other value (low 8 bits) comes back unchanged.
    static std::uint8_t NibbleToDigit(unsigned value);
    // '0'..'9', 'A'..'F' become 0..15; every other byte, lower-case digits included, is returned as is.
    static unsigned DigitToNibble(std::uint8_t digit);
    // Empties `digits`, then appends the two digits of `byte`, high nibble first.
    static void ByteToDigits(std::uint8_t byte, Bytes& digits);
    // (DigitToNibble(first) * 16 + DigitToNibble(second)) mod 256; no digit validation.
    static std::uint8_t DigitsToByte(std::uint8_t first, std::uint8_t second);
    // Appends the high then the low byte to `raw` and their four digits to `digits`.
    static void WordToBytesAndDigits(std::uint16_t word, Bytes& raw, Bytes& digits);
    static std::uint16_t Crc16(std::span<const std::uint8_t> bytes);
    static std::uint8_t Lrc(std::span<const std::uint8_t> bytes);

    // ':' + digits of `body` + digits of its LRC + CR LF.
    static Bytes AsciiFrame(std::span<const std::uint8_t> body);
    // `body` + its CRC, low byte first.
    static Bytes RtuFrame(std::span<const std::uint8_t> body);
};
