#pragma once

#include "Bytes.h"

#include <cstdint>
#include <string>

// One frame on the line as the traffic view lists it: when, which way, the bytes, and the verdict
// the program's own judgement gave it. Plain data: the sessions fill it from the judgement they
// already make, the view only formats it.

enum class FrameDirection : std::uint8_t { Sent, Received };

enum class FrameVerdict : std::uint8_t {
    Request,             // a frame the program sent: nothing to judge
    Good,                // judged good
    BadChecksum,         // LRC or CRC differs: expectedChecksum, receivedChecksum
    WrongAddress,        // a good frame from another address than the one asked: address, expectedAddress
    Exception,           // the transducer refused: exceptionCode, meaning
    TooShort,            // a frame too short for what it must carry
    TrailingBytes,       // a good frame with bytes after it
    NoStart,             // ASCII: the first character is not ':'
    NoStop,              // ASCII: the last character is not LF
    NoReply,             // nothing arrived by the deadline
    EchoDiffers,         // a write's echo is not the block sent
    UnexpectedFunction,  // a function code nobody asked for
};

struct FrameRecord {
    std::int64_t timeMs = 0;  // the local clock's time, in ms since the epoch
    FrameDirection direction = FrameDirection::Sent;
    bool rtu = false;  // the bytes are RTU (shown in hex), not ASCII text
    Bytes bytes;
    FrameVerdict verdict = FrameVerdict::Request;
    std::string expectedChecksum;  // BadChecksum: as hex digits ("3A", "C5D1")
    std::string receivedChecksum;  // BadChecksum: the characters (ASCII) or hex digits (RTU) received
    std::uint8_t address = 0;
    std::uint8_t expectedAddress = 0;
    std::uint8_t exceptionCode = 0;
    std::string meaning;  // Exception: what the code means to this program (UTF-8)

    bool isBad() const { return verdict != FrameVerdict::Request && verdict != FrameVerdict::Good; }
};

// Upper-case hex digits of `value`, `digits` of them.
inline std::string hexDigits(unsigned value, int digits)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text(static_cast<std::size_t>(digits), '0');
    for (int i = digits - 1; i >= 0; --i, value >>= 4)
        text[static_cast<std::size_t>(i)] = kDigits[value & 0x0F];
    return text;
}
