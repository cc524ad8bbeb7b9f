/*
 * Checks both halves of a Modbus exchange against fixed frames: the requests built in ASCII and
 * RTU, and the judgement of what comes back. Tables feed the two reply parsers whole, damaged and
 * cut frames, and every case checks the status together with the data handed out. The later tests
 * go one level up, where the same bytes get a verdict, a counter and a status from one call, and
 * where a reply is told to be complete or not. Received bytes for the parsers sit in buffers of
 * their exact size, so reading too far is caught under AddressSanitizer.
 */
#include "ModbusMaster.h"

#include "FrameCodec.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

// Readable failures: gtest finds it beside ReplyJudgement.
inline void PrintTo(const ReplyJudgement& j, std::ostream* os)
{
    *os << "status " << static_cast<int>(j.status) << " exception " << static_cast<int>(j.exceptionCode);
}

namespace {

// Takes the characters without a terminating zero, as they would arrive on the line.
Bytes text(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

// A default judgement means success: status Ok and exception code 0.
const ReplyJudgement kOk{};
// The exception code is 0 for every status but Exception, and the comparison covers both fields.
ReplyJudgement failed(ReplyStatus status)
{
    return ReplyJudgement{status, 0};
}
ReplyJudgement exception(std::uint8_t code)
{
    return ReplyJudgement{ReplyStatus::Exception, code};
}

// Builds the two-byte quantity field with the high byte fixed at zero: 37 gives 00 25, and 259
// gives 00 03.
Bytes quantityData(unsigned registers)
{
    return Bytes{0x00, static_cast<std::uint8_t>(registers % 256)};
}

// The parsers get their input in a heap block of exactly its size, so AddressSanitizer reports
// a read one byte past the received bytes.
struct ExactBuffer {
    // An empty input allocates a block of length zero, which is valid as long as nothing reads
    // from it.
    explicit ExactBuffer(const Bytes& bytes) : size(bytes.size()), data(new std::uint8_t[bytes.size()])
    {
        std::copy(bytes.begin(), bytes.end(), data.get());
    }
    // The view is valid only while this object lives, so the tests keep the buffer in a named
    // variable during the parse.
    std::span<const std::uint8_t> span() const { return {data.get(), size}; }
    std::size_t size;
    std::unique_ptr<std::uint8_t[]> data;
};

// One request and its exact bytes in both framings; the CRC and LRC are written out, not computed
// by the test.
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

// Both framings are built from the same fields, so a difference between them points at the framing
// and not at the input.
TEST_P(RequestFrames, AsciiAndRtuFramesAreExact)
{
    const RequestCase& c = GetParam();
    const Bytes data = quantityData(c.registers);
    EXPECT_EQ(buildAsciiRequest(c.address, kReadInputRegisters, c.startRegister, data), text(c.ascii));
    EXPECT_EQ(buildRtuRequest(c.address, kReadInputRegisters, c.startRegister, data), c.rtu);
}

// The LRC is the two's complement of the byte sum: 01 + 04 + 1A = 1F for 26 registers, hence E1.
// In RTU the CRC comes last, low byte first.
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
    // The eight bytes form a request, but the reply parser accepts them because it tests the CRC
    // and does not insist on the byte count.
    const Bytes frame = buildRtuRequest(1, kReadInputRegisters, 0, quantityData(37));
    ASSERT_EQ(frame.size(), 8u);
    // The same frame parsed back as if it were a reply proves the trailing CRC is consistent.
    Bytes replyData;
    EXPECT_EQ(parseRtuReply(frame, replyData), kOk);
}

// A colon, seven bytes as two digits each (address, function, two for the start, two for the
// quantity, LRC) and CR LF make 1 + 14 + 2 = 17.
TEST(ModbusMaster, AsciiRequestIsSeventeenCharactersForAnyQuantity)
{
    for (unsigned registers : {0u, 1u, 26u, 255u})
        EXPECT_EQ(buildAsciiRequest(247, kReadInputRegisters, 0xFFFF, quantityData(registers)).size(), 17u)
            << registers;
}

// The reply data is compared on failures too, so a case also fixes what a rejected frame leaves
// behind.
struct ReplyCase {
    const char* name;
    Bytes received;
    ReplyJudgement judgement;
    Bytes replyData;
};

void PrintTo(const ReplyCase& c, std::ostream* os)
{
    *os << c.name;
}

// Shared by the ASCII and RTU tables; the name becomes part of the test's name and must be unique
// within its table.
std::string caseName(const testing::TestParamInfo<ReplyCase>& info)
{
    return info.param.name;
}

// Puts copies of a frame back to back, as when two replies are taken in one read.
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
    // Starts empty for each case, so an expected empty result means that the parser put nothing in
    // it.
    Bytes replyData;
    EXPECT_EQ(parseAsciiReply(buffer.span(), replyData), c.judgement);
    EXPECT_EQ(replyData, c.replyData);
}

// Checks run in order: start byte, stop byte, LRC, then length, and the first failure names the
// status. For the first frame the bytes sum to AE, so the LRC is 52. The byte count is dropped
// from the data and not compared with what arrived. An exception gives address, function and two
// zeros, with the code only in the judgement. Without its carriage return that frame has its
// checksum read one character early, as "A5", and fails.
INSTANTIATE_TEST_SUITE_P(
    ModbusMaster, AsciiReplies,
    testing::Values(
        ReplyCase{"TwoRegisters", text(":0104041388000A52\r\n"), kOk, {0x01, 0x04, 0x13, 0x88, 0x00, 0x0A}},
        ReplyCase{"ExceptionTwo", text(":01840279\r\n"), exception(2), {0x01, 0x84, 0x00, 0x00}},
        ReplyCase{"ExceptionFour", text(":01840477\r\n"), exception(4), {0x01, 0x84, 0x00, 0x00}},
        ReplyCase{"ExceptionFive", text(":01840576\r\n"), exception(5), {0x01, 0x84, 0x00, 0x00}},
        ReplyCase{
            "ExceptionCodeThatWouldWrapToValid", text(":01849CDF\r\n"), exception(0x9C), {0x01, 0x84, 0x00, 0x00}},
        ReplyCase{"ExceptionCodeAtTheTopOfTheRange", text(":01849BE0\r\n"), exception(0x9B), {0x01, 0x84, 0x00, 0x00}},
        ReplyCase{"NothingReceived", {}, failed(ReplyStatus::Empty), {}},
        ReplyCase{"StrayByteBeforeStart", text("?:0104041388000A52\r\n"), failed(ReplyStatus::NoStartByte), {}},
        ReplyCase{"FirstHalfOfASplitReply", text(":0104041388"), failed(ReplyStatus::NoStopByte), {}},
        ReplyCase{
            "TwoFramesInOneRead", repeated(text(":0104041388000A52\r\n"), 2), failed(ReplyStatus::BadChecksum), {}},
        ReplyCase{"LowerCaseDataDigits", text(":0104041388000a52\r\n"), failed(ReplyStatus::BadChecksum), {}},
        ReplyCase{"LowerCaseChecksumDigits", text(":010400fb\r\n"), failed(ReplyStatus::BadChecksum), {}},
        ReplyCase{"WrongChecksum", text(":0104041388000A53\r\n"), failed(ReplyStatus::BadChecksum), {}},
        // The checksum is always taken four characters from the end.
        ReplyCase{"MissingCarriageReturn", text(":0104041388000A52\n"), failed(ReplyStatus::BadChecksum), {}},
        ReplyCase{
            "BlankInsteadOfCarriageReturn", text(":0104041388000A52 \n"), kOk, {0x01, 0x04, 0x13, 0x88, 0x00, 0x0A}},
        ReplyCase{"ZeroRegisters", text(":010400FB\r\n"), kOk, {0x01, 0x04}},
        ReplyCase{"OtherSlaveAndCountAccepted", text(":11040213884E\r\n"), kOk, {0x11, 0x04, 0x13, 0x88}},
        ReplyCase{"OtherFunctionReadLikeFunctionFour", text(":01030213885F\r\n"), kOk, {0x01, 0x03, 0x13, 0x88}},
        ReplyCase{"CountClaimingMoreThanArrived", text(":01040413885C\r\n"), kOk, {0x01, 0x04, 0x13, 0x88}},
        ReplyCase{"TooShortToCarryACount", text(":0104FB\r\n"), failed(ReplyStatus::Empty), {}},
        // The LRC is judged before the length: a short frame with a wrong one is a checksum error.
        ReplyCase{"TooShortWithAWrongChecksum", text(":0104FC\r\n"), failed(ReplyStatus::BadChecksum), {}},
        ReplyCase{"ShortestWithAMatchingChecksum", text(":00\r\n"), failed(ReplyStatus::Empty), {}},
        ReplyCase{"ChecksumDigitsOverlapTheStart", text(":00\n"), failed(ReplyStatus::BadChecksum), {}},
        ReplyCase{"StartAndStopOnly", text(":\n"), failed(ReplyStatus::Empty), {}},
        ReplyCase{"OneCharacterBetweenStartAndStop", text(":0\n"), failed(ReplyStatus::Empty), {}},
        ReplyCase{"LoneLineFeed", text("\n"), failed(ReplyStatus::NoStartByte), {}},
        ReplyCase{"LoneStart", text(":"), failed(ReplyStatus::NoStopByte), {}}),
    caseName);

class RtuReplies : public testing::TestWithParam<ReplyCase> {};

// Same comparison as for ASCII, but the expected data differs for frames that pass the CRC and are
// then too short.
TEST_P(RtuReplies, StatusAndReplyData)
{
    const ReplyCase& c = GetParam();
    const ExactBuffer buffer(c.received);
    Bytes replyData;
    EXPECT_EQ(parseRtuReply(buffer.span(), replyData), c.judgement);
    EXPECT_EQ(replyData, c.replyData);
}

// Makes a valid reply with any byte count from 1 to 255. The data is k * 7 + 1 in eight bits,
// which does not repeat within 255 bytes, so a lost or shifted byte is noticed.
Bytes longReply(unsigned count)
{
    Bytes body{0x01, 0x04, static_cast<std::uint8_t>(count)};
    for (unsigned k = 0; k < count; ++k)
        body.push_back(static_cast<std::uint8_t>(k * 7 + 1));
    // Frame it with the master's own builder: its CRC is checked against fixed vectors above.
    return buildRtuRequest(body[0], body[1], static_cast<std::uint16_t>(body[2] << 8 | body[3]),
                           std::span(body).subspan(4));
}

// What the parser must hand out for such a reply: address, function and the same data, without
// byte count and CRC.
Bytes longReplyData(unsigned count)
{
    Bytes data{0x01, 0x04};
    for (unsigned k = 0; k < count; ++k)
        data.push_back(static_cast<std::uint8_t>(k * 7 + 1));
    return data;
}

// The CRC is tested first, so a cut frame is normally a checksum error. A frame that passes but is
// too short is Empty and still leaves up to its first two bytes in the data. Five bytes count as
// an exception only with the high bit of the function set: 84 does, 04 does not. Counts of 128 and
// 255 make sure that the count is not taken as a signed byte.
INSTANTIATE_TEST_SUITE_P(
    ModbusMaster, RtuReplies,
    testing::Values(
        ReplyCase{"TwoRegisters",
                  {0x01, 0x04, 0x04, 0x13, 0x88, 0x00, 0x0A, 0xFF, 0x2D},
                  kOk,
                  {0x01, 0x04, 0x13, 0x88, 0x00, 0x0A}},
        ReplyCase{"ExceptionTwo", {0x01, 0x84, 0x02, 0xC2, 0xC1}, exception(2), {0x01, 0x84, 0x00, 0x00}},
        ReplyCase{
            "ExceptionCodeThatWouldWrap", {0x01, 0x84, 0xC8, 0x42, 0x96}, exception(0xC8), {0x01, 0x84, 0x00, 0x00}},
        ReplyCase{"NothingReceived", {}, failed(ReplyStatus::Empty), {}},
        // The first bytes of a reply split over two ticks fail the CRC, whatever their number.
        ReplyCase{"OneByte", {0x01}, failed(ReplyStatus::BadChecksum), {}},
        ReplyCase{"TwoBytes", {0x01, 0x04}, failed(ReplyStatus::BadChecksum), {}},
        ReplyCase{"ThreeBytes", {0x01, 0x04, 0x04}, failed(ReplyStatus::BadChecksum), {}},
        // An empty body has the CRC 0xFFFF: two bytes FF FF pass it but carry no data.
        ReplyCase{"TwoBytesMatchingAnEmptyCrc", {0xFF, 0xFF}, failed(ReplyStatus::Empty), {0xFF, 0xFF}},
        ReplyCase{"ThreeBytesMatchingTheirCrc", {0x01, 0x7E, 0x80}, failed(ReplyStatus::Empty), {0x01, 0x7E}},
        ReplyCase{"AddressAndFunctionOnly", {0x01, 0x04, 0x01, 0xE3}, failed(ReplyStatus::Empty), {0x01, 0x04}},
        ReplyCase{"FiveBytesNotAnException", {0x01, 0x04, 0x00, 0x22, 0xC0}, failed(ReplyStatus::Empty), {0x01, 0x04}},
        ReplyCase{
            "WrongCrc", {0x01, 0x04, 0x04, 0x13, 0x88, 0x00, 0x0A, 0xFF, 0x2E}, failed(ReplyStatus::BadChecksum), {}},
        ReplyCase{"FirstPartOfASplitReply", {0x01, 0x04, 0x04, 0x13, 0x88}, failed(ReplyStatus::BadChecksum), {}},
        ReplyCase{"TwoFramesInOneRead",
                  repeated({0x01, 0x04, 0x04, 0x13, 0x88, 0x00, 0x0A, 0xFF, 0x2D}, 2),
                  failed(ReplyStatus::BadChecksum),
                  {}},
        ReplyCase{
            "CountClaimingMoreThanArrived", {0x01, 0x04, 0x06, 0x13, 0x88, 0xF5, 0xA7}, kOk, {0x01, 0x04, 0x13, 0x88}},
        ReplyCase{"ByteCountOf128TakenWhole", longReply(128), kOk, longReplyData(128)},
        ReplyCase{"ByteCountOf255TakenWhole", longReply(255), kOk, longReplyData(255)}),
    caseName);

// Every prefix of every well-formed frame is what a tick sees of a late reply: it must be judged
// without reading beyond it (AddressSanitizer watches the exact-size buffers).
TEST(ModbusMaster, EveryTruncationIsJudgedWithinItsBytes)
{
    // A good reply, an exception and a reply claiming more data than it has, so that each path of
    // the parser meets cut input.
    const std::vector<Bytes> asciiFrames = {text(":0104041388000A52\r\n"), text(":01840279\r\n"),
                                            text(":01040413885C\r\n")};
    for (const Bytes& frame : asciiFrames) {
        // Stops one short of the full length, since the complete frame would be judged good or an
        // exception.
        for (std::size_t n = 0; n < frame.size(); ++n) {
            const ExactBuffer buffer(Bytes(frame.begin(), frame.begin() + static_cast<long>(n)));
            Bytes replyData;
            // A proper prefix never holds the line feed that ends the frame, so no ASCII prefix
            // can be Ok.
            EXPECT_NE(parseAsciiReply(buffer.span(), replyData), kOk) << n;
            EXPECT_LE(replyData.size(), 2u);
        }
    }
    // The 200-byte reply adds a couple of hundred more cut points, with varied bytes at the place
    // where the CRC is looked for.
    const std::vector<Bytes> rtuFrames = {{0x01, 0x04, 0x04, 0x13, 0x88, 0x00, 0x0A, 0xFF, 0x2D},
                                          {0x01, 0x84, 0x02, 0xC2, 0xC1}, longReply(200)};
    for (const Bytes& frame : rtuFrames) {
        for (std::size_t n = 0; n < frame.size(); ++n) {
            const ExactBuffer buffer(Bytes(frame.begin(), frame.begin() + static_cast<long>(n)));
            Bytes replyData;
            // A good reply gives up its byte count and two CRC bytes, so n received bytes yield at
            // most n - 3. A rejected one yields at most the four bytes of an exception.
            const ReplyJudgement judgement = parseRtuReply(buffer.span(), replyData);
            // A prefix may happen to end in bytes that pass as its CRC; it still cannot yield
            // more data than it holds.
            if (judgement.ok())
                EXPECT_LE(replyData.size() + 3, n) << n;
            else
                EXPECT_LE(replyData.size(), 4u) << n;
        }
    }
}

// A judgement and the exact text shown for it; an empty text means there is nothing to report.
struct MessageCase {
    ReplyJudgement judgement;
    const char* message;
};

// Exception codes 1 to 4 have texts of their own. Every other code tried here, 0 included, falls
// back to the general "Ошибка", as does an unknown status, so no failure among these ends up with
// an empty message.
TEST(ModbusMaster, StatusMessages)
{
    const MessageCase cases[] = {
        {kOk, ""},
        {failed(ReplyStatus::NoStartByte), "Ошибка при приеме стартового байта"},
        {failed(ReplyStatus::NoStopByte), "Ошибка при приеме стопового байта"},
        {failed(ReplyStatus::BadChecksum), "Ошибка контрольной суммы"},
        {failed(ReplyStatus::Empty), "Буфер обмена пуст"},
        {failed(ReplyStatus::NoConfig), "Для правильной работы программы необходим файл конфигурации"},
        {exception(1), "Принятый код функции не может быть обработан на подчиненном"},
        {exception(2), "Адрес данных указанный в запросе не доступен данному подчиненному"},
        {exception(3), "Величина содержащаяся в поле данных запроса является не допустимой величиной для подчиненного"},
        {exception(4), "Подчиненный не отвечает"},
        {exception(5), "Ошибка"},
        {exception(0), "Ошибка"},
        // A status value no parser gives.
        {failed(static_cast<ReplyStatus>(99)), "Ошибка"},
        // Codes that the old 100 + e encoding could not hold.
        {exception(155), "Ошибка"},
        {exception(156), "Ошибка"},
        {exception(255), "Ошибка"},
    };
    for (const MessageCase& c : cases)
        EXPECT_EQ(replyStatusMessage(c.judgement).toStdString(), c.message)
            << int(c.judgement.status) << '/' << int(c.judgement.exceptionCode);
}

} // namespace

// ---------------------------------------------------------------- one verdict per reply

// A reply is judged once: its verdict is what the traffic list shows, and what its counter (the
// view's header, the window's replies, qzv-poll's summary) counts. A good reply of this plan
// carries six data bytes: 23 characters in ASCII, 11 bytes in RTU.
struct VerdictCase {
    const char* what;
    bool rtu;
    Bytes received;
    // Finer than the status: bytes after a good ASCII frame are TrailingBytes here, while the
    // status only says that the stop byte is not at the end.
    FrameVerdict verdict;
    // Several verdicts share a counter: NoStart, NoStop, TooShort and TrailingBytes all count as
    // Malformed.
    ReplyCount counted;
    // Need not carry the verdict's name: a single RTU byte is TooShort as a verdict but
    // BadChecksum as a status.
    ReplyStatus status;
};

void PrintTo(const VerdictCase& c, std::ostream* os)
{
    *os << c.what;
}

// The nine-byte body is address, function, count and six data bytes. RTU adds two CRC bytes for
// 11; ASCII doubles the body and the LRC to 20 digits and adds colon, CR and LF for 23.
Bytes sixDataBytes(std::uint8_t address, bool rtu)
{
    const Bytes body{address, 0x04, 6, 0x13, 0x88, 0x00, 0x0A, 0x00, 0x01};
    return rtu ? FrameCodec::rtuFrame(body) : FrameCodec::asciiFrame(body);
}

// Works on its own copy of the frame. The extra byte follows the checksum and, in ASCII, the line
// feed, so the frame itself stays intact in front of it.
Bytes withTrailingByte(Bytes frame)
{
    frame.push_back(0x58);
    return frame;
}

// Cuts a frame as a read that came too early would; n must not exceed the frame's length.
Bytes firstBytes(const Bytes& frame, std::size_t n)
{
    return Bytes(frame.begin(), frame.begin() + static_cast<std::ptrdiff_t>(n));
}

// From here on string literals pick this overload over the std::string one, as no conversion is
// needed. It stops at the first zero byte.
Bytes text(const char* s)
{
    return Bytes(s, s + std::strlen(s));
}

class ReplyVerdicts : public ::testing::TestWithParam<VerdictCase> { };

// Judges each reply as one expected from address 1 with six data bytes, then checks verdict,
// counter and status from that single result.
TEST_P(ReplyVerdicts, OneJudgementGivesTheVerdictAndItsCounter)
{
    const VerdictCase& c = GetParam();
    const JudgedReply judged = judgeReply(c.received, c.rtu, 1, expectedReplyLength(6, c.rtu));
    EXPECT_EQ(judged.verdict.kind, c.verdict);
    // The counter is derived from the verdict alone, so the traffic list and the totals cannot
    // disagree about a reply.
    EXPECT_EQ(countedAs(judged.verdict.kind), c.counted);
    EXPECT_EQ(judged.judgement.status, c.status);
    // The window counts a reply it took exactly when the counters call it good.
    EXPECT_EQ(judged.judgement.ok(), c.counted == ReplyCount::Good);
}

// A whole reply from address 2 gets its own verdict, yet it counts as Good and its status is Ok.
// The short frame with a wrong LRC is a checksum error because it has both its start and its stop,
// while half a frame is NoStop. In RTU nothing marks the end, so half a frame shows only as a bad
// CRC.
INSTANTIATE_TEST_SUITE_P(
    Table, ReplyVerdicts,
    ::testing::Values(
        VerdictCase{"ascii_good", false, sixDataBytes(1, false), FrameVerdict::Good, ReplyCount::Good, ReplyStatus::Ok},
        VerdictCase{"ascii_other_address", false, sixDataBytes(2, false), FrameVerdict::WrongAddress, ReplyCount::Good,
                    ReplyStatus::Ok},
        VerdictCase{"ascii_silence", false, {}, FrameVerdict::NoReply, ReplyCount::NoReply, ReplyStatus::Empty},
        // A whole frame shorter than a good reply, its LRC wrong: a checksum error, not a fragment.
        VerdictCase{"ascii_short_frame_wrong_lrc", false, text(":010402000500\r\n"), FrameVerdict::BadChecksum,
                    ReplyCount::BadChecksum, ReplyStatus::BadChecksum},
        VerdictCase{"ascii_first_half", false, firstBytes(sixDataBytes(1, false), 11), FrameVerdict::NoStop,
                    ReplyCount::Malformed, ReplyStatus::NoStopByte},
        VerdictCase{"ascii_byte_before", false, Bytes{0xFF, ':', '0', '1', '8', '4', '0', '2', '7', '9', '\r', '\n'},
                    FrameVerdict::NoStart, ReplyCount::Malformed, ReplyStatus::NoStartByte},
        VerdictCase{"ascii_byte_after", false, withTrailingByte(sixDataBytes(1, false)), FrameVerdict::TrailingBytes,
                    ReplyCount::Malformed, ReplyStatus::NoStopByte},
        VerdictCase{"ascii_too_short", false, text(":01FF\r\n"), FrameVerdict::TooShort, ReplyCount::Malformed,
                    ReplyStatus::Empty},
        VerdictCase{"ascii_exception", false, text(":01840279\r\n"), FrameVerdict::Exception, ReplyCount::Exception,
                    ReplyStatus::Exception},
        VerdictCase{"rtu_good", true, sixDataBytes(1, true), FrameVerdict::Good, ReplyCount::Good, ReplyStatus::Ok},
        VerdictCase{"rtu_one_byte", true, Bytes{0x01}, FrameVerdict::TooShort, ReplyCount::Malformed,
                    ReplyStatus::BadChecksum},
        VerdictCase{"rtu_first_half", true, firstBytes(sixDataBytes(1, true), 6), FrameVerdict::BadChecksum,
                    ReplyCount::BadChecksum, ReplyStatus::BadChecksum},
        VerdictCase{"rtu_byte_after", true, withTrailingByte(sixDataBytes(1, true)), FrameVerdict::TrailingBytes,
                    ReplyCount::Malformed, ReplyStatus::BadChecksum},
        VerdictCase{"rtu_exception", true, FrameCodec::rtuFrame(Bytes{0x01, 0x84, 0x02}), FrameVerdict::Exception,
                    ReplyCount::Exception, ReplyStatus::Exception}),
    [](const auto& info) { return std::string(info.param.what); });

// A reply is whole once waiting cannot change its judgement: an ASCII frame at its CR LF, an RTU
// reply at a good reply's length or an exception's five bytes.
TEST(WholeReply, IsToldByTheFramesEnd)
{
    // The bytes received so far and whether waiting for more can be given up.
    struct Case {
        const char* what;
        bool rtu;
        Bytes received;
        bool whole;
    };
    const Bytes rtuGood = sixDataBytes(1, true);
    const Bytes asciiGood = sixDataBytes(1, false);
    // In ASCII the expected length does not matter, only the CR LF at the end: the short exception
    // is whole, and a frame ending in CR alone is not. In RTU, 11 bytes or a five-byte exception
    // are whole, while 6 bytes of a good reply and 4 of an exception must wait. Nothing received
    // is never whole.
    const Case cases[] = {
        {"ascii good", false, asciiGood, true},
        {"ascii half", false, firstBytes(asciiGood, 11), false},
        {"ascii exception", false, text(":01840279\r\n"), true},
        {"ascii cr only", false, text(":0184027\r"), false},
        {"nothing", false, {}, false},
        {"rtu good", true, rtuGood, true},
        {"rtu half", true, firstBytes(rtuGood, 6), false},
        {"rtu exception", true, FrameCodec::rtuFrame(Bytes{0x01, 0x84, 0x02}), true},
        {"rtu four bytes of an exception", true, firstBytes(FrameCodec::rtuFrame(Bytes{0x01, 0x84, 0x02}), 4), false},
        {"rtu nothing", true, {}, false},
    };
    // The expected length is that of a reply with six data bytes, the same plan as in the verdict
    // table.
    for (const Case& c : cases)
        EXPECT_EQ(isWholeReply(c.received, c.rtu, expectedReplyLength(6, c.rtu)), c.whole) << c.what;
}
