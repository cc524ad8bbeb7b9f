#pragma once

#include "Bytes.h"
#include "FrameCodec.h"
#include "FrameRecord.h"
#include "ReplyVerdict.h"
#include "FunctionCodes.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

// The configuration exchange on the wire: the two requests the tool sends and the judgement of
// whatever the port holds at the reply deadline. Pure functions over bytes, so the window only
// orchestrates and the decoding can be fuzzed on its own.

// ':' 00 64 idHi idLo LRC CR LF — every transducer on the line (address 0) answers.
Bytes readRequestFrame(std::uint16_t deviceId);
// ':' 00 65 <write-layout block> LRC CR LF, the whole image in one frame.
Bytes writeRequestFrame(std::span<const std::uint8_t> writeLayoutBlock);

enum class ReplyKind {
    NoReply,           // nothing arrived by the deadline
    ReceptionError,    // no ':' first, no LF last, LRC digits differ, or too short for what it claims
    ReadData,          // `block` is the device layout, long enough for the window's map
    WriteEchoMatch,    // echo equals the block sent; `address` is the transducer's (new) address
    WriteEchoDiffers,  // echo differs from (or is shorter than) the block sent
    WriteEchoNoBlock,  // an echo while no block was sent: nothing to compare, nothing to touch
    Exception,         // refusal; `function` and `reportedId` say which request and which transducer
    Ignored,           // any other function code (0x80 included): the exchange ends silently
};

struct ConfigReply {
    ReplyKind kind = ReplyKind::NoReply;
    std::uint8_t function = 0;
    std::uint8_t address = 0;
    std::uint16_t reportedId = 0;
    Bytes block;  // ReadData only
    // How the frame check ended, and for a wrong LRC the one expected and the characters received.
    FrameCodec::AsciiStatus frameStatus = FrameCodec::AsciiStatus::Empty;
    std::string expectedChecksum;
    std::string receivedChecksum;
};

// Judges the `received` bytes (at most what the port returned; never read beyond them).
// `rowCount` is the number of rows of the window's map (listed and hidden): a read data reply
// must carry 6 + 6 * rowCount bytes after its function code. `sentBlock` is the write-layout block
// of the last write, compared byte by byte with the echo turned into the same layout.
ConfigReply decodeConfigReply(std::span<const std::uint8_t> received, int rowCount,
                              std::span<const std::uint8_t> sentBlock);

// The verdict on a reply the tool judged (`reply` from decodeConfigReply of the same bytes), as
// the line statistics count it and the traffic view lists it; `meaning` is the tool's message for
// a refusal.
ReplyVerdict configReplyVerdict(std::span<const std::uint8_t> received, const ConfigReply& reply,
                                const std::string& meaning);
