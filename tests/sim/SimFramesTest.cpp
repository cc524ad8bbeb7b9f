/*
 * Checks both directions of the simulator's framing: FrameAssembler cuts arriving bytes into ASCII
 * and RTU requests, and free functions build, time and log the frames sent back. Streams go
 * through feed in chosen chunks, with lineIdle where a case needs a quiet line, and the requests
 * from both calls are collected in order. CrcFrameFinder is compared with a slow bit-by-bit search
 * over the same bytes. Random streams come from generators with constant seeds, so a failure
 * repeats on the next run.
 */
#include "SimFrames.h"

#include "FrameCodec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

using sim::FrameAssembler;
using sim::Framing;

namespace {

// Copies character by character. The text passes through a std::string, so a literal would end at
// its first zero byte; hex serves for such data.
Bytes b(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

// Takes two characters at a time once blanks are skipped, so the digits of a byte must stand
// together: "01 2B" gives 0x01 and 0x2B. Text that does not start with a hex digit makes std::stoi
// throw.
Bytes hex(const std::string& spaced)
{
    Bytes out;
    for (std::size_t i = 0; i + 1 < spaced.size() + 1; ) {
        while (i < spaced.size() && spaced[i] == ' ')
            ++i;
        // Blanks at the end lead here; without this check std::stoi would get an empty string and
        // throw.
        if (i >= spaced.size())
            break;
        out.push_back(static_cast<std::uint8_t>(std::stoi(spaced.substr(i, 2), nullptr, 16)));
        i += 2;
    }
    return out;
}

// Gives two upper-case digits per byte without blanks, so that a failed comparison prints readable
// text instead of raw bytes.
std::string pduHex(const Bytes& pdu)
{
    std::string s;
    char t[4];
    for (auto x : pdu) {
        std::snprintf(t, sizeof t, "%02X", x);
        s += t;
    }
    return s;
}

struct Expected {
    Framing framing;
    // Address, function and data without the checksum. Blanks are allowed, as the test strips them
    // before it compares.
    std::string pdu;
    // False occurs in the table for ASCII only. An ASCII frame is marked by its colon and line end
    // and can be reported with a wrong checksum, while RTU bytes with a wrong CRC are not taken
    // for a frame at all.
    bool checksumOk;
};

struct AssemblerCase {
    const char* name;
    // Each element is one call of feed, so where the bytes are divided is part of the case.
    std::vector<Bytes> chunks;
    // Calls lineIdle once after the last chunk, for frames that are only settled when the line
    // goes quiet.
    bool idleAfter;
    std::vector<Expected> expected;
};

// Asks address 1 for 26 input registers (0x1A) from register 0; the last two bytes are the CRC,
// low byte first.
const Bytes kRtuRead = hex("01 04 00 00 00 1A 71 C1");

std::vector<AssemblerCase> assemblerCases()
{
    // Joins its parts into one chunk, so that noise and frames, or two frames, reach the assembler
    // in a single call.
    auto cat = [](std::initializer_list<Bytes> parts) {
        Bytes out;
        for (const auto& p : parts)
            out.insert(out.end(), p.begin(), p.end());
        return out;
    };
    // The last ASCII byte is the LRC, the two's complement of the sum of the others: 00 64 00 00
    // sums to 0x64, which gives 0x9C, so the row ending in 9D is wrong by one. The row ":0104"
    // decodes to two bytes, one short of address, function and LRC. In the last row 01 84 02 C2 C1
    // has a correct CRC, but 0x84 has the top bit that marks an exception reply, so only the read
    // behind it counts.
    return {
        {"AsciiWithCrLf", {b(":006400009C\r\n")}, false, {{Framing::Ascii, "00640000", true}}},
        {"AsciiWithLfOnly", {b(":006400009C\n")}, false, {{Framing::Ascii, "00640000", true}}},
        {"AsciiLowerCaseDigitsAccepted", {b(":01040000001ae1\r\n")}, false, {{Framing::Ascii, "01040000001A", true}}},
        {"AsciiBadLrcReportedAsSuch", {b(":006400009D\r\n")}, false, {{Framing::Ascii, "00640000", false}}},
        {"AsciiInThreePieces", {b(":0064"), b("00009"), b("C\r\n")}, false, {{Framing::Ascii, "00640000", true}}},
        {"AsciiCrAndLfInSeparateChunks", {b(":006400009C\r"), b("\n")}, false, {{Framing::Ascii, "00640000", true}}},
        {"AsciiLfOnlyInItsOwnChunk", {b(":006400009C"), b("\n:0064006438\n")}, false,
         {{Framing::Ascii, "00640000", true}, {Framing::Ascii, "00640064", true}}},
        {"AsciiAByteAtATime", {b(":"), b("0"), b("0"), b("6"), b("4"), b("0"), b("0"), b("0"), b("0"), b("9"), b("C"), b("\r"), b("\n")},
         false, {{Framing::Ascii, "00640000", true}}},
        {"NoiseBeforeColonSkipped", {b("xyz\x01\x7F:006400009C\r\n")}, false, {{Framing::Ascii, "00640000", true}}},
        {"NewColonRestartsFrame", {b(":0104:006400009C\r\n")}, false, {{Framing::Ascii, "00640000", true}}},
        {"NonDigitInsideDropsFrame", {b(":01G40000001AE1\r\n:006400009C\r\n")}, false, {{Framing::Ascii, "00640000", true}}},
        {"OddDigitCountDropped", {b(":006400009\r\n:006400009C\r\n")}, false, {{Framing::Ascii, "00640000", true}}},
        {"TooShortForAddressFunctionLrcDropped", {b(":0104\r\n")}, false, {}},
        {"LoneCrInsideDropsFrame", {b(":0064\r00009C\r\n:006400009C\r\n")}, false, {{Framing::Ascii, "00640000", true}}},
        {"TwoAsciiFramesInOneChunk", {b(":006400009C\r\n:0064006438\r\n")}, false,
         {{Framing::Ascii, "00640000", true}, {Framing::Ascii, "00640064", true}}},
        {"PartialAsciiWaitsEvenWhenIdle", {b(":00640000")}, true, {}},
        {"RtuReadInputRegisters", {kRtuRead}, false, {{Framing::Rtu, "01040000001A", true}}},
        {"RtuInTwoPieces", {hex("01 04 00"), hex("00 00 1A 71 C1")}, false, {{Framing::Rtu, "01040000001A", true}}},
        {"RtuBadCrcIsNoFrame", {hex("01 04 00 00 00 1A 71 C2")}, true, {}},
        {"RtuAfterNoiseFoundWhenLineGoesQuiet", {cat({b("xyz"), kRtuRead})}, true, {{Framing::Rtu, "01040000001A", true}}},
        {"RtuWithColonInsideStaysRtu", {hex("01 04 00 3A 00 02 51 C6")}, false, {{Framing::Rtu, "0104003A0002", true}}},
        {"RtuOtherFunctionFoundByCrc", {hex("01 2B 0E 01 00 70 77")}, false, {{Framing::Rtu, "012B0E0100", true}}},
        {"RtuWriteMultipleUsesByteCount", {hex("01 10 00 01 00 01 02 00 0A 27 86")}, false,
         {{Framing::Rtu, "0110000100010200 0A", true}}},
        {"RtuThenAsciiInOneChunk", {cat({kRtuRead, b(":006400009C\r\n")})}, false,
         {{Framing::Rtu, "01040000001A", true}, {Framing::Ascii, "00640000", true}}},
        {"AsciiThenRtuInOneChunk", {cat({b(":006400009C\r\n"), kRtuRead})}, false,
         {{Framing::Ascii, "00640000", true}, {Framing::Rtu, "01040000001A", true}}},
        {"ExceptionCodeIsNoRequest", {cat({hex("01 84 02 C2 C1"), kRtuRead})}, false, {{Framing::Rtu, "01040000001A", true}}},
    };
}

// Works on its own copy of the string. std::remove only moves the kept characters to the front, so
// erase has to cut off the tail.
std::string stripBlanks(std::string s)
{
    s.erase(std::remove(s.begin(), s.end(), ' '), s.end());
    return s;
}

} // namespace

TEST(FrameAssembler, CutsStreamsIntoRequests)
{
    for (const AssemblerCase& c : assemblerCases()) {
        SCOPED_TRACE(c.name);
        // A new assembler per case, so that bytes a case leaves pending cannot reach the next.
        FrameAssembler a;
        std::vector<sim::Request> got;
        for (const Bytes& chunk : c.chunks)
            for (auto& r : a.feed(chunk))
                got.push_back(r);
        if (c.idleAfter)
            for (auto& r : a.lineIdle())
                got.push_back(r);
        // Fatal on a mismatch, since the loop indexes both lists with the same number.
        ASSERT_EQ(got.size(), c.expected.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].framing, c.expected[i].framing);
            EXPECT_EQ(pduHex(got[i].pdu), stripBlanks(c.expected[i].pdu));
            EXPECT_EQ(got[i].checksumOk, c.expected[i].checksumOk);
        }
    }
}

TEST(FrameAssembler, KeepsTheWireBytesOfEachFrame)
{
    FrameAssembler a;
    const auto got = a.feed(b("zz:006400009C\r\n"));
    ASSERT_EQ(got.size(), 1u);
    // The noise before the colon is left out of the kept bytes, while the line end belongs to
    // them.
    EXPECT_EQ(got[0].wire, b(":006400009C\r\n"));
    EXPECT_EQ(a.pendingBytes(), 0u);
}

TEST(FrameAssembler, OverlongAsciiIsDroppedAndBufferStaysBounded)
{
    FrameAssembler a;
    Bytes flood = b(":");
    // A frame that never ends, three times as long as the limit: it must give no request and must
    // not pile up in the buffer.
    flood.insert(flood.end(), 3 * FrameAssembler::kMaxAsciiFrame, '0');
    EXPECT_TRUE(a.feed(flood).empty());
    EXPECT_LE(a.pendingBytes(), FrameAssembler::kMaxAsciiFrame);
    // Giving up on the flood must not cost the frame after it, whose colon starts a new one.
    const auto got = a.feed(b(":006400009C\r\n"));
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(pduHex(got[0].pdu), "00640000");
}

TEST(FrameAssembler, RandomNoiseNeverStopsTheNextGoodFrame)
{
    std::mt19937 rng(7);
    FrameAssembler a;
    for (int round = 0; round < 50; ++round) {
        Bytes noise(1 + rng() % 3000);
        for (auto& x : noise)
            x = static_cast<std::uint8_t>(rng());
        a.feed(noise);
        a.lineIdle();
        EXPECT_LE(a.pendingBytes(), FrameAssembler::kMaxAsciiFrame);
        // A noise byte may have left a partial ASCII frame open; a request starts with ':'
        // again, which restarts it.
        const auto got = a.feed(b(":006400009C\r\n"));
        // The count is left open because random bytes can form a valid frame of their own. The
        // good frame was sent last, so it is the one at the back.
        ASSERT_FALSE(got.empty()) << "round " << round;
        EXPECT_EQ(pduHex(got.back().pdu), "00640000");
        EXPECT_TRUE(got.back().checksumOk);
    }
}

// The finder against the plain search it replaces: for every position, the shortest length from
// 4 to 256 whose last two bytes are the CRC of the bytes before them. Bytes arrive in pieces of
// every size and the front is dropped now and then, as the assembler does.
TEST(CrcFrameFinder, FindsTheShortestFrameAtEveryPosition)
{
    std::mt19937 rng(11);
    for (int round = 0; round < 60; ++round) {
        Bytes stream(1 + rng() % 1500);
        const unsigned alphabet = round % 3 == 0 ? 3 : 256;  // few values: many near misses
        for (auto& x : stream)
            x = static_cast<std::uint8_t>(rng() % alphabet);
        for (int k = 0; k < 12; ++k) {  // frames with their CRC, some of them overlapping
            const std::size_t length = 4 + rng() % 60;
            const std::size_t at = rng() % stream.size();
            // A frame that would run past the end is left out, so a round plants at most twelve. A
            // later one may overwrite part of an earlier one, which does no harm because the
            // expected lengths are worked out afterwards.
            if (at + length > stream.size())
                continue;
            // Covers the frame without its last two bytes, which then take the CRC low byte first,
            // as RTU sends it.
            const std::uint16_t crc = FrameCodec::crc16(std::span(stream.data() + at, length - 2));
            stream[at + length - 2] = static_cast<std::uint8_t>(crc & 0xFF);
            stream[at + length - 1] = static_cast<std::uint8_t>(crc >> 8);
        }
        if (round % 10 == 0 && stream.size() > 600) {  // the longest frame, and one a byte too long
            for (const std::size_t length : {std::size_t{256}, std::size_t{257}}) {
                // The frame of 256 bytes fills positions 0 to 255 and the other starts clear of it
                // at 300. That one ends at 557, which the size check above leaves room for. At 257
                // bytes it is beyond the longest length the search accepts.
                const std::size_t at = length == 256 ? 0 : 300;
                const std::uint16_t crc = FrameCodec::crc16(std::span(stream.data() + at, length - 2));
                stream[at + length - 2] = static_cast<std::uint8_t>(crc & 0xFF);
                stream[at + length - 1] = static_cast<std::uint8_t>(crc >> 8);
            }
        }
        // The shortest frame from each position in the whole stream; with fewer bytes there, the
        // same one if it fits, else none.
        std::vector<std::size_t> shortest(stream.size(), 0);
        for (std::size_t p = 0; p < stream.size(); ++p) {
            unsigned crc = 0xFFFF;  // CRC-16/MODBUS bit by bit over the bytes before the candidate's last two
            // Stops at the first match, because shortest[p] is then no longer zero; zero stands
            // for no frame at this position.
            for (std::size_t len = 4; len <= 256 && p + len <= stream.size() && shortest[p] == 0; ++len) {
                // The CRC is carried on from one length to the next. Length 4 takes in bytes 0 and
                // 1, and length 5 adds byte 2 alone, so after the first pass i starts at len - 3
                // and runs once.
                for (std::size_t i = len == 4 ? 0 : len - 3; i < len - 2; ++i) {
                    crc ^= stream[p + i];
                    for (int bit = 0; bit < 8; ++bit)
                        crc = (crc & 1u) ? (crc >> 1) ^ 0xA001u : crc >> 1;
                }
                if (stream[p + len - 2] == (crc & 0xFF) && stream[p + len - 1] == (crc >> 8))
                    shortest[p] = len;
            }
        }
        sim::CrcFrameFinder finder;
        std::size_t appended = 0;
        std::size_t kept = 0;  // positions before this were dropped
        while (appended < stream.size()) {
            // Between 1 and 300 bytes, cut down to what is left of the stream.
            const std::size_t piece = std::min<std::size_t>(1 + rng() % 300, stream.size() - appended);
            finder.append(std::span(stream.data() + appended, piece));
            appended += piece;
            // Positions count from the start of the whole stream even after a drop, so p needs no
            // adjustment. All positions still held are asked again after each piece, since more
            // bytes can complete a frame that began earlier.
            for (std::size_t p = kept; p < appended; ++p) {
                // A frame counts only once its last byte has arrived. One of 10 bytes at position
                // 95 reads as 0 while 100 bytes are in, and as 10 from 105 on.
                const std::size_t expected = p + shortest[p] <= appended ? shortest[p] : 0;
                ASSERT_EQ(finder.shortestFrom(p), expected) << "round " << round << " position " << p;
            }
            if (rng() % 3 == 0) {
                // Adding one to the modulus lets the drop reach everything appended so far, and
                // keeps the divisor above zero when nothing is held.
                kept += rng() % (appended - kept + 1);
                finder.dropBefore(kept);
            }
        }
    }
}

TEST(FrameAssembler, OtherFunctionAfterNoiseFoundAByteAtATime)
{
    std::mt19937 rng(5);
    Bytes stream(700);
    for (auto& x : stream)
        x = static_cast<std::uint8_t>(0x80 | rng());  // no function a request can carry
    const Bytes frame = hex("01 2B 0E 01 00 70 77");
    stream.insert(stream.end(), frame.begin(), frame.end());
    FrameAssembler a;
    std::vector<sim::Request> got;
    for (const std::uint8_t x : stream) {
        for (auto& r : a.feed(Bytes{x}))
            got.push_back(r);
    }
    // The frame may come out of feed or only here, but exactly once over both, and the noise
    // before it must not stay in the buffer.
    for (auto& r : a.lineIdle())
        got.push_back(r);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].framing, Framing::Rtu);
    EXPECT_EQ(got[0].wire, frame);
    EXPECT_EQ(a.pendingBytes(), 0u);
}

TEST(FrameAssembler, LongAsciiFrameInSmallPieces)
{
    // A long frame within the limit, then one far past it, each a few bytes at a time: the scan
    // goes on where it stopped, and must still see the frame's end and the limit.
    for (const std::size_t digits : {std::size_t{4000}, std::size_t{6000}}) {
        SCOPED_TRACE(digits);
        Bytes stream = b(":");
        stream.insert(stream.end(), digits, '0');
        const Bytes rest = b("\r\n:006400009C\r\n");
        stream.insert(stream.end(), rest.begin(), rest.end());
        FrameAssembler a;
        std::vector<sim::Request> got;
        for (std::size_t at = 0; at < stream.size(); at += 7) {
            const std::size_t n = std::min<std::size_t>(7, stream.size() - at);
            for (auto& r : a.feed(std::span(stream.data() + at, n)))
                got.push_back(r);
            ASSERT_LE(a.pendingBytes(), FrameAssembler::kMaxAsciiFrame);
        }
        // The 4000 digits stay within the limit and count as a frame of 2000 zero bytes, which
        // with the short one makes two. The 6000 digits are dropped, so only the short frame is
        // left.
        ASSERT_EQ(got.size(), digits < FrameAssembler::kMaxAsciiFrame ? 2u : 1u);
        if (got.size() == 2) {
            // The colon, the carriage return and the line feed come on top of the digits, 4003
            // bytes in all.
            EXPECT_EQ(got[0].wire.size(), digits + 3);
        }
        EXPECT_EQ(pduHex(got.back().pdu), "00640000");
        EXPECT_EQ(a.pendingBytes(), 0u);
    }
}

TEST(FrameEncoding, AppliesFaults)
{
    const Bytes pdu = hex("01 84 02");
    struct Case {
        const char* name;
        Framing framing;
        sim::ReplyFaults faults;
        Bytes expected;
    };
    // Each of these sets one fault only, so a row shows the effect of that fault alone.
    sim::ReplyFaults bad, lower, stray, noCr;
    bad.badChecksum = true;
    lower.lowercase = true;
    stray.strayByte = true;
    noCr.noCr = true;
    // Used for the lower-case check, because the other frame, 01840279, has no letter digits that
    // could change.
    const Bytes exceptionData = hex("01 AB 0E");
    // 01, 84 and 02 sum to 0x87, so the LRC is 0x79. A bad checksum is one too high: 79 becomes 7A
    // in ASCII, and in RTU the low CRC byte C2 becomes C3. The stray byte 0xFF goes before the
    // frame and leaves the checksum as it was.
    const Case cases[] = {
        {"AsciiPlain", Framing::Ascii, {}, b(":01840279\r\n")},
        {"AsciiBadLrc", Framing::Ascii, bad, b(":0184027A\r\n")},
        {"AsciiStrayByte", Framing::Ascii, stray, [] { Bytes x{0xFF}; const std::string t = ":01840279\r\n"; x.insert(x.end(), t.begin(), t.end()); return x; }()},
        {"AsciiNoCr", Framing::Ascii, noCr, b(":01840279\n")},
        {"RtuPlain", Framing::Rtu, {}, hex("01 84 02 C2 C1")},
        {"RtuBadCrc", Framing::Rtu, bad, hex("01 84 02 C3 C1")},
        {"RtuStrayByte", Framing::Rtu, stray, hex("FF 01 84 02 C2 C1")},
        {"RtuIgnoresLowercaseAndNoCr", Framing::Rtu, [] { sim::ReplyFaults f; f.lowercase = f.noCr = true; return f; }(), hex("01 84 02 C2 C1")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sim::encodeFrame(c.framing, pdu, c.faults), c.expected);
    }
    EXPECT_EQ(sim::encodeFrame(Framing::Ascii, exceptionData, lower), b(":01ab0e46\r\n"));
    EXPECT_EQ(sim::encodeFrame(Framing::Ascii, exceptionData, {}), b(":01AB0E46\r\n"));
}

TEST(FrameEncoding, CharacterTimeFollowsTheLine)
{
    struct Case {
        std::uint8_t settings;
        long micros;
    };
    // A character is a start bit, 7 data bits in ASCII or 8 in RTU, a parity bit if there is one,
    // and the stop bits. Ten bits at 9600 baud take 1041.67 microseconds, expected as 1042, and
    // the nine bits of the 0x20 row take 937.5, expected as 938, so halves round up.
    const Case cases[] = {
        {0x15, 1042},  // ASCII 9600, no parity, 2 stop: 10 bits
        {0xD5, 1250},  // RTU 9600, even, 2 stop: 12 bits
        {0x07, 469},   // ASCII 19200, no parity, 1 stop: 9 bits
        {0x8A, 87},    // RTU 115200, no parity, 1 stop: 10 bits
        {0x20, 938},   // parity code 1 is none; baud code 0 names no rate: 9600
        {0x72, 9167},  // ASCII 1200, odd, 2 stop: 11 bits
    };
    for (const Case& c : cases)
        EXPECT_EQ(sim::characterTimeMicros(c.settings), c.micros) << int(c.settings);
}

TEST(FrameEncoding, LogTextOfFrames)
{
    // ASCII frames are logged as their text without the line end, whether or not it has a carriage
    // return. A byte that cannot be printed appears as an escape such as \xFF, and RTU frames as
    // hex pairs with blanks between them.
    EXPECT_EQ(sim::frameLogText(Framing::Ascii, b(":01840279\r\n")), ":01840279");
    EXPECT_EQ(sim::frameLogText(Framing::Ascii, b(":01840279\n")), ":01840279");
    Bytes stray{0xFF};
    const Bytes rest = b(":01840279\r\n");
    stray.insert(stray.end(), rest.begin(), rest.end());
    EXPECT_EQ(sim::frameLogText(Framing::Ascii, stray), "\\xFF:01840279");
    EXPECT_EQ(sim::frameLogText(Framing::Rtu, hex("01 84 02 C2 C1")), "01 84 02 C2 C1");
    EXPECT_EQ(sim::frameLogText(Framing::Rtu, {}), "");
}

TEST(FrameEncoding, DecodesHexDigitsOfEitherCase)
{
    Bytes out;
    EXPECT_TRUE(sim::decodeHexDigits(b("00fFa9"), out));
    EXPECT_EQ(out, hex("00 FF A9"));
    // Fails for an odd number of digits, and the next line for a character that is no digit.
    EXPECT_FALSE(sim::decodeHexDigits(b("0"), out));
    EXPECT_FALSE(sim::decodeHexDigits(b("0G"), out));
    // No digits at all is a success with no bytes. As out is used for every call here, the check
    // after it also shows that nothing from an earlier call is left in it.
    EXPECT_TRUE(sim::decodeHexDigits(b(""), out));
    EXPECT_TRUE(out.empty());
}
