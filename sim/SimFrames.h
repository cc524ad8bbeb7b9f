#pragma once

#include "Bytes.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace sim {

enum class Framing { Ascii, Rtu };

// One request as the line delivered it.
struct Request {
    Framing framing = Framing::Ascii;
    Bytes wire;               // from ':' to LF, or the RTU bytes with their CRC
    Bytes pdu;                // address, function, data: the checksum taken off
    bool checksumOk = false;  // RTU frames are only recognised by their CRC, so always true there
};

// Finds RTU frames by their CRC alone, as bytes arrive: for every position of a stream, the
// shortest stretch of 4 to 256 bytes from there whose last two bytes are the CRC of the bytes
// before them (low byte first). Each byte is worked on once when it arrives, however many
// positions it may end a frame for.
class CrcFrameFinder {
public:
    static constexpr std::size_t kMinFrame = 4;
    static constexpr std::size_t kMaxFrame = 256;

    void append(std::span<const std::uint8_t> bytes);
    // The shortest frame from `position` (counted from the first byte ever appended) among the
    // bytes appended so far; 0 when they hold none. Only for positions not dropped yet.
    std::size_t shortestFrom(std::size_t position) const;
    // The positions before `position` will not be asked for again.
    void dropBefore(std::size_t position);

private:
    struct Start {
        std::uint16_t value = 0;   // what an end must match for a frame from here (see append)
        std::uint16_t length = 0;  // the shortest frame found from here; 0 none yet
        std::size_t older = 0;     // next older start waiting in the same bucket, position + 1; 0 none
    };
    static constexpr std::size_t kBuckets = 256;

    std::vector<Start> starts_;  // one per byte from base_ on
    std::size_t base_ = 0;       // position of starts_[0]
    // The first position not dropped. The dropped ones before it stay in starts_ until they are
    // many, so that dropping a few bytes at every read does not move all the others.
    std::size_t first_ = 0;
    // Per bucket: newest start waiting for its end, position + 1. In place, so that making or
    // copying an assembler allocates nothing.
    std::size_t waiting_[kBuckets] = {};
    std::uint16_t endValue_ = 0;            // T^-n R(n) after the n bytes seen (see append)
    std::uint16_t bitValue_ = 0x80;         // T^-n 0x80
    std::uint16_t maskValue_ = 0xFFFF;      // T^-n 0xFFFF
};

// Cuts an arbitrary byte stream into requests. ASCII frames run from ':' to LF (CR before the LF
// optional, hex digits of either case between); RTU frames are found by the length their function
// implies, or for other functions by the first length whose CRC matches. Bytes that fit neither
// are dropped one at a time so that the next good frame is still found. Nothing it holds grows
// past a bounded size, whatever arrives.
class FrameAssembler {
public:
    // The longest ASCII frame kept: a write image of 255 rows fits with room to spare.
    static constexpr std::size_t kMaxAsciiFrame = 4096;
    // The longest RTU frame of the Modbus line.
    static constexpr std::size_t kMaxRtuFrame = 256;

    std::vector<Request> feed(std::span<const std::uint8_t> bytes);
    // The line has been quiet: an RTU frame cannot be continued, so leading bytes that only
    // wait for more are dropped. A partial ASCII frame stays (ASCII allows pauses).
    std::vector<Request> lineIdle();

    std::size_t pendingBytes() const { return buffer_.size() - start_; }

private:
    enum class State { Complete, NeedMore, Invalid };
    struct Scan {
        // Complete: frame length; Invalid (ASCII): bytes to skip; NeedMore (ASCII): how far from
        // the ':' the frame was seen to hold nothing but digits, where a later scan may go on.
        State state;
        std::size_t length;
    };

    // The ASCII frame whose ':' is at `pos`, its bytes checked from `from` on (the bytes between
    // were found to be digits by an earlier scan).
    Scan asciiAt(std::size_t pos, std::size_t from) const;
    Scan rtuAt(std::size_t pos, std::size_t end) const;
    // Position of the first ':' at or after `from` that starts a complete ASCII frame, or npos
    // when none does yet.
    std::size_t completeAsciiFrom(std::size_t from) const;
    void process(std::vector<Request>& out, bool idle);
    void emitAscii(std::size_t length, std::vector<Request>& out);
    void emitRtu(std::size_t pos, std::size_t length, std::vector<Request>& out);
    void compact();

    // The bytes from start_ on are pending; the ones before it are taken, and are only moved out
    // of the buffer once they are many (see compact).
    Bytes buffer_;
    std::size_t start_ = 0;
    // A partial ASCII frame at start_ that is waiting for more: how far its scan got (0: none).
    // Checking only the bytes that arrive keeps a frame that comes a byte at a time linear.
    std::size_t asciiScanned_ = 0;
    // RTU frames of the functions whose length the header does not tell, over the same bytes.
    CrcFrameFinder crcFrames_;
    std::size_t dropped_ = 0;  // bytes taken off the front of buffer_ so far
};

// Changes a transducer's reply on its way to the line.
struct ReplyFaults {
    bool badChecksum = false;
    bool lowercase = false;
    bool strayByte = false;
    bool noCr = false;
};

// The stray byte put before a reply: line noise as an idle RS-485 receiver typically sees it.
inline constexpr std::uint8_t kStrayByte = 0xFF;

// The frame of `pdu` in `framing`, faults applied: ':' + upper-case digits + LRC + CR LF, or the
// bytes + CRC low byte first.
Bytes encodeFrame(Framing framing, std::span<const std::uint8_t> pdu, const ReplyFaults& faults = {});

// Decodes the ASCII body between ':' and the line end; false on a non-digit or an odd count.
bool decodeHexDigits(std::span<const std::uint8_t> digits, Bytes& out);

// Microseconds one character takes on the line: start bit, data bits, parity bit when the
// parity is even or odd, stop bits; at the rate of the baud code (9600 for a code naming none).
long characterTimeMicros(long baud, int dataBits, bool parity, int stopBits);
// Character time of the line a settings byte describes: 7 data bits in ASCII mode, 8 in RTU.
long characterTimeMicros(std::uint8_t linkSettings);

// The text of one frame in the frames log: ASCII frames as their characters without the line
// end (bytes outside printable ASCII as \xHH), RTU frames as spaced upper-case hex.
std::string frameLogText(Framing framing, std::span<const std::uint8_t> wire);

}  // namespace sim
