#pragma once

#include "Bytes.h"
#include "FrameRecord.h"
#include "ReplyVerdict.h"
#include "FunctionCodes.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

class LinePort;

// The monitor's side of the Modbus conversation: the Read Input Registers request in ASCII or
// RTU framing, and the judging of whatever the port holds at a poll tick. No waiting and no
// state: the poll period is the reply deadline, and a late or split reply is judged on what has
// arrived. The poll session writes a built frame with LinePort::write and hands the bytes of one
// LinePort::readAvailable (at most kReceiveBufferSize) to a parse function.

// The verdict on one reply. Every status but Ok stops polling with its message; an exception
// reply carries the transducer's exception code beside it (the message depends on it).
enum class ReplyStatus : std::uint8_t {
    Ok,
    NoStartByte,  // ASCII: first character is not ':'
    NoStopByte,   // ASCII: last character is not LF
    BadChecksum,  // LRC or CRC-16 differs
    Empty,        // nothing received, or too short to carry data
    NoConfig,     // set by the poll cycle, never by a parser
    Exception,    // the transducer answered with an exception code
};

struct ReplyJudgement {
    ReplyStatus status = ReplyStatus::Ok;
    std::uint8_t exceptionCode = 0;  // meaningful for ReplyStatus::Exception only

    bool ok() const { return status == ReplyStatus::Ok; }
    bool operator==(const ReplyJudgement&) const = default;
};

// What a judgement saw beside its verdict, for the traffic view; the parse functions fill it when
// one is passed. The verdict does not depend on it.
struct ReplyDetail {
    bool hasAddress = false;  // Ok and Exception
    std::uint8_t address = 0;
    std::string expectedChecksum;  // BadChecksum: LRC or CRC as hex digits
    std::string receivedChecksum;  // BadChecksum: the LRC characters as received, or the CRC received
};

// One poll tick never takes more than this from the port.
inline constexpr std::size_t kReceiveBufferSize = 5000;

// ':' + digits of (address, function, start high, start low, requestData...) + LRC digits + CR LF.
// The monitor passes requestData = {0x00, quantity mod 256}; a 17-character frame then.
Bytes buildAsciiRequest(std::uint8_t slaveAddress, std::uint8_t functionCode, std::uint16_t startRegister,
                        std::span<const std::uint8_t> requestData);
// Same bytes followed by the CRC-16, low byte first; 8 bytes for the monitor's request.
Bytes buildRtuRequest(std::uint8_t slaveAddress, std::uint8_t functionCode, std::uint16_t startRegister,
                      std::span<const std::uint8_t> requestData);

// `replyData` is appended to (the caller passes it empty): address, function code, then the data
// bytes of a normal reply; address, function code, 0, 0 for an exception; nothing on a failure
// before the address. The checks run in the order start, stop, LRC, length. Reads only within
// `received`:
//  - ':' and LF with at most one character between them (no room for the LRC digits):
//    Empty;
//  - fewer than 11 characters (the shortest frame that carries address, function, count or
//    exception code, LRC, CR LF) with a matching LRC: Empty, nothing appended;
//  - a byte count claiming more than the frame holds: only the complete digit pairs before the
//    LRC digits are taken, Ok;
//  - a function code below 0x80 other than 4 is read like function 4 (count, then data).
ReplyJudgement parseAsciiReply(std::span<const std::uint8_t> received, Bytes& replyData, ReplyDetail* detail = nullptr);
// Same contract for RTU framing, the CRC judged first:
//  - one byte (no room for a CRC): BadChecksum, as for any fragment of a reply;
//  - two or three bytes that pass as their own CRC: Empty, the first two appended;
//  - a byte count claiming more than precedes the CRC: only the bytes before the CRC are taken.
ReplyJudgement parseRtuReply(std::span<const std::uint8_t> received, Bytes& replyData, ReplyDetail* detail = nullptr);

// The length of a good reply carrying `dataBytes`: ':' + digits of address, function, count and
// data + LRC + CR LF in ASCII; address, function, count, data and CRC in RTU.
std::size_t expectedReplyLength(std::size_t dataBytes, bool rtu);

// Whether `received` holds a whole reply, so that waiting longer cannot change its judgement:
// ASCII up to its CR LF; RTU a good reply's `goodLength` bytes, or the five of an exception.
bool isWholeReply(std::span<const std::uint8_t> received, bool rtu, std::size_t goodLength);

// The message box text shown for a failed reply (caption "Ошибка"); empty for Ok. Exception
// codes 1..4 have their own texts, every other code the generic "Ошибка".
QString replyStatusMessage(const ReplyJudgement& judgement);

// The verdict on a reply that a parse function judged (`detail` from the same parse): the
// judgement, with what the line did made plain: no reply, a fragment too short, a good frame
// with bytes after it (told by the `expectedBytes` of a good reply), a good reply from another
// address than `asked`.
ReplyVerdict replyVerdict(std::span<const std::uint8_t> received, const ReplyJudgement& judgement,
                          const ReplyDetail& detail, std::uint8_t askedAddress, std::size_t expectedBytes, bool rtu);

// One reply judged once: the parser's status (which message a failure shows), the verdict (what
// the counters, the statistics and the traffic view are taken from) and a good reply's data.
struct JudgedReply {
    ReplyJudgement judgement;
    ReplyVerdict verdict;
    Bytes replyData;
};
JudgedReply judgeReply(std::span<const std::uint8_t> received, bool rtu, std::uint8_t askedAddress,
                       std::size_t expectedBytes);

// Conveniences over the monitor's port, so the poll session's operations stay one line each.
void writeFrame(LinePort& port, const Bytes& frame);
// One read of what is queued, at most kReceiveBufferSize bytes.
Bytes readReceived(LinePort& port);
