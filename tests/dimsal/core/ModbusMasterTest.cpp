#include "ModbusMaster.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

Bytes text(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

Bytes quantityData(unsigned registers)
{
    return Bytes{0x00, static_cast<std::uint8_t>(registers % 256)};
}

// The parsers get their input in a heap block of exactly its size, so AddressSanitizer reports
// a read one byte past the received bytes.
struct ExactBuffer {
    explicit ExactBuffer(const Bytes& bytes) : size(bytes.size()), data(new std::uint8_t[bytes.size()])
    {
        std::copy(bytes.begin(), bytes.end(), data.get());
    }
    std::span<const std::uint8_t> span() const { return {data.get(), size}; }
    std::size_t size;
    std::unique_ptr<std::uint8_t[]> data;
};

struct RequestCase {
    const char* name;
    std::uint8_t address;
    std::uint16_t startRegister;
    unsigned registers;
    std::string ascii;
    Bytes rtu;
};

void PrintTo(const RequestCase& c, std::ostream* os)
{
    *os << c.name;
}

class RequestFrames : public testing::TestWithParam<RequestCase> {};

TEST_P(RequestFrames, AsciiAndRtuFramesAreExact)
{
    const RequestCase& c = GetParam();
    const Bytes data = quantityData(c.registers);
    EXPECT_EQ(buildAsciiRequest(c.address, kReadInputRegisters, c.startRegister, data), text(c.ascii));
    EXPECT_EQ(buildRtuRequest(c.address, kReadInputRegisters, c.startRegister, data), c.rtu);
}

INSTANTIATE_TEST_SUITE_P(
    ModbusMaster, RequestFrames,
    testing::Values(
        RequestCase{"TwentySixRegisters", 1, 0x0000, 26, ":01040000001AE1\r\n",
                    {0x01, 0x04, 0x00, 0x00, 0x00, 0x1A, 0x71, 0xC1}},
        RequestCase{"ThirtySevenRegisters", 1, 0x0000, 37, ":010400000025D6\r\n",
                    {0x01, 0x04, 0x00, 0x00, 0x00, 0x25, 0x31, 0xD1}},
        RequestCase{"OtherAddressAndStart", 0x11, 0x0010, 3, ":110400100003D8\r\n",
                    {0x11, 0x04, 0x00, 0x10, 0x00, 0x03, 0xB3, 0x5E}},
        // The quantity travels as its low byte only: 259 entries ask for 3 registers.
        RequestCase{"QuantityKeptInEightBits", 0x11, 0x0010, 259, ":110400100003D8\r\n",
                    {0x11, 0x04, 0x00, 0x10, 0x00, 0x03, 0xB3, 0x5E}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ModbusMaster, ThirtySevenRegisterRtuFrameCarriesItsCrcLowByteFirst)
{
    const Bytes frame = buildRtuRequest(1, kReadInputRegisters, 0, quantityData(37));
    ASSERT_EQ(frame.size(), 8u);
    // The same frame parsed back as if it were a reply proves the trailing CRC is consistent.
    Bytes replyData;
    EXPECT_EQ(parseRtuReply(frame, replyData), replyOk);
}

TEST(ModbusMaster, AsciiRequestIsSeventeenCharactersForAnyQuantity)
{
    for (unsigned registers : {0u, 1u, 26u, 255u})
        EXPECT_EQ(buildAsciiRequest(247, kReadInputRegisters, 0xFFFF, quantityData(registers)).size(), 17u)
            << registers;
}

struct ReplyCase {
    const char* name;
    Bytes received;
    ReplyStatus status;
    Bytes replyData;
};

void PrintTo(const ReplyCase& c, std::ostream* os)
{
    *os << c.name;
}

std::string caseName(const testing::TestParamInfo<ReplyCase>& info)
{
    return info.param.name;
}

Bytes repeated(const Bytes& frame, int times)
{
    Bytes out;
    for (int i = 0; i < times; ++i)
        out.insert(out.end(), frame.begin(), frame.end());
    return out;
}

class AsciiReplies : public testing::TestWithParam<ReplyCase> {};

TEST_P(AsciiReplies, StatusAndReplyData)
{
    const ReplyCase& c = GetParam();
    const ExactBuffer buffer(c.received);
    Bytes replyData;
    EXPECT_EQ(parseAsciiReply(buffer.span(), replyData), c.status);
    EXPECT_EQ(replyData, c.replyData);
}

INSTANTIATE_TEST_SUITE_P(
    ModbusMaster, AsciiReplies,
    testing::Values(
        ReplyCase{"TwoRegisters", text(":0104041388000A52\r\n"), replyOk, {0x01, 0x04, 0x13, 0x88, 0x00, 0x0A}},
        ReplyCase{"ExceptionTwo", text(":01840279\r\n"), 102, {0x01, 0x84, 0x00, 0x00}},
        ReplyCase{"ExceptionFour", text(":01840477\r\n"), 104, {0x01, 0x84, 0x00, 0x00}},
        ReplyCase{"ExceptionFive", text(":01840576\r\n"), 105, {0x01, 0x84, 0x00, 0x00}},
        ReplyCase{"ExceptionCodeThatWouldWrapToValid", text(":01849CDF\r\n"), replyUnknownException,
                  {0x01, 0x84, 0x00, 0x00}},
        ReplyCase{"ExceptionCodeAtTheTopOfTheRange", text(":01849BE0\r\n"), 255, {0x01, 0x84, 0x00, 0x00}},
        ReplyCase{"NothingReceived", {}, replyEmpty, {}},
        ReplyCase{"StrayByteBeforeStart", text("?:0104041388000A52\r\n"), replyNoStartByte, {}},
        ReplyCase{"FirstHalfOfASplitReply", text(":0104041388"), replyNoStopByte, {}},
        ReplyCase{"TwoFramesInOneRead", repeated(text(":0104041388000A52\r\n"), 2), replyBadChecksum, {}},
        ReplyCase{"LowerCaseDataDigits", text(":0104041388000a52\r\n"), replyBadChecksum, {}},
        ReplyCase{"LowerCaseChecksumDigits", text(":010400fb\r\n"), replyBadChecksum, {}},
        ReplyCase{"WrongChecksum", text(":0104041388000A53\r\n"), replyBadChecksum, {}},
        // The checksum is always taken four characters from the end.
        ReplyCase{"MissingCarriageReturn", text(":0104041388000A52\n"), replyBadChecksum, {}},
        ReplyCase{"BlankInsteadOfCarriageReturn", text(":0104041388000A52 \n"), replyOk,
                  {0x01, 0x04, 0x13, 0x88, 0x00, 0x0A}},
        ReplyCase{"ZeroRegisters", text(":010400FB\r\n"), replyOk, {0x01, 0x04}},
        ReplyCase{"OtherSlaveAndCountAccepted", text(":11040213884E\r\n"),
                  replyOk, {0x11, 0x04, 0x13, 0x88}},
        ReplyCase{"OtherFunctionReadLikeFunctionFour", text(":01030213885F\r\n"), replyOk, {0x01, 0x03, 0x13, 0x88}},
        ReplyCase{"CountClaimingMoreThanArrived", text(":01040413885C\r\n"), replyOk, {0x01, 0x04, 0x13, 0x88}},
        ReplyCase{"TooShortToCarryACount", text(":0104FB\r\n"), replyEmpty, {}},
        // The LRC is judged before the length: a short frame with a wrong one is a checksum error.
        ReplyCase{"TooShortWithAWrongChecksum", text(":0104FC\r\n"), replyBadChecksum, {}},
        ReplyCase{"ShortestWithAMatchingChecksum", text(":00\r\n"), replyEmpty, {}},
        ReplyCase{"ChecksumDigitsOverlapTheStart", text(":00\n"), replyBadChecksum, {}},
        ReplyCase{"StartAndStopOnly", text(":\n"), replyEmpty, {}},
        ReplyCase{"OneCharacterBetweenStartAndStop", text(":0\n"), replyEmpty, {}},
        ReplyCase{"LoneLineFeed", text("\n"), replyNoStartByte, {}},
        ReplyCase{"LoneStart", text(":"), replyNoStopByte, {}}),
    caseName);

class RtuReplies : public testing::TestWithParam<ReplyCase> {};

TEST_P(RtuReplies, StatusAndReplyData)
{
    const ReplyCase& c = GetParam();
    const ExactBuffer buffer(c.received);
    Bytes replyData;
    EXPECT_EQ(parseRtuReply(buffer.span(), replyData), c.status);
    EXPECT_EQ(replyData, c.replyData);
}

Bytes longReply(unsigned count)
{
    Bytes body{0x01, 0x04, static_cast<std::uint8_t>(count)};
    for (unsigned k = 0; k < count; ++k)
        body.push_back(static_cast<std::uint8_t>(k * 7 + 1));
    // Frame it with the master's own builder: its CRC is checked against fixed vectors above.
    return buildRtuRequest(body[0], body[1], static_cast<std::uint16_t>(body[2] << 8 | body[3]),
                           std::span(body).subspan(4));
}

Bytes longReplyData(unsigned count)
{
    Bytes data{0x01, 0x04};
    for (unsigned k = 0; k < count; ++k)
        data.push_back(static_cast<std::uint8_t>(k * 7 + 1));
    return data;
}

INSTANTIATE_TEST_SUITE_P(
    ModbusMaster, RtuReplies,
    testing::Values(
        ReplyCase{"TwoRegisters", {0x01, 0x04, 0x04, 0x13, 0x88, 0x00, 0x0A, 0xFF, 0x2D}, replyOk,
                  {0x01, 0x04, 0x13, 0x88, 0x00, 0x0A}},
        ReplyCase{"ExceptionTwo", {0x01, 0x84, 0x02, 0xC2, 0xC1}, 102, {0x01, 0x84, 0x00, 0x00}},
        ReplyCase{"ExceptionCodeThatWouldWrap", {0x01, 0x84, 0xC8, 0x42, 0x96}, replyUnknownException,
                  {0x01, 0x84, 0x00, 0x00}},
        ReplyCase{"NothingReceived", {}, replyEmpty, {}},
        // The first bytes of a reply split over two ticks fail the CRC, whatever their number.
        ReplyCase{"OneByte", {0x01}, replyBadChecksum, {}},
        ReplyCase{"TwoBytes", {0x01, 0x04}, replyBadChecksum, {}},
        ReplyCase{"ThreeBytes", {0x01, 0x04, 0x04}, replyBadChecksum, {}},
        // An empty body has the CRC 0xFFFF: two bytes FF FF pass it but carry no data.
        ReplyCase{"TwoBytesMatchingAnEmptyCrc", {0xFF, 0xFF}, replyEmpty, {0xFF, 0xFF}},
        ReplyCase{"ThreeBytesMatchingTheirCrc", {0x01, 0x7E, 0x80}, replyEmpty, {0x01, 0x7E}},
        ReplyCase{"AddressAndFunctionOnly", {0x01, 0x04, 0x01, 0xE3}, replyEmpty, {0x01, 0x04}},
        ReplyCase{"FiveBytesNotAnException", {0x01, 0x04, 0x00, 0x22, 0xC0}, replyEmpty, {0x01, 0x04}},
        ReplyCase{"WrongCrc", {0x01, 0x04, 0x04, 0x13, 0x88, 0x00, 0x0A, 0xFF, 0x2E}, replyBadChecksum, {}},
        ReplyCase{"FirstPartOfASplitReply", {0x01, 0x04, 0x04, 0x13, 0x88}, replyBadChecksum, {}},
        ReplyCase{"TwoFramesInOneRead",
                  repeated({0x01, 0x04, 0x04, 0x13, 0x88, 0x00, 0x0A, 0xFF, 0x2D}, 2), replyBadChecksum, {}},
        ReplyCase{"CountClaimingMoreThanArrived", {0x01, 0x04, 0x06, 0x13, 0x88, 0xF5, 0xA7}, replyOk,
                  {0x01, 0x04, 0x13, 0x88}},
        ReplyCase{"ByteCountOf128TakenWhole", longReply(128), replyOk, longReplyData(128)},
        ReplyCase{"ByteCountOf255TakenWhole", longReply(255), replyOk, longReplyData(255)}),
    caseName);

// Every prefix of every well-formed frame is what a tick sees of a late reply: it must be judged
// without reading beyond it (AddressSanitizer watches the exact-size buffers).
TEST(ModbusMaster, EveryTruncationIsJudgedWithinItsBytes)
{
    const std::vector<Bytes> asciiFrames = {text(":0104041388000A52\r\n"), text(":01840279\r\n"),
                                            text(":01040413885C\r\n")};
    for (const Bytes& frame : asciiFrames) {
        for (std::size_t n = 0; n < frame.size(); ++n) {
            const ExactBuffer buffer(Bytes(frame.begin(), frame.begin() + static_cast<long>(n)));
            Bytes replyData;
            EXPECT_NE(parseAsciiReply(buffer.span(), replyData), replyOk) << n;
            EXPECT_LE(replyData.size(), 2u);
        }
    }
    const std::vector<Bytes> rtuFrames = {{0x01, 0x04, 0x04, 0x13, 0x88, 0x00, 0x0A, 0xFF, 0x2D},
                                          {0x01, 0x84, 0x02, 0xC2, 0xC1}, longReply(200)};
    for (const Bytes& frame : rtuFrames) {
        for (std::size_t n = 0; n < frame.size(); ++n) {
            const ExactBuffer buffer(Bytes(frame.begin(), frame.begin() + static_cast<long>(n)));
            Bytes replyData;
            const ReplyStatus status = parseRtuReply(buffer.span(), replyData);
            // A prefix may happen to end in bytes that pass as its CRC; it still cannot yield
            // more data than it holds.
            if (status == replyOk)
                EXPECT_LE(replyData.size() + 3, n) << n;
            else
                EXPECT_LE(replyData.size(), 4u) << n;
        }
    }
}

struct MessageCase {
    ReplyStatus status;
    const char* message;
};

TEST(ModbusMaster, StatusMessages)
{
    const MessageCase cases[] = {
        {0, ""},
        {1, "Ошибка при приеме стартового байта"},
        {2, "Ошибка при приеме стопового байта"},
        {3, "Ошибка контрольной суммы"},
        {4, "Буфер обмена пуст"},
        {10, "Для правильной работы программы необходим файл конфигурации"},
        {101, "Принятый код функции не может быть обработан на подчиненном"},
        {102, "Адрес данных указанный в запросе не доступен данному подчиненному"},
        {103, "Величина содержащаяся в поле данных запроса является не допустимой величиной для подчиненного"},
        {104, "Подчиненный не отвечает"},
        {105, "Ошибка"},
        {100, "Ошибка"},
        {5, "Ошибка"},
        {255, "Ошибка"},
    };
    for (const MessageCase& c : cases)
        EXPECT_EQ(replyStatusMessage(c.status).toStdString(), c.message) << int(c.status);
}

} // namespace
