/*
 * Checks the conversion between Modbus serial frames, RTU or ASCII, and the MBAP frames of Modbus
 * TCP. A request goes from line frame to address and PDU and then under an MBAP header; a reply is
 * scanned out of the TCP stream and its unit and PDU are wrapped as a line frame again. The PDU
 * passes through unchanged, while checksums exist just on the line side and transaction numbers
 * just on the TCP side. Fixed frames are tested beside the round trips, because two functions with
 * matching mistakes would still undo each other.
 */
#include "MbapCodec.h"

#include "ByteLiterals.h"
#include "FrameCodec.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// Read Input Registers to address 1, registers 0..9: the poll request as it goes on the wire.
const Bytes kReadPdu = bytesOf({0x04, 0x00, 0x00, 0x00, 0x0A});
// Address, PDU, then the CRC with its low byte first.
const Bytes kReadRtu = bytesOf({0x01, 0x04, 0x00, 0x00, 0x00, 0x0A, 0x70, 0x0D});
// The LRC is the negated sum of the bytes: 01 + 04 + 0A = 0F, which gives F1.
const Bytes kReadAscii = textBytes(":01040000000AF1\r\n");
// Transaction 1, protocol 0, length 6, unit 1, then the PDU. The length counts the unit byte as
// well as the five PDU bytes.
const Bytes kReadMbap = bytesOf({0x00, 0x01, 0x00, 0x00, 0x00, 0x06, 0x01, 0x04, 0x00, 0x00, 0x00, 0x0A});

using Status = MbapScan::Status;

} // namespace

TEST(MbapScan, FramesAtTheStartOfTheStream)
{
    // Its header carries length 0xFE, 254: one unit byte and 253 PDU bytes, the most that is
    // accepted.
    const Bytes longestPdu(kMaxMbapPdu, 0x5A);
    struct Case {
        const char* shows;
        Bytes bytes;
        Status status;
        std::size_t length;
        MbapFrame frame;
    };
    // A valid length field lies between 2 and 254, and the whole frame is 6 bytes longer than it
    // says: length 6 makes 12. A bad header is refused as soon as it can be known, the protocol at
    // the fourth byte and the length at the sixth, since waiting for the bytes it announces could
    // stall the stream. For 0x0102 the low byte alone would pass as a valid 2.
    const Case cases[] = {
        {"the poll request", kReadMbap, Status::Complete, 12, {1, 1, kReadPdu}},
        {"only the first of two frames is taken", joined(kReadMbap, bytesOf({0x00, 0x02, 0x00, 0x00, 0x00, 0x02, 0x01})),
         Status::Complete, 12, {1, 1, kReadPdu}},
        {"a function code alone", bytesOf({0x12, 0x34, 0x00, 0x00, 0x00, 0x02, 0xF7, 0x81}), Status::Complete, 8,
         {0x1234, 0xF7, bytesOf({0x81})}},
        {"the longest PDU", joined(bytesOf({0xFF, 0xFF, 0x00, 0x00, 0x00, 0xFE, 0x00}), longestPdu), Status::Complete,
         7 + kMaxMbapPdu, {0xFFFF, 0x00, longestPdu}},
        {"nothing yet", {}, Status::NeedMore, 0, {}},
        {"a wrong protocol is not known before its second byte", bytesOf({0x00, 0x01, 0x00}), Status::NeedMore, 0, {}},
        {"protocol 1", bytesOf({0x00, 0x01, 0x00, 0x01}), Status::Invalid, 0, {}},
        {"protocol 0x0100", bytesOf({0x00, 0x01, 0x01, 0x00}), Status::Invalid, 0, {}},
        {"a wrong protocol with a whole frame behind it",
         bytesOf({0x00, 0x01, 0xFF, 0xFF, 0x00, 0x06, 0x01, 0x04, 0x00, 0x00, 0x00, 0x0A}), Status::Invalid, 0, {}},
        {"length 0", bytesOf({0x00, 0x01, 0x00, 0x00, 0x00, 0x00}), Status::Invalid, 0, {}},
        {"length 1: a unit without a function code", bytesOf({0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x01}),
         Status::Invalid, 0, {}},
        {"length 255", bytesOf({0x00, 0x01, 0x00, 0x00, 0x00, 0xFF}), Status::Invalid, 0, {}},
        {"length 0x0102: the high byte counts", bytesOf({0x00, 0x01, 0x00, 0x00, 0x01, 0x02}), Status::Invalid, 0, {}},
        {"length 0xFFFF", bytesOf({0x00, 0x01, 0x00, 0x00, 0xFF, 0xFF}), Status::Invalid, 0, {}},
    };
    for (const auto& c : cases) {
        const MbapScan scan = scanMbap(c.bytes);
        EXPECT_EQ(scan.status, c.status) << c.shows;
        // Length and frame are compared for complete frames alone, so the 0 and {} in the other
        // rows are mere fillers.
        if (c.status == Status::Complete) {
            EXPECT_EQ(scan.length, c.length) << c.shows;
            EXPECT_EQ(scan.frame, c.frame) << c.shows;
        }
    }
}

// A frame arrives in pieces over TCP: every piece short of its end waits, whatever the cut.
TEST(MbapScan, EveryPrefixOfAFrameNeedsMore)
{
    // The second frame is the shortest possible, a unit and a function code with length 2.
    const Bytes frames[] = {kReadMbap, bytesOf({0x00, 0x09, 0x00, 0x00, 0x00, 0x02, 0x01, 0x84})};
    for (const Bytes& frame : frames) {
        // Starts with no bytes and stops one short of the whole frame; the check after the loop
        // shows that the last byte is what completes it.
        for (std::size_t n = 0; n < frame.size(); ++n) {
            const Bytes prefix(frame.begin(), frame.begin() + static_cast<std::ptrdiff_t>(n));
            EXPECT_EQ(scanMbap(prefix).status, Status::NeedMore) << n << " of " << frame.size() << " bytes";
        }
        EXPECT_EQ(scanMbap(frame).status, Status::Complete);
    }
}

TEST(MbapEncode, KnownAnswerAndRoundTrip)
{
    // Compared with a frame written out by hand, so a byte order mistake shared by encoder and
    // scanner cannot hide.
    EXPECT_EQ(encodeMbap(1, 1, kReadPdu), kReadMbap);

    struct Case {
        const char* shows;
        std::uint16_t transaction;
        std::uint8_t unit;
        Bytes pdu;
    };
    // 0xABCD has two different bytes, so a swap of them would show. Units 0 and 255 have to pass
    // as they are: the encoder does not judge addresses.
    const Case cases[] = {
        {"the poll request", 1, 1, kReadPdu},
        {"both bytes of the transaction, broadcast unit", 0xABCD, 0, bytesOf({0x04, 0x00, 0x00, 0x00, 0x0A})},
        {"the last transaction, unit 255", 0xFFFF, 0xFF, bytesOf({0x84, 0x02})},
        {"a function code alone", 0x0100, 0x7F, bytesOf({0x11})},
        {"the longest PDU", 42, 247, Bytes(kMaxMbapPdu, 0xA5)},
    };
    for (const auto& c : cases) {
        const Bytes frame = encodeMbap(c.transaction, c.unit, c.pdu);
        const MbapScan scan = scanMbap(frame);
        ASSERT_EQ(scan.status, Status::Complete) << c.shows;
        EXPECT_EQ(scan.length, frame.size()) << c.shows;
        // For the poll request this is 7 + 5 = 12: the header size includes the unit byte,
        // although the length field counts that byte too.
        EXPECT_EQ(scan.length, kMbapHeaderSize + c.pdu.size()) << c.shows;
        EXPECT_EQ(scan.frame, (MbapFrame{c.transaction, c.unit, c.pdu})) << c.shows;
    }
}

TEST(LinePdu, FramesTakenApart)
{
    struct Case {
        const char* shows;
        Bytes frame;
        bool rtu;
        // Empty means that the frame is refused; no reason is given.
        std::optional<LinePdu> expected;
    };
    // The caller names the framing and it is never guessed, so a good frame of the other kind is
    // refused. A right checksum is not enough either: ":01FF" adds up, as does the lone RTU
    // address, but a PDU needs at least a function code. The ASCII form is strict, with upper-case
    // digits in pairs, ':' as the first byte and CR LF as the last two.
    const Case cases[] = {
        {"RTU request", kReadRtu, true, LinePdu{1, kReadPdu}},
        {"RTU exception reply", bytesOf({0x01, 0x84, 0x02, 0xC2, 0xC1}), true, LinePdu{1, bytesOf({0x84, 0x02})}},
        {"RTU function code alone", FrameCodec::rtuFrame(bytesOf({0x05, 0x11})), true, LinePdu{5, bytesOf({0x11})}},
        {"RTU bad CRC low byte", bytesOf({0x01, 0x04, 0x00, 0x00, 0x00, 0x0A, 0x71, 0x0D}), true, std::nullopt},
        {"RTU bad CRC high byte", bytesOf({0x01, 0x04, 0x00, 0x00, 0x00, 0x0A, 0x70, 0x0E}), true, std::nullopt},
        {"RTU data changed", bytesOf({0x01, 0x04, 0x00, 0x00, 0x00, 0x0B, 0x70, 0x0D}), true, std::nullopt},
        {"RTU CRC high byte first", bytesOf({0x01, 0x04, 0x00, 0x00, 0x00, 0x0A, 0x0D, 0x70}), true, std::nullopt},
        {"RTU address alone", FrameCodec::rtuFrame(bytesOf({0x01})), true, std::nullopt},
        {"RTU two bytes", bytesOf({0x01, 0x04}), true, std::nullopt},
        {"RTU nothing", {}, true, std::nullopt},
        {"ASCII frame read as RTU", kReadAscii, true, std::nullopt},

        {"ASCII request", kReadAscii, false, LinePdu{1, kReadPdu}},
        {"ASCII exception reply", textBytes(":01840279\r\n"), false, LinePdu{1, bytesOf({0x84, 0x02})}},
        {"ASCII bad LRC", textBytes(":01040000000AF2\r\n"), false, std::nullopt},
        {"ASCII lower-case LRC", textBytes(":01040000000Af1\r\n"), false, std::nullopt},
        // Its LRC is right for the value a lower-case digit decodes to, so only the digit itself tells.
        {"ASCII lower-case data digit", textBytes(":01040000000a9A\r\n"), false, std::nullopt},
        {"ASCII non-hex data digit", textBytes(":01040000000GB4\r\n"), false, std::nullopt},
        // Seven digits: the last pair borrows the first LRC digit, and the LRC still holds.
        {"ASCII odd digit count", textBytes(":0104000ED\r\n"), false, std::nullopt},
        {"ASCII without CR", textBytes(":01040000000AF1\n"), false, std::nullopt},
        {"ASCII with another byte for CR", textBytes(":01040000000AF1 \n"), false, std::nullopt},
        {"ASCII without LF", textBytes(":01040000000AF1\r"), false, std::nullopt},
        {"ASCII bytes after LF", textBytes(":01040000000AF1\r\n:"), false, std::nullopt},
        {"ASCII noise before ':'", textBytes("\n:01040000000AF1\r\n"), false, std::nullopt},
        {"ASCII address alone", textBytes(":01FF\r\n"), false, std::nullopt},
        {"ASCII no digits", textBytes(":\r\n"), false, std::nullopt},
        {"ASCII nothing", {}, false, std::nullopt},
        {"RTU frame read as ASCII", kReadRtu, false, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(linePduOf(c.frame, c.rtu), c.expected) << c.shows;
}

TEST(LinePdu, LineFramesOfKnownRequest)
{
    // The expected frames are constants with their checksums written out, so this also pins the
    // CRC byte order and the upper-case LRC.
    EXPECT_EQ(lineFrameOf(1, kReadPdu, true), kReadRtu);
    EXPECT_EQ(lineFrameOf(1, kReadPdu, false), kReadAscii);
}

// What a gateway does both ways: line frame -> PDU -> line frame gives the same frame back.
TEST(LinePdu, LineFrameRoundTrip)
{
    struct Case {
        const char* shows;
        std::uint8_t address;
        Bytes pdu;
    };
    // Addresses from 0 to 255 are carried without a range check. The longest PDU makes a 256-byte
    // RTU frame, or 513 characters in ASCII: the colon, 255 bytes as digit pairs, CR and LF.
    const Case cases[] = {
        {"the poll request", 1, kReadPdu},
        {"a reply with register data", 247, bytesOf({0x04, 0x04, 0x00, 0xFF, 0x7F, 0x80})},
        {"an exception", 0, bytesOf({0x84, 0x02})},
        {"a function code alone", 255, bytesOf({0x11})},
        {"the longest PDU", 3, Bytes(kMaxMbapPdu, 0xFF)},
    };
    // Each case runs in both framings, and the message names the one that failed.
    for (const bool rtu : {true, false}) {
        for (const auto& c : cases) {
            const Bytes frame = lineFrameOf(c.address, c.pdu, rtu);
            EXPECT_EQ(linePduOf(frame, rtu), (LinePdu{c.address, c.pdu})) << c.shows << (rtu ? " (RTU)" : " (ASCII)");
        }
    }
}

// The poll request through a gateway: the line frame's PDU under MBAP, and the same PDU back.
TEST(LinePdu, GatewayKnownAnswer)
{
    // Both framings lead to the same MBAP frame, so the line's framing is lost on the TCP side and
    // has to be remembered for the way back.
    for (const bool rtu : {true, false}) {
        const auto request = linePduOf(rtu ? kReadRtu : kReadAscii, rtu);
        // Stops the test before the empty optional would be dereferenced below.
        ASSERT_TRUE(request);
        EXPECT_EQ(encodeMbap(1, request->address, request->pdu), kReadMbap);
        const MbapScan scan = scanMbap(kReadMbap);
        ASSERT_EQ(scan.status, Status::Complete);
        // The MBAP unit becomes the line address again, and the checksum is worked out anew, since
        // MBAP carries none.
        EXPECT_EQ(lineFrameOf(scan.frame.unit, scan.frame.pdu, rtu), rtu ? kReadRtu : kReadAscii);
    }
}
