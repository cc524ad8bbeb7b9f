// The judgement of what the port holds at the reply deadline, and the two requests, as bytes.
#include "ConfigExchange.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string text(const Bytes& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// ':' + upper-case pairs + LRC + CR LF, written out here independently of the codec under test.
std::string frame(const std::vector<int>& raw)
{
    static const char* digits = "0123456789ABCDEF";
    std::string out = ":";
    int sum = 0;
    for (int b : raw) {
        out += digits[(b >> 4) & 0xF];
        out += digits[b & 0xF];
        sum += b;
    }
    // The LRC is the two's complement of the byte sum. For 01 E4 00 64 the sum is 329, 329 % 256 =
    // 73, and 256 - 73 = 183, or B7. The outer % 256 turns 256 into 0 when the sum is a multiple
    // of 256.
    const int lrc = (256 - (sum % 256)) % 256;
    out += digits[lrc >> 4];
    out += digits[lrc & 0xF];
    out += "\r\n";
    return out;
}

ConfigReply judge(const std::string& received, int rowCount = 0, const Bytes& sent = {})
{
    const auto* data = reinterpret_cast<const std::uint8_t*>(received.data());
    // The span points into `received`, which outlives the call. With the defaults a reply is
    // judged for a map without rows and with no block sent.
    return decodeConfigReply(std::span<const std::uint8_t>(data, received.size()), rowCount, sent);
}

TEST(ConfigRequests, ReadRequestCarriesTheIdentifier)
{
    // The bytes are address 00, function 64, then the identifier, high byte first. For 100 the sum
    // is 0x64 + 0x64 = 200, so the LRC is 256 - 200 = 56, or 38 in hex.
    EXPECT_EQ(text(readRequestFrame(0)), ":006400009C\r\n");
    EXPECT_EQ(text(readRequestFrame(100)), ":0064006438\r\n");
}

TEST(ConfigRequests, WriteRequestCarriesTheWholeBlock)
{
    const Bytes block{0x01, 0x91, 0x05, 0x15, 0x02, 0x10};
    EXPECT_EQ(text(writeRequestFrame(block)), frame({0x00, 0x65, 0x01, 0x91, 0x05, 0x15, 0x02, 0x10}));
    // 1 + 2 * (2 + 6 + 6n + 1) + 2 characters for n rows.
    EXPECT_EQ(writeRequestFrame(Bytes(6 + 6 * 46, 0x00)).size(), 1u + 2 * (2 + 6 + 6 * 46 + 1) + 2);
}

// The inputs of one judgement: what the port holds, how many rows the map has, and the block that
// was sent, empty for none.
struct ReplyCase {
    const char* shows;
    std::string received;
    int rowCount;
    Bytes sent;
    ReplyKind kind;
};

class ReplyTable : public ::testing::TestWithParam<ReplyCase> {};

TEST_P(ReplyTable, Verdict)
{
    const ReplyCase& c = GetParam();
    EXPECT_EQ(static_cast<int>(judge(c.received, c.rowCount, c.sent).kind), static_cast<int>(c.kind)) << c.shows;
}

// An echo comes in the device layout with the function after the address, so this block is matched
// by 07 65 00 64 15 02 10.
const Bytes kSent{0x00, 0x64, 0x07, 0x15, 0x02, 0x10};  // write layout: id 100, address 7

std::string withoutLastByte(std::string s)
{
    s.pop_back();
    return s;
}

std::string lowerCase(std::string s)
{
    for (char& ch : s)
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return s;
}

// A missing colon, a missing LF or a wrong LRC is a reception error, but the byte before the LF is
// not checked, as the X case shows. An exception carries the request's function plus 0x80, so E4
// answers 64. Read data of 7 decoded bytes holds a block without rows; one row adds 6, so 13 bytes
// pass and the 9-byte case is refused.
INSTANTIATE_TEST_SUITE_P(
    Replies, ReplyTable,
    ::testing::Values(
        ReplyCase{"nothing arrived", "", 0, {}, ReplyKind::NoReply},
        ReplyCase{"a stray byte before the colon", "\xFF" + frame({1, 0xE4, 0, 100}), 0, {}, ReplyKind::ReceptionError},
        ReplyCase{"no LF at the end", withoutLastByte(frame({1, 0xE4, 0, 100})), 0, {}, ReplyKind::ReceptionError},
        ReplyCase{"right LRC in lower case", lowerCase(frame({1, 0xE4, 0, 0xAB})), 0, {}, ReplyKind::ReceptionError},
        ReplyCase{"wrong LRC", ":01E4006400\r\n", 0, {}, ReplyKind::ReceptionError},
        ReplyCase{"any byte before the LF is accepted", ":01E40064B7X\n", 0, {}, ReplyKind::Exception},
        ReplyCase{"a colon and an LF only", ":\n", 0, {}, ReplyKind::ReceptionError},
        ReplyCase{"one decoded byte is too short", frame({1}), 0, {}, ReplyKind::ReceptionError},
        ReplyCase{"exception without its identifier", frame({1, 0xE4, 0}), 0, {}, ReplyKind::ReceptionError},
        ReplyCase{"exception with trailing bytes", frame({1, 0xE4, 0, 100, 9, 9}), 0, {}, ReplyKind::Exception},
        ReplyCase{"read data long enough for no rows", frame({1, 0x64, 0, 100, 0x15, 2, 0x10}), 0, {}, ReplyKind::ReadData},
        ReplyCase{"read data too short for one row", frame({1, 0x64, 0, 100, 0x15, 2, 0x10, 0, 0}), 1, {},
                  ReplyKind::ReceptionError},
        ReplyCase{"read data for one row", frame({1, 0x64, 0, 100, 0x15, 2, 0x10, 0, 3, 1, 0, 0, 2}), 1, {},
                  ReplyKind::ReadData},
        ReplyCase{"echo equal to the block", frame({7, 0x65, 0, 100, 0x15, 2, 0x10}), 0, kSent, ReplyKind::WriteEchoMatch},
        ReplyCase{"echo with another address", frame({8, 0x65, 0, 100, 0x15, 2, 0x10}), 0, kSent,
                  ReplyKind::WriteEchoDiffers},
        ReplyCase{"echo shorter than the block", frame({7, 0x65, 0, 100, 0x15}), 0, kSent, ReplyKind::WriteEchoDiffers},
        ReplyCase{"echo of the address alone", frame({7, 0x65}), 0, kSent, ReplyKind::WriteEchoDiffers},
        ReplyCase{"echo while no block was sent", frame({7, 0x65, 0, 100, 0x15, 2, 0x10}), 0, {},
                  ReplyKind::WriteEchoNoBlock},
        ReplyCase{"function 0x80 is ignored", frame({1, 0x80, 0, 100}), 0, {}, ReplyKind::Ignored},
        ReplyCase{"an unknown function is ignored", frame({1, 0x03, 0, 100}), 0, {}, ReplyKind::Ignored}));

TEST(ConfigReplies, ExceptionNamesTheFunctionAndTheIdentifier)
{
    // The identifier is the two bytes after the function: 03 09 is 3 * 256 + 9 = 777.
    const ConfigReply reply = judge(frame({1, 0xE5, 0x03, 0x09}));
    EXPECT_EQ(reply.kind, ReplyKind::Exception);
    EXPECT_EQ(reply.function, 0xE5);
    EXPECT_EQ(reply.reportedId, 777);
}

TEST(ConfigReplies, ReadDataGivesTheDeviceLayout)
{
    const ConfigReply reply = judge(frame({1, 0x64, 0, 100, 0x15, 2, 0x30, 0, 3, 1, 0, 0, 2}), 1);
    ASSERT_EQ(reply.kind, ReplyKind::ReadData);
    // The block is the decoded reply without its function byte and LRC, so the address comes
    // first: 6 header bytes, then 6 for the one row.
    EXPECT_EQ(reply.block, (Bytes{0x01, 0x00, 0x64, 0x15, 0x02, 0x30, 0x00, 0x03, 0x01, 0x00, 0x00, 0x02}));
}

TEST(ConfigReplies, EchoReportsTheTransducersAddress)
{
    // The extra AA lies beyond the length of the sent block and does not spoil the match.
    const ConfigReply reply = judge(frame({7, 0x65, 0, 100, 0x15, 2, 0x10, 0xAA}), 0, kSent);
    EXPECT_EQ(reply.kind, ReplyKind::WriteEchoMatch);
    EXPECT_EQ(reply.address, 7);
}

TEST(ConfigReplies, NeverReadsPastTheReceivedBytes)
{
    // Every prefix of a valid reply is judged from its own bytes only (ASan would catch a read
    // beyond them); none of the prefixes may pass for data.
    const std::string whole = frame({1, 0x64, 0, 100, 0x15, 2, 0x10, 0, 3, 1, 0, 0, 2});
    for (std::size_t n = 1; n < whole.size(); ++n) {
        const std::string prefix = whole.substr(0, n);
        // A std::string keeps a terminator after its last character, where a read one byte too far
        // would go unnoticed; the vector's contents end with the prefix.
        std::vector<std::uint8_t> exact(prefix.begin(), prefix.end());
        const ConfigReply reply = decodeConfigReply(exact, 1, {});
        EXPECT_NE(reply.kind, ReplyKind::ReadData) << n;
    }
}

} // namespace
