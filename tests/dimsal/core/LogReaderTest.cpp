// The measurement log read back: logs written by MeasurementLog give the columns, the times and
// the values that went in; what is not a log, or only part of one, is read as far as it goes.
#include "LogFormat.h"
#include "LogReader.h"
#include "MeasurementLog.h"
#include "TextCodec.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>

namespace {

// One log to write and read back; the number of times is the number of rows.
struct LogCase {
    const char* what;
    bool physical;
    bool threeWire;             // fewer columns: three-wire hides the phase voltages and more
    std::vector<QTime> times;   // local = UTC here
};

// Lets gtest print the case's name in a failure instead of its raw bytes.
void PrintTo(const LogCase& c, std::ostream* os)
{
    *os << c.what;
}

class WrittenLog : public ::testing::TestWithParam<LogCase> { };

// Writes a log through MeasurementLog, reads the file's bytes back and compares columns, times and
// values with what was put in.
TEST_P(WrittenLog, ReadsBackWhatTheMonitorWrote)
{
    const LogCase& c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Starts from every column and clears the hidden ones, so the same flags serve the header, the
    // rows and the expectations.
    ParamPresent present = allParamsPresent();
    if (c.threeWire) {
        for (const int j : kThreeWireHidden)
            present[static_cast<std::size_t>(j)] = 0;
    }
    MeasurementLog log;
    ASSERT_TRUE(log.openAt(dir.path() + "/log.txt", present));
    std::vector<std::array<QString, kValueBoxCount>> rows;
    for (std::size_t r = 0; r < c.times.size(); ++r) {
        std::array<QString, kValueBoxCount> texts;
        for (int j = 0; j < kValueBoxCount; ++j) {
            // The value changes with row and column, so swapped cells are noticed, and it covers
            // both signs: row 0, column 0 is 10.125 - 13 = -2.875, written as -2.875 or, for
            // codes, as -3.
            const double v = (static_cast<double>(r) + 1) * 10.125 + j - 13;
            texts[static_cast<std::size_t>(j)] = c.physical ? QString::number(v, 'f', 3) : QString::number(std::round(v));
        }
        // The same UTC time is passed as local and UTC below, so hour, minute and second of the
        // stamp all come from one value.
        const QDateTime t(QDate(2026, 3, 14), c.times[r], Qt::UTC);
        log.writeRow(t, t, present, texts, c.physical);
        // The texts are kept with their point, so the comparison also covers the comma written to
        // the file and read back.
        rows.push_back(texts);
    }
    log.close();

    QFile file(dir.path() + "/log.txt");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const LogReadResult read = readMeasurementLog(file.readAll());
    ASSERT_TRUE(read.ok) << read.error.toStdString();
    EXPECT_EQ(read.contents.title, "log.txt");
    QStringList expectedColumns;
    // Maps a column's place in the file to its box index. The two differ once three-wire columns
    // are hidden.
    std::vector<int> parameters;
    for (int j = 0; j < kValueBoxCount; ++j) {
        if (present[static_cast<std::size_t>(j)]) {
            expectedColumns << logHeaderName(j);
            parameters.push_back(j);
        }
    }
    EXPECT_EQ(read.contents.columns, expectedColumns);
    ASSERT_EQ(read.contents.timesMs.size(), c.times.size());
    // The log holds only times of day, so a time earlier than the row before means a new day:
    // 23:59:59.9 is 86399900 ms and the following 00:00:00.4 is 86400400.
    std::int64_t day = 0;
    for (std::size_t r = 0; r < c.times.size(); ++r) {
        if (r > 0 && c.times[r] < c.times[r - 1])
            day += 24 * 3600 * 1000;
        // The stamp keeps tenths only, so the expected time is cut to 100 ms: 10:20:30.456 becomes
        // 37230400.
        EXPECT_EQ(read.contents.timesMs[r], day + c.times[r].msecsSinceStartOfDay() / 100 * 100) << r;
        // The values are stored by column first, then by row.
        for (std::size_t k = 0; k < parameters.size(); ++k)
            EXPECT_DOUBLE_EQ(read.contents.values[k][r], rows[r][static_cast<std::size_t>(parameters[k])].toDouble())
                << r << " " << k;
    }
    EXPECT_EQ(read.contents.skippedRows, 0u);
}

// A header without rows is still a valid log, with columns and no times. The case names double as
// test names, hence letters, digits and underscores only.
INSTANTIATE_TEST_SUITE_P(
    Table, WrittenLog,
    ::testing::Values(LogCase{"codes", false, false, {QTime(10, 20, 30, 456), QTime(10, 20, 31, 0)}},
                      LogCase{"physical_with_decimal_commas", true, false, {QTime(10, 20, 30, 456), QTime(10, 20, 30, 956)}},
                      LogCase{"three_wire_columns", true, true, {QTime(8, 0, 0, 100)}},
                      LogCase{"over_midnight", false, false, {QTime(23, 59, 59, 900), QTime(0, 0, 0, 400)}},
                      LogCase{"header_only", false, false, {}}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(LogReaderTest, WhatIsNotALogIsRefusedAndBrokenRowsAreReadAsFarAsTheyGo)
{
    // A log needs its header line with at least one column; otherwise the whole file is refused
    // rather than read as empty.
    EXPECT_FALSE(readMeasurementLog({}).ok);
    EXPECT_FALSE(readMeasurementLog("just some text\r\nand more\r\n").ok);
    EXPECT_FALSE(readMeasurementLog(toCp1251(QStringLiteral("t\r\n\r\nВремя        \t\r\n"))).ok);  // no columns

    // A row without a valid time is skipped whole, while a bad cell costs only itself. Of these
    // six rows, "garbage" and hour 25 go and four stay.
    const QByteArray bytes = toCp1251(QStringLiteral("t\r\n\r\nВремя        \tUa\tUb\r\n"
                                                     "10:00:00,1\t1\t2\r\n"
                                                     "garbage\t3\t4\r\n"
                                                     "25:00:00,0\t5\t6\r\n"
                                                     "10:00:01,0\t7\r\n"
                                                     "10:00:02,0\tx\t1e999\r\n"
                                                     "10:00:03,0\t9,5"));  // cut short, no CR LF
    const LogReadResult read = readMeasurementLog(bytes);
    ASSERT_TRUE(read.ok);
    EXPECT_EQ(read.contents.columns, (QStringList{"Ua", "Ub"}));
    EXPECT_EQ(read.contents.skippedRows, 2u);
    ASSERT_EQ(read.contents.timesMs.size(), 4u);
    // Ten hours are 36000000 ms, and the tenth adds 100.
    EXPECT_EQ(read.contents.timesMs[0], 36000100);
    EXPECT_DOUBLE_EQ(read.contents.values[0][0], 1);
    // Indexes count the rows kept, so row 1 is the one stamped 10:00:01,0.
    EXPECT_DOUBLE_EQ(read.contents.values[0][1], 7);
    EXPECT_TRUE(std::isnan(read.contents.values[1][1]));  // missing cell
    EXPECT_TRUE(std::isnan(read.contents.values[0][2]));  // not a number
    EXPECT_TRUE(std::isnan(read.contents.values[1][2]));  // not finite
    // The last row has no line end and no second cell, but its first value is still read.
    EXPECT_DOUBLE_EQ(read.contents.values[0][3], 9.5);
}

// Hours, minutes and seconds need two digits each and must lie in range; the tenth may follow a
// comma or a point. 12:34:56.7 is 45296 s and 700 ms, so 45296700.
TEST(LogReaderTest, RowTimeStamps)
{
    EXPECT_EQ(logRowTimeMs("00:00:00,0"), 0);
    EXPECT_EQ(logRowTimeMs("23:59:59,9"), 86399900);
    EXPECT_EQ(logRowTimeMs("12:34:56.7"), 45296700);
    // Midnight is a valid 0, so failure is told by -1.
    for (const char* bad : {"", "1:00:00,0", "24:00:00,0", "10:60:00,0", "10:00:60,0", "aa:00:00,0", "10-00-00,0"})
        EXPECT_EQ(logRowTimeMs(QString::fromUtf8(bad)), -1) << bad;
}

}  // namespace
