#pragma once

#include "Bytes.h"
#include "FunctionCodes.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <span>

class SerialPort;

// The monitor's side of the Modbus conversation: the Read Input Registers request in ASCII or
// RTU framing, and the judging of whatever the port holds at a poll tick. No waiting and no
// state: the poll period is the reply deadline, and a late or split reply is judged on what has
// arrived. The window writes a built frame with SerialPort::Write and hands the bytes of one
// SerialPort::Read (at most kReceiveBufferSize) to a parse function.

// Result of judging one reply; every non-zero value stops polling with its message.
using ReplyStatus = std::uint8_t;
inline constexpr ReplyStatus replyOk = 0;
inline constexpr ReplyStatus replyNoStartByte = 1;   // ASCII: first character is not ':'
inline constexpr ReplyStatus replyNoStopByte = 2;    // ASCII: last character is not LF
inline constexpr ReplyStatus replyBadChecksum = 3;   // LRC or CRC-16 differs
inline constexpr ReplyStatus replyEmpty = 4;         // nothing received, or too short to carry data
inline constexpr ReplyStatus replyNoConfig = 10;     // set by the poll cycle, never by a parser
inline constexpr ReplyStatus replyExceptionBase = 100;  // exception e gives 100 + e
// Exception codes that would wrap past 255 (e > 155) would land on 0 ("valid") or on another
// status's message; they all become this one, whose message is the generic "Ошибка".
inline constexpr ReplyStatus replyUnknownException = 255;

// One poll tick never takes more than this from the port.
inline constexpr std::size_t kReceiveBufferSize = 5000;

// ':' + digits of (address, function, start high, start low, requestData...) + LRC digits + CR LF.
// The monitor passes requestData = {0x00, quantity mod 256}; a 17-character frame then.
Bytes buildAsciiRequest(std::uint8_t slaveAddress, std::uint8_t functionCode,
                        std::uint16_t startRegister, std::span<const std::uint8_t> requestData);
// Same bytes followed by the CRC-16, low byte first; 8 bytes for the monitor's request.
Bytes buildRtuRequest(std::uint8_t slaveAddress, std::uint8_t functionCode,
                      std::uint16_t startRegister, std::span<const std::uint8_t> requestData);

// `replyData` is appended to (the caller passes it empty): address, function code, then the data
// bytes of a normal reply; address, function code, 0, 0 for an exception; nothing on a failure
// before the address. The checks run in the order start, stop, LRC, length. Reads only within
// `received`:
//  - ':' and LF with at most one character between them (no room for the LRC digits):
//    replyEmpty;
//  - fewer than 11 characters (the shortest frame that carries address, function, count or
//    exception code, LRC, CR LF) with a matching LRC: replyEmpty, nothing appended;
//  - a byte count claiming more than the frame holds: only the complete digit pairs before the
//    LRC digits are taken, status 0;
//  - a function code below 0x80 other than 4 is read like function 4 (count, then data).
ReplyStatus parseAsciiReply(std::span<const std::uint8_t> received, Bytes& replyData);
// Same contract for RTU framing, the CRC judged first:
//  - one byte (no room for a CRC): replyBadChecksum, as for any fragment of a reply;
//  - two or three bytes that pass as their own CRC: replyEmpty, the first two appended;
//  - a byte count claiming more than precedes the CRC: only the bytes before the CRC are taken.
ReplyStatus parseRtuReply(std::span<const std::uint8_t> received, Bytes& replyData);

// The message box text shown for a non-zero status (caption "Ошибка"); empty for replyOk.
QString replyStatusMessage(ReplyStatus status);

// Conveniences over the monitor's port, so the window's four operations stay one line each.
void writeFrame(SerialPort& port, const Bytes& frame);
// One read of what is queued, at most kReceiveBufferSize bytes.
Bytes readReceived(SerialPort& port);
