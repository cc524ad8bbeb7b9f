#include "PollPlan.h"

#include "ConfigFile.h"
#include "DeviceModel.h"
#include "ModbusMaster.h"
#include "RegisterMap.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

ConfigFileRow row(const char* name, const char* address, std::uint32_t hiddenFlag = 0, const char* size = "2")
{
    return ConfigFileRow{QString::fromUtf8(name), QString::fromUtf8(address), QString::fromUtf8(size), hiddenFlag,
                         QStringLiteral("1.000")};
}

ConfigFileContents contents(QList<ConfigFileRow> rows, DeviceSettings settings = {1, 0x15, 2, NetworkMode::FourWire})
{
    ConfigFileContents c;
    c.deviceId = 400;
    c.rows = std::move(rows);
    c.settings = settings;
    return c;
}

// The start register: the address of the first listed row, read as hexadecimal up to the first
// other character and kept in 16 bits; 0xFFFF means none yet.
struct StartRegisterCase {
    const char* what;
    const char* firstAddress;
    std::uint32_t firstHidden;
    const char* secondAddress;
    std::uint16_t startRegister;
    int listedRows;
};

void PrintTo(const StartRegisterCase& c, std::ostream* os)
{
    *os << c.what;
}

class StartRegister : public ::testing::TestWithParam<StartRegisterCase> { };

TEST_P(StartRegister, ComesFromTheFirstListedRow)
{
    const StartRegisterCase& c = GetParam();
    const PollPlan plan = makePollPlan(
        contents({row("Напряжение фазы A (Ua)", c.firstAddress, c.firstHidden),
                  row("Напряжение фазы B (Ub)", c.secondAddress), row("Напряжение фазы C (Uc)", "0x0100")}));
    EXPECT_EQ(plan.startRegister, c.startRegister);
    EXPECT_EQ(plan.rowCount(), static_cast<unsigned>(c.listedRows));
}

INSTANTIATE_TEST_SUITE_P(
    Table, StartRegister,
    ::testing::Values(StartRegisterCase{"first_listed_row_even_if_later_rows_are_lower", "0x0010", 0, "0x0002", 0x0010,
                                        3},
                      StartRegisterCase{"trailing_blank_of_an_edited_address", "0x0010 ", 0, "0x0002", 0x0010, 3},
                      StartRegisterCase{"hidden_first_row_is_skipped", "0x0010", 1, "0x0004", 0x0004, 2},
                      // The flag is 32 bits wide: a bit in any of its bytes hides the row.
                      StartRegisterCase{"hidden_by_the_second_byte", "0x0010", 0x100, "0x0004", 0x0004, 2},
                      StartRegisterCase{"hidden_by_the_top_byte", "0x0010", 0x01000000, "0x0004", 0x0004, 2},
                      StartRegisterCase{"low_sixteen_bits_kept", "0x12345", 0, "0x0002", 0x2345, 3},
                      StartRegisterCase{"reading_stops_at_a_non_digit", "0x00G1", 0, "0x0002", 0x0000, 3},
                      // 0xFFFF is the mark of "no start yet": the next listed row gives it.
                      StartRegisterCase{"address_ffff_leaves_it_to_the_next_row", "0xFFFF", 0, "0x0020", 0x0020, 3}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(PollPlan, ListsTheShownRowsInFileOrderWithTheFileSettings)
{
    const PollPlan plan =
        makePollPlan(contents({row("Ток фазы A (Ia)", "0x0008", 0, "2"),
                               row("Напряжение фазы A (Ua)", "0x0000", 1, "2"), row("Частота (f)", "0x0040", 0, "4")},
                              {9, 0xD5, 2, NetworkMode::ThreeWire}));
    EXPECT_EQ(plan.pollList, (QStringList{"Ток фазы A (Ia)", "2", "Частота (f)", "4"}));
    EXPECT_EQ(plan.startRegister, 0x0008);
    EXPECT_EQ(plan.slaveAddress, 9);
    EXPECT_EQ(plan.linkSettings, 0xD5);
    EXPECT_EQ(plan.networkMode, NetworkMode::ThreeWire);
    const ParamPresent present = plan.paramPresent();
    for (int j = 0; j < kParameterCount; ++j)
        EXPECT_EQ(present[j], j == 4 || j == kFrequencyIndex ? 1 : 0) << j;
}

TEST(PollPlan, EveryRowHiddenGivesAnEmptyPlan)
{
    RegisterMap map = defaultRegisterMap(*findDeviceModel(100));
    for (auto& hidden : map.rowHidden)
        hidden = 1;
    const PollPlan plan = makePollPlan(makeConfigFileContents(100, map, {1, 0x15, 2, NetworkMode::FourWire}));
    EXPECT_TRUE(plan.pollList.isEmpty());
    EXPECT_EQ(plan.rowCount(), 0u);
    EXPECT_EQ(plan.startRegister, 0xFFFF);
    const ParamPresent present = plan.paramPresent();
    for (int j = 0; j < kParameterCount; ++j)
        EXPECT_EQ(present[j], 0) << j;
}

TEST(PollPlan, FourWireModel400ShowsAllButS)
{
    const PollPlan plan = makePollPlan(
        makeConfigFileContents(400, defaultRegisterMap(*findDeviceModel(400)), {1, 0x15, 2, NetworkMode::FourWire}));
    const ParamPresent present = plan.paramPresent();
    EXPECT_EQ(present[0], 1);
    EXPECT_EQ(present[kFrequencyIndex], 1);
    EXPECT_EQ(present[22], 0);  // S
}

// The minimum period of model 300's 26 rows at the file's baud rate and framing.
struct MinPeriodCase {
    const char* baud;
    bool rtu;
    std::uint32_t period;
};

TEST(PollPlan, MinimumPeriodDependsOnBaudAndFraming)
{
    const PollPlan plan = makePollPlan(
        makeConfigFileContents(300, defaultRegisterMap(*findDeviceModel(300)), {1, 0x15, 2, NetworkMode::FourWire}));
    ASSERT_EQ(plan.rowCount(), 26u);
    const MinPeriodCase cases[] = {
        {"9600", false, 200}, {"9600", true, 100}, {"1200", false, 1250}, {"1200", true, 650}};
    for (const MinPeriodCase& c : cases)
        EXPECT_EQ(plan.minPollPeriod(QString::fromUtf8(c.baud), c.rtu), c.period)
            << c.baud << (c.rtu ? " RTU" : " ASCII");
    // An empty baud text is computed as at the slowest rate.
    EXPECT_EQ(plan.minPollPeriod(QString(), false), 1250u);
}

} // namespace

// A good reply carries the listed rows' sizes, hidden rows left out; with the frame around the
// data that is the length a reply must have to be whole.
TEST(PollPlan, ReplyDataBytesAndFrameLength)
{
    const PollPlan plan = makePollPlan(contents({row("Фазное напряжение (Ua)", "0000"), row("Частота (f)", "0001", 0, "4"),
                                                 row("Ток (Ia)", "0003", 1, "4")}));
    EXPECT_EQ(plan.replyDataBytes(), 6u);
    EXPECT_EQ(expectedReplyLength(plan.replyDataBytes(), true), 11u);   // 01 04 06 + 6 + CRC
    EXPECT_EQ(expectedReplyLength(plan.replyDataBytes(), false), 23u);  // ':' + 18 digits + LRC + CR LF
    EXPECT_EQ(PollPlan{}.replyDataBytes(), 0u);
}
