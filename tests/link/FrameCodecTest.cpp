/*
 * Pins down the byte-level coding of serial frames, from single hex digits up to whole ASCII and
 * RTU frames. The digit helpers carry the text form, lrc closes an ASCII frame and crc16 an RTU
 * one, and checkAsciiFrame takes an ASCII frame apart again. The digit functions do not report bad
 * input: they return a defined but meaningless value, so it is the checksum comparison that turns
 * a garbled frame away. The same request bytes recur in the checksum and frame tests, which ties
 * their expected values together.
 */
#include "FrameCodec.h"

#include "ByteLiterals.h"

#include <gtest/gtest.h>

#include <string>

TEST(FrameCodecDigits, NibbleToDigit)
{
    struct Case { const char* shows; unsigned value; unsigned digit; };
    // Values above 15 are not masked to a nibble. 0x10A is first cut to 0x0A, which then gives
    // 'A'.
    const Case cases[] = {
        {"zero", 0, '0'},
        {"nine", 9, '9'},
        {"ten is upper-case A", 10, 'A'},
        {"fifteen is upper-case F, never f", 15, 'F'},
        {"sixteen comes back unchanged", 16, 16},
        {"0x61 comes back unchanged", 0x61, 0x61},
        {"only the low 8 bits count", 0x10A, 'A'},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FrameCodec::nibbleToDigit(c.value), c.digit) << c.shows;
}

TEST(FrameCodecDigits, DigitToNibble)
{
    // The digit is an int so that 0xFF and plain characters fit one table without sign trouble;
    // the cast at the call narrows it.
    struct Case { const char* shows; int digit; unsigned value; };
    const Case cases[] = {
        {"'0'", '0', 0},
        {"'9'", '9', 9},
        {"'A'", 'A', 10},
        {"'F'", 'F', 15},
        {"lower-case f is its own code", 'f', 0x66},
        {"lower-case a is its own code", 'a', 0x61},
        {"'G' is its own code", 'G', 0x47},
        {"':' is its own code", ':', 0x3A},
        {"a zero byte is zero", 0, 0},
        {"a high byte is itself", 0xFF, 0xFF},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FrameCodec::digitToNibble(static_cast<std::uint8_t>(c.digit)), c.value) << c.shows;
}

TEST(FrameCodecDigits, ByteToDigitsEmptiesTheOutputFirst)
{
    struct Case { const char* shows; int byte; const char* digits; };
    const Case cases[] = {
        {"zero", 0x00, "00"},
        {"high nibble first", 0x3A, "3A"},
        {"leading zero kept", 0x05, "05"},
        {"all ones", 0xFF, "FF"},
    };
    for (const auto& c : cases) {
        // Starts with old content, because byteToDigits replaces the output, unlike
        // wordToBytesAndDigits, which appends.
        Bytes out = textBytes("leftover");
        FrameCodec::byteToDigits(static_cast<std::uint8_t>(c.byte), out);
        EXPECT_EQ(out, textBytes(c.digits)) << c.shows;
    }
}

TEST(FrameCodecDigits, DigitsToByte)
{
    struct Case { const char* shows; const char* pair; int byte; };
    // The result is high * 16 + low modulo 256, with non-digits counted by their code. For "1a"
    // that is 16 + 0x61 = 0x71, and for "f0" it is 0x660 cut to 0x60.
    const Case cases[] = {
        {"00", "00", 0x00},
        {"FF", "FF", 0xFF},
        {"F2", "F2", 0xF2},
        {"a lower-case digit is taken as its code", "1a", 0x71},
        {"lower-case high digit wraps modulo 256", "f0", (0x66 * 16) & 0xFF},
        {"non-digits still give a byte", "GG", (0x47 * 16 + 0x47) & 0xFF},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FrameCodec::digitsToByte(static_cast<std::uint8_t>(c.pair[0]), static_cast<std::uint8_t>(c.pair[1])),
                  c.byte)
            << c.shows;
}

TEST(FrameCodecDigits, WordToBytesAndDigitsAppends)
{
    // Both outputs start with content and grow in step, high byte first: 0x012C adds 01 2C to one
    // and the characters 012C to the other. The second call proves that nothing is overwritten.
    Bytes raw = bytesOf({0x07});
    Bytes digits = textBytes(":07");
    FrameCodec::wordToBytesAndDigits(0x012C, raw, digits);
    EXPECT_EQ(raw, bytesOf({0x07, 0x01, 0x2C}));
    EXPECT_EQ(digits, textBytes(":07012C"));
    FrameCodec::wordToBytesAndDigits(0xFFFE, raw, digits);
    EXPECT_EQ(raw, bytesOf({0x07, 0x01, 0x2C, 0xFF, 0xFE}));
    EXPECT_EQ(digits, textBytes(":07012CFFFE"));
}

TEST(FrameCodecChecks, Crc16)
{
    struct Case { const char* shows; Bytes bytes; std::uint16_t crc; };
    const Case cases[] = {
        {"empty sequence is the initial value", {}, 0xFFFF},
        {"published check value of \"123456789\"", textBytes("123456789"), 0x4B37},
        {"read input registers request", bytesOf({0x01, 0x04, 0x00, 0x00, 0x00, 0x02}), 0xCB71},
        {"read holding registers request", bytesOf({0x01, 0x03, 0x00, 0x00, 0x00, 0x0A}), 0xCDC5},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FrameCodec::crc16(c.bytes), c.crc) << c.shows;
}

TEST(FrameCodecChecks, Lrc)
{
    struct Case { const char* shows; Bytes bytes; int lrc; };
    // The LRC is the two's complement of the byte sum modulo 256. For the request, 0x01 + 0x03 +
    // 0x0A = 0x0E and 0x100 - 0x0E = 0xF2. A sum of 0x100 must give 0x00.
    const Case cases[] = {
        {"empty sequence", {}, 0x00},
        {"read holding registers request", bytesOf({0x01, 0x03, 0x00, 0x00, 0x00, 0x0A}), 0xF2},
        {"sum a multiple of 256", bytesOf({0x80, 0x80}), 0x00},
        {"sum wraps past 256", bytesOf({0xFF, 0x02}), 0xFF},
        {"single byte", bytesOf({0x01}), 0xFF},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FrameCodec::lrc(c.bytes), c.lrc) << c.shows;
}

TEST(FrameCodecFrames, AsciiFrameHasColonDigitsLrcCrLf)
{
    EXPECT_EQ(FrameCodec::asciiFrame(bytesOf({0x01, 0x03, 0x00, 0x00, 0x00, 0x0A})), textBytes(":01030000000AF2\r\n"));
    EXPECT_EQ(FrameCodec::asciiFrame(bytesOf({0x80, 0x80})), textBytes(":808000\r\n"));
    // An empty body still carries its LRC, 00, and checkAsciiFrame accepts such a frame with an
    // empty body.
    EXPECT_EQ(FrameCodec::asciiFrame({}), textBytes(":00\r\n"));
}

TEST(FrameCodecFrames, RtuFrameSendsCrcLowByteFirst)
{
    EXPECT_EQ(FrameCodec::rtuFrame(bytesOf({0x01, 0x04, 0x00, 0x00, 0x00, 0x02})),
              bytesOf({0x01, 0x04, 0x00, 0x00, 0x00, 0x02, 0x71, 0xCB}));
    // The zero remainder depends on the byte order: with the high byte of the CRC sent first it
    // would not come out.
    const Bytes frame = FrameCodec::rtuFrame(textBytes("123456789"));
    // A receiver's check: the CRC of the whole frame, CRC included, is zero.
    EXPECT_EQ(FrameCodec::crc16(frame), 0x0000);
}

TEST(FrameCodecAsciiCheck, JudgesStartStopAndLrcBeforeAnyContents)
{
    using S = FrameCodec::AsciiStatus;
    struct Case { const char* shows; const char* frame; S status; std::size_t bodySize; std::size_t wholePairs; };
    // The rows follow the order of the checks: empty, start, stop, length, then LRC. Every failure
    // leaves the body empty and wholePairs at zero. In ":010F0" the LRC digits are F0, and the
    // lone third digit pairs with the F, so the body is 01 0F. Their sum 0x10 gives LRC F0, the
    // frame passes, and wholePairs of 1 tells that only the first pair was real.
    const Case cases[] = {
        {"nothing", "", S::Empty, 0, 0},
        {"stray byte before the colon", "x:0104020000F9\r\n", S::NoStart, 0, 0},
        {"no LF at the end", ":0104020000F9\r", S::NoStop, 0, 0},
        {"colon and LF only", ":\n", S::TooShort, 0, 0},
        {"one character between", ":0\n", S::TooShort, 0, 0},
        {"good frame", ":0104020000F9\r\n", S::Ok, 5, 5},
        {"the byte before LF is not looked at", ":0104020000F9x\n", S::Ok, 5, 5},
        {"lower-case LRC digits", ":01040200AA4f\r\n", S::BadLrc, 0, 0},
        {"wrong LRC", ":0104020000F8\r\n", S::BadLrc, 0, 0},
        {"LRC of nothing", ":00\r\n", S::Ok, 0, 0},
        {"odd digits: the last pair takes an LRC digit", ":010F0\r\n", S::Ok, 2, 1},
    };
    for (const auto& c : cases) {
        const FrameCodec::AsciiCheck check = FrameCodec::checkAsciiFrame(textBytes(c.frame));
        EXPECT_EQ(check.status, c.status) << c.shows;
        EXPECT_EQ(check.body.size(), c.bodySize) << c.shows;
        EXPECT_EQ(check.wholePairs, c.wholePairs) << c.shows;
    }
    // The table compares sizes only, so this checks the decoded bytes and that the LRC is not
    // among them.
    EXPECT_EQ(FrameCodec::checkAsciiFrame(textBytes(":0104020000F9\r\n")).body, bytesOf({0x01, 0x04, 0x02, 0x00, 0x00}));
}
