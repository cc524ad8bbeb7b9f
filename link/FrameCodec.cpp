#include "FrameCodec.h"

std::uint8_t FrameCodec::NibbleToDigit(unsigned value)
{
    const auto v = static_cast<std::uint8_t>(value);
    if (v <= 9)
        return static_cast<std::uint8_t>('0' + v);
    if (v <= 15)
        return static_cast<std::uint8_t>('A' + (v - 10));
    return v;
}

unsigned FrameCodec::DigitToNibble(std::uint8_t digit)
{
    // Only upper-case digits count: a lower-case reply is caught by the LRC comparison, which
    // compares the received characters as they are.
    if (digit >= '0' && digit <= '9')
        return digit - '0';
    if (digit >= 'A' && digit <= 'F')
        return digit - 'A' + 10u;
    return digit;
}

void FrameCodec::ByteToDigits(std::uint8_t byte, Bytes& digits)
{
    digits.clear();
    digits.push_back(NibbleToDigit(byte >> 4));
    digits.push_back(NibbleToDigit(byte & 0x0F));
}

std::uint8_t FrameCodec::DigitsToByte(std::uint8_t first, std::uint8_t second)
{
    return static_cast<std::uint8_t>((DigitToNibble(first) * 16 + DigitToNibble(second)) & 0xFF);
}

void FrameCodec::WordToBytesAndDigits(std::uint16_t word, Bytes& raw, Bytes& digits)
{
    const auto high = static_cast<std::uint8_t>(word >> 8);
    const auto low = static_cast<std::uint8_t>(word & 0xFF);
    raw.push_back(high);
    raw.push_back(low);
    Bytes pair;
    ByteToDigits(high, pair);
    digits.insert(digits.end(), pair.begin(), pair.end());
    ByteToDigits(low, pair);
    digits.insert(digits.end(), pair.begin(), pair.end());
}

std::uint16_t FrameCodec::Crc16(std::span<const std::uint8_t> bytes)
{
    std::uint16_t crc = 0xFFFF;
    for (const std::uint8_t b : bytes) {
        crc ^= b;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001) : static_cast<std::uint16_t>(crc >> 1);
    }
    return crc;
}

std::uint8_t FrameCodec::Lrc(std::span<const std::uint8_t> bytes)
{
    unsigned sum = 0;
    for (const std::uint8_t b : bytes)
        sum += b;
    return static_cast<std::uint8_t>((256 - (sum & 0xFF)) & 0xFF);
}

Bytes FrameCodec::AsciiFrame(std::span<const std::uint8_t> body)
{
    Bytes frame;
    frame.reserve(body.size() * 2 + 5);
    frame.push_back(':');
    Bytes pair;
    for (const std::uint8_t b : body) {
        ByteToDigits(b, pair);
        frame.insert(frame.end(), pair.begin(), pair.end());
    }
    ByteToDigits(Lrc(body), pair);
    frame.insert(frame.end(), pair.begin(), pair.end());
    frame.push_back('\r');
    frame.push_back('\n');
    return frame;
}

Bytes FrameCodec::RtuFrame(std::span<const std::uint8_t> body)
{
    Bytes frame(body.begin(), body.end());
    // The CRC travels low byte first, unlike every other 16-bit value of the frame.
    const std::uint16_t crc = Crc16(body);
    frame.push_back(static_cast<std::uint8_t>(crc & 0xFF));
    frame.push_back(static_cast<std::uint8_t>(crc >> 8));
    return frame;
}
