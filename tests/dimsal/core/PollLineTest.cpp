// The monitor's line on its own: the texts of a settings byte, what a person's choices change,
// and when the line says the minimum period or the port's watch must follow.

#include "CoreTestApp.h"
#include "PollLine.h"
#include "PtyPeer.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

class Line : public ::testing::Test {
protected:
    void SetUp() override
    {
        coreTestApp();
        clearComPorts();
        QObject::connect(&line, &PollLine::timingChanged, [this] { events.push_back("timing"); });
        QObject::connect(&line, &PollLine::portClosing, [this] { events.push_back("closing"); });
    }

    PollLine line;
    std::vector<std::string> events;
};

struct LinkCase {
    const char* what;
    std::uint8_t settings;
    const char* baud;
    const char* parity;
    const char* dataBits;
    const char* stopBits;
    bool rtu;
};

void PrintTo(const LinkCase& c, std::ostream* os)
{
    *os << c.what;
}

class ApplyLinkSettings : public Line, public ::testing::WithParamInterface<LinkCase> { };

TEST_P(ApplyLinkSettings, GivesTheTextsAndMode)
{
    const LinkCase& c = GetParam();
    line.begin(QString());
    line.applyLinkSettings(c.settings);
    EXPECT_EQ(line.linkTexts().baud, QString::fromUtf8(c.baud));
    EXPECT_EQ(line.linkTexts().parity, QString::fromUtf8(c.parity));
    EXPECT_EQ(line.linkTexts().dataBits, QString::fromUtf8(c.dataBits));
    EXPECT_EQ(line.linkTexts().stopBits, QString::fromUtf8(c.stopBits));
    EXPECT_EQ(line.rtuMode(), c.rtu);
}

INSTANTIATE_TEST_SUITE_P(Table, ApplyLinkSettings,
                         ::testing::Values(LinkCase{"rtu_even_two_stop", 0xD5, "9600", "ЧЕТ", "8", "2", true},
                                           LinkCase{"ascii_none_one_stop", 0x07, "19200", "НЕТ", "7", "1", false},
                                           LinkCase{"start_up_byte", 0x15, "9600", "НЕТ", "7", "2", false},
                                           LinkCase{"odd_parity", 0x64, "4800", "НЕЧЕТ", "7", "1", false},
                                           LinkCase{"parity_bits_1_read_as_none", 0x22, "1200", "НЕТ", "7", "1", false},
                                           LinkCase{"baud_code_0_gives_empty_baud", 0x10, "", "НЕТ", "7", "2", false},
                                           LinkCase{"baud_code_1_gives_empty_baud", 0x01, "", "НЕТ", "7", "1", false},
                                           LinkCase{"baud_code_11_gives_empty_baud", 0x8B, "", "НЕТ", "8", "1", true},
                                           LinkCase{"baud_code_15_gives_empty_baud", 0x1F, "", "НЕТ", "7", "2", false}),
                         [](const auto& info) { return std::string(info.param.what); });

// The baud rate and the framing move the minimum period; parity and stop bits do not. The
// settings byte of a file says nothing by itself: the plan that comes with it settles the period.
TEST_F(Line, OnlyThePersonsBaudAndFramingChangeTheTiming)
{
    PtyPeer com1;
    mapComPort(1, com1.slavePath());
    line.begin(QString());
    events.clear();
    line.changeLineSetting(PollLine::LineSetting::Parity, "ЧЕТ");
    line.changeLineSetting(PollLine::LineSetting::StopBits, "1");
    line.applyLinkSettings(0x95);
    EXPECT_TRUE(events.empty());
    line.changeLineSetting(PollLine::LineSetting::Baud, "1200");
    line.setRtuMode(false);
    EXPECT_EQ(events, (std::vector<std::string>{"timing", "timing"}));
    EXPECT_EQ(line.linkTexts().settingsText(), "1200,НЕТ,7,2");
    // One character at 1200 baud 7N2: start, seven data bits, two stop bits.
    EXPECT_EQ(line.characterTime().count(), 10 * 1000000 / 1200);
}

// Whatever watches the port hears of it before the descriptor goes.
TEST_F(Line, ThePortsWatchHearsBeforeThePortChanges)
{
    PtyPeer com1;
    PtyPeer com2;
    mapComPort(1, com1.slavePath());
    mapComPort(2, com2.slavePath());
    line.begin(QString());
    EXPECT_EQ(events, std::vector<std::string>{"closing"});
    EXPECT_EQ(line.openPort(), "COM1");
    events.clear();
    line.switchPort("COM2");
    EXPECT_EQ(events, std::vector<std::string>{"closing"});
    EXPECT_EQ(line.openPort(), "COM2");
    line.send(Bytes{'x'});
    EXPECT_EQ(com2.receiveText(), "x");
}

}  // namespace
