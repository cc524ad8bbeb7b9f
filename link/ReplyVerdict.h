#pragma once

#include "Bytes.h"
#include "FrameRecord.h"

#include <cstdint>
#include <span>
#include <string>

// How one reply ended, judged once by the program that asked. The line statistics count it, the
// traffic view lists the record made from it and the window counts its replies by it, so that
// none of them can tell a reply's story differently.
struct ReplyVerdict {
    FrameVerdict kind = FrameVerdict::NoReply;
    std::uint8_t address = 0;          // the frame's address, where it carries one
    std::uint8_t expectedAddress = 0;  // the address asked
    std::uint8_t exceptionCode = 0;    // Exception
    std::string meaning;               // Exception: what the code means to the program (UTF-8)
    std::string expectedChecksum;      // BadChecksum: as hex digits ("3A", "C5D1")
    std::string receivedChecksum;      // BadChecksum: the characters (ASCII) or hex digits (RTU) received
};

// The counters a verdict goes into: every failure that is not silence, a checksum or an exception
// is a malformed reply.
enum class ReplyCount { Good, NoReply, BadChecksum, Exception, Malformed };

ReplyCount countedAs(FrameVerdict verdict);

// The traffic view's records of one exchange: the request sent, and the reply as judged.
FrameRecord requestRecord(std::span<const std::uint8_t> frame, bool rtu, std::int64_t timeMs);
FrameRecord replyRecord(std::span<const std::uint8_t> received, const ReplyVerdict& verdict, bool rtu,
                        std::int64_t timeMs);
