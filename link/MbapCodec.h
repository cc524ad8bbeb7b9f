#pragma once

#include "Bytes.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// Modbus TCP's framing, and what a gateway does between it and the line: a PDU (function code
// and data) behind the MBAP header (transaction id, protocol 0, length, unit id) on the network,
// the same PDU between an address and a checksum (ASCII or RTU) on the line. Pure: both the
// programs' Modbus TCP line and the simulator's gateway use it, and it reads only within the
// bytes it is given.

inline constexpr std::size_t kMbapHeaderSize = 7;
// The longest PDU of the serial line, so a frame of it fits an RTU frame of 256 bytes.
inline constexpr std::size_t kMaxMbapPdu = 253;

struct MbapFrame {
    std::uint16_t transaction = 0;
    std::uint8_t unit = 0;
    Bytes pdu;

    bool operator==(const MbapFrame&) const = default;
};

// The frame at the start of a stream of bytes.
struct MbapScan {
    enum class Status {
        NeedMore,  // a frame has begun; its end has not arrived
        Invalid,   // not protocol 0, or a length no PDU has: the stream cannot be trusted after it
        Complete,  // `frame` and its `length` in bytes
    };
    Status status = Status::NeedMore;
    std::size_t length = 0;
    MbapFrame frame;
};
MbapScan scanMbap(std::span<const std::uint8_t> bytes);
// The whole frames at the front of a stream's `pending` bytes, taken out of it; what stays is a
// frame begun. A broken header empties it: no boundary can be trusted after one.
std::vector<MbapFrame> takeMbapFrames(Bytes& pending);

// The header and `pdu` (at most kMaxMbapPdu bytes, taken as is).
Bytes encodeMbap(std::uint16_t transaction, std::uint8_t unit, std::span<const std::uint8_t> pdu);

// A line frame taken apart: its address and PDU.
struct LinePdu {
    std::uint8_t address = 0;
    Bytes pdu;

    bool operator==(const LinePdu&) const = default;
};
// A whole ASCII (':' digits LRC CR LF) or RTU (bytes CRC) frame whose checksum holds and which
// carries an address and a function code; none for anything else.
std::optional<LinePdu> linePduOf(std::span<const std::uint8_t> frame, bool rtu);
// The line frame of `pdu` to or from `address`, with its checksum.
Bytes lineFrameOf(std::uint8_t address, std::span<const std::uint8_t> pdu, bool rtu);
