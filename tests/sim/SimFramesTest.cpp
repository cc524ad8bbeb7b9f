#include "SimFrames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

using sim::FrameAssembler;
using sim::Framing;

namespace {

Bytes b(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

Bytes hex(const std::string& spaced)
{
    Bytes out;
    for (std::size_t i = 0; i + 1 < spaced.size() + 1; ) {
        while (i < spaced.size() && spaced[i] == ' ')
            ++i;
        if (i >= spaced.size())
            break;
        out.push_back(static_cast<std::uint8_t>(std::stoi(spaced.substr(i, 2), nullptr, 16)));
        i += 2;
    }
    return out;
}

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
    std::string pdu;
    bool checksumOk;
};

struct AssemblerCase {
    const char* name;
    std::vector<Bytes> chunks;
    bool idleAfter;
    std::vector<Expected> expected;
};

const Bytes kRtuRead = hex("01 04 00 00 00 1A 71 C1");

std::vector<AssemblerCase> assemblerCases()
{
    auto cat = [](std::initializer_list<Bytes> parts) {
        Bytes out;
        for (const auto& p : parts)
            out.insert(out.end(), p.begin(), p.end());
        return out;
    };
    return {
        {"AsciiWithCrLf", {b(":006400009C\r\n")}, false, {{Framing::Ascii, "00640000", true}}},
        {"AsciiWithLfOnly", {b(":006400009C\n")}, false, {{Framing::Ascii, "00640000", true}}},
        {"AsciiLowerCaseDigitsAccepted", {b(":01040000001ae1\r\n")}, false, {{Framing::Ascii, "01040000001A", true}}},
        {"AsciiBadLrcReportedAsSuch", {b(":006400009D\r\n")}, false, {{Framing::Ascii, "00640000", false}}},
        {"AsciiInThreePieces", {b(":0064"), b("00009"), b("C\r\n")}, false, {{Framing::Ascii, "00640000", true}}},
        {"AsciiCrAndLfInSeparateChunks", {b(":006400009C\r"), b("\n")}, false, {{Framing::Ascii, "00640000", true}}},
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
        FrameAssembler a;
        std::vector<sim::Request> got;
        for (const Bytes& chunk : c.chunks)
            for (auto& r : a.feed(chunk))
                got.push_back(r);
        if (c.idleAfter)
            for (auto& r : a.lineIdle())
                got.push_back(r);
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
    EXPECT_EQ(got[0].wire, b(":006400009C\r\n"));
    EXPECT_EQ(a.pendingBytes(), 0u);
}

TEST(FrameAssembler, OverlongAsciiIsDroppedAndBufferStaysBounded)
{
    FrameAssembler a;
    Bytes flood = b(":");
    flood.insert(flood.end(), 3 * FrameAssembler::kMaxAsciiFrame, '0');
    EXPECT_TRUE(a.feed(flood).empty());
    EXPECT_LE(a.pendingBytes(), FrameAssembler::kMaxAsciiFrame);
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
        ASSERT_FALSE(got.empty()) << "round " << round;
        EXPECT_EQ(pduHex(got.back().pdu), "00640000");
        EXPECT_TRUE(got.back().checksumOk);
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
    sim::ReplyFaults bad, lower, stray, noCr;
    bad.badChecksum = true;
    lower.lowercase = true;
    stray.strayByte = true;
    noCr.noCr = true;
    const Bytes exceptionData = hex("01 AB 0E");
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
    EXPECT_FALSE(sim::decodeHexDigits(b("0"), out));
    EXPECT_FALSE(sim::decodeHexDigits(b("0G"), out));
    EXPECT_TRUE(sim::decodeHexDigits(b(""), out));
    EXPECT_TRUE(out.empty());
}
