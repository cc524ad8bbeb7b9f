// What the monitor reads and shows, on its own: the request a plan asks for, the nominal values'
// factors, and a configuration file that cannot be used.

#include "ConfigFile.h"
#include "DeviceModel.h"
#include "MonitorReadings.h"
#include "MonitorReplies.h"
#include "RegisterMap.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <string>

namespace {

class Readings : public ::testing::Test {
protected:
    // A file of `model`'s default map, as velkor saves it, loaded and settled.
    void load(int model)
    {
        const QString path = dir.filePath(QStringLiteral("QZV_%1.dat").arg(model));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(encodeConfigFile(makeConfigFileContents(static_cast<std::uint32_t>(model),
                                                        defaultRegisterMap(*findDeviceModel(model)),
                                                        {1, 0x15, 2, NetworkMode::FourWire})));
        f.close();
        ASSERT_EQ(readings.loadConfigFile(QFileInfo(path).fileName(), path).outcome,
                  MonitorReadings::ConfigLoad::Loaded);
        readings.settlePlan();
    }

    QTemporaryDir dir;
    MonitorReadings readings;
};

// The request asks for the plan's rows from its first register, in either framing; a good reply
// carries the rows' data bytes.
TEST_F(Readings, ThePlansRequestAndItsReplyLength)
{
    struct Case {
        const char* what;
        int model;
        std::uint8_t address;
        bool rtu;
        Bytes request;
        std::size_t replyLength;
    };
    const auto text = [](const char* s) { return Bytes(s, s + std::char_traits<char>::length(s)); };
    const Case cases[] = {
        {"26 rows, ASCII", 300, 1, false, text(":01040000001AE1\r\n"), 115},
        {"26 rows, ASCII, address 247", 300, 247, false, text(":F7040000001AEB\r\n"), 115},
        {"26 rows, RTU", 300, 1, true, Bytes{0x01, 0x04, 0x00, 0x00, 0x00, 0x1A, 0x71, 0xC1}, 57},
    };
    for (const Case& c : cases) {
        load(c.model);
        EXPECT_EQ(readings.pollRequest(c.address, c.rtu), c.request) << c.what;
        EXPECT_EQ(readings.replyLength(c.rtu), c.replyLength) << c.what;
    }
}

// A nominal value changes only the factors that depend on it and clears the codes read for the
// old ones; the texts stay as shown until they are formatted again.
TEST_F(Readings, NominalValuesRecomputeOnlyTheDependentFactorsAndClearTheCodes)
{
    load(300);
    readings.takeReply(replyData(readings.plan().pollList, {{4, 5000}}));
    ASSERT_EQ(readings.values().rawCodes[4], 5000);
    ASSERT_EQ(readings.values().valueTexts[4], "5000");
    readings.setNominalVoltage(380);
    EXPECT_EQ(readings.values().rawCodes[4], 0);
    EXPECT_EQ(readings.values().valueTexts[4], "5000");
    EXPECT_DOUBLE_EQ(readings.factors().kLineVoltage, 0.076);
    EXPECT_DOUBLE_EQ(readings.factors().kCurrent, 0.001);  // still the opening value
    readings.setNominalCurrent(2.5);
    EXPECT_DOUBLE_EQ(readings.factors().kLineVoltage, 0.076);
    EXPECT_DOUBLE_EQ(readings.factors().kCurrent, 0.0005);
    EXPECT_DOUBLE_EQ(readings.factors().kTotalPower, 0.3290896534380867);
    EXPECT_DOUBLE_EQ(readings.factors().kPhaseVoltage, 0.04387862045841156);
    EXPECT_EQ(readings.factors().nominalVoltage, 380.0);
    EXPECT_EQ(readings.factors().nominalCurrent, 2.5);
    readings.refreshDisplay();
    EXPECT_EQ(readings.values().valueTexts[4], "0");
}

// Half a configuration would poll the wrong registers: an incomplete file leaves the plan and the
// name as they were; one that cannot be opened leaves the plan but takes the name.
TEST_F(Readings, AFileThatCannotBeUsedKeepsThePlan)
{
    load(300);
    const QStringList pollList = readings.plan().pollList;
    const QString broken = dir.filePath(QStringLiteral("broken.dat"));
    QFile f(broken);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("3");
    f.close();
    EXPECT_EQ(readings.loadConfigFile(QStringLiteral("broken.dat"), broken).outcome,
              MonitorReadings::ConfigLoad::Incomplete);
    EXPECT_EQ(readings.configName(), "QZV_300.dat");
    EXPECT_EQ(readings.plan().pollList, pollList);
    EXPECT_EQ(readings.loadConfigFile(QStringLiteral("missing.dat"), dir.filePath(QStringLiteral("missing.dat"))).outcome,
              MonitorReadings::ConfigLoad::CannotOpen);
    EXPECT_EQ(readings.configName(), "missing.dat");
    EXPECT_EQ(readings.plan().pollList, pollList);
}

}  // namespace
