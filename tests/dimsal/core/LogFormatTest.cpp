/*
 * Checks the text of a measurement log piece by piece: file name, title lines, header line, time
 * stamp and data row. Flag arrays built by a small helper choose the columns, and the header and
 * row tests expect the same layout from them: ascending index order, a tab after each column but
 * F, and CR LF at the end. The last test runs the display's own formatting first and passes its
 * texts to the row writer, tying the log to what is shown. Dates are fixed, so no result depends
 * on the clock.
 */
#include "LogFormat.h"

#include <gtest/gtest.h>

#include <QSet>

#include <string>

namespace {

// Converts to UTF-8, so the Cyrillic header can be compared with plain literals and a failure
// prints readable text.
std::string s(const QString& text)
{
    return text.toStdString();
}

// UTC keeps the hour and minute exactly as given, whatever time zone the tests run in.
QDateTime at(int year, int month, int day, int hour, int minute, int second, int msec = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second, msec), Qt::UTC);
}

// Sets the flags at the given indexes and leaves the others zero, so the order of the list has no
// effect.
ParamPresent present(std::initializer_list<int> indexes)
{
    ParamPresent flags{};
    for (int j : indexes)
        flags[static_cast<std::size_t>(j)] = 1;
    return flags;
}

// The name is day_month__hour_minute_second without a year: 13 December 04:10:14 gives
// 13_12__04_10_14.txt. Single digits are padded with a zero.
TEST(LogFormat, FileNameAndTitle)
{
    EXPECT_EQ(s(logFileName(at(2026, 12, 13, 4, 10, 14))), "13_12__04_10_14.txt");
    EXPECT_EQ(s(logFileName(at(2027, 1, 1, 0, 0, 0))), "01_01__00_00_00.txt");
    EXPECT_EQ(s(logFileName(at(2026, 7, 31, 23, 59, 59))), "31_07__23_59_59.txt");
    EXPECT_EQ(s(logFileTitle(QStringLiteral("/home/u/PlorinTXT/13_12__04_10_14.txt"))), "13_12__04_10_14.txt");
    // A name without a folder is its own title.
    EXPECT_EQ(s(logFileTitle(QStringLiteral("13_12__04_10_14.txt"))), "13_12__04_10_14.txt");
    // The title is followed by an empty line, so the column header starts on the third line of the
    // file.
    EXPECT_EQ(s(logTitleLines(QStringLiteral("13_12__04_10_14.txt"))), "13_12__04_10_14.txt\r\n\r\n");
}

TEST(LogFormat, UniqueNameKeepsOlderLogs)
{
    // This set stands in for the folder; the predicate captures it by reference and so sees names
    // inserted later.
    QSet<QString> taken;
    const auto exists = [&taken](const QString& name) { return taken.contains(name); };
    const QString name = QStringLiteral("/home/u/PlorinTXT/13_12__04_10_14.txt");
    EXPECT_EQ(uniqueLogName(name, exists), name);
    taken.insert(name);
    // The suffix goes before the extension and counts from 2; with _2 taken as well, the next call
    // moves on to _3.
    EXPECT_EQ(s(uniqueLogName(name, exists)), "/home/u/PlorinTXT/13_12__04_10_14_2.txt");
    taken.insert(QStringLiteral("/home/u/PlorinTXT/13_12__04_10_14_2.txt"));
    EXPECT_EQ(s(uniqueLogName(name, exists)), "/home/u/PlorinTXT/13_12__04_10_14_3.txt");
    // A predicate that never lets go cannot loop forever.
    EXPECT_FALSE(uniqueLogName(name, [](const QString&) { return true; }).isEmpty());
}

// One choice of columns and the exact header line it must give.
struct HeaderCase {
    const char* name;
    ParamPresent flags;
    const char* line;
};

// F, index 26, closes the line without a tab; any other last column leaves its tab before CR LF.
// Flags 27 and 31 are set in one case and must add nothing.
TEST(LogFormat, HeaderLine)
{
    const HeaderCase cases[] = {
        {"VoltageCurrentFrequency", present({0, 4, 26}), "Время        \tUa\tIa\tF\r\n"},
        {"WithoutFrequencyEndsInTab", present({0, 4}), "Время        \tUa\tIa\t\r\n"},
        {"PrimedNamesAndTotals", present({14, 22, 23}), "Время        \tP\tS\tQ'a\t\r\n"},
        {"SparesNeverWritten", present({26, 27, 31}), "Время        \tF\r\n"},
        {"Nothing", present({}), "Время        \t\r\n"},
    };
    for (const HeaderCase& c : cases)
        EXPECT_EQ(s(logHeaderLine(c.flags)), c.line) << c.name;

    // The expected line is built from indexes 0 to 25 in order, each name with its tab, then F, so
    // a swapped or missing name shows up here.
    std::string all = "Время        \t";
    for (const char* name : {"Ua", "Ub", "Uc", "Uo", "Ia", "Ib", "Ic", "Io", "Uab", "Ubc", "Uca", "Pa", "Pb",
                             "Pc", "P", "Qa", "Qb", "Qc", "Q", "Sa", "Sb", "Sc", "S", "Q'a", "Q'b", "Q'c"})
        all += std::string(name) + "\t";
    EXPECT_EQ(s(logHeaderLine(allParamsPresent())), all + "F\r\n");
}

// The list names F, Ia, Ua in that order, yet the header reads Ua, Ia, F: the list decides only
// which columns exist, never their place.
TEST(LogFormat, ColumnsFollowIndexOrderNotFileOrder)
{
    const QStringList fileOrder{QStringLiteral("Частота (f)"), QStringLiteral("2"),
                                QStringLiteral("Ток фазы A (Ia)"), QStringLiteral("2"),
                                QStringLiteral("Напряжение фазы A (Ua)"), QStringLiteral("2")};
    EXPECT_EQ(s(logHeaderLine(computeParamPresent(fileOrder, NetworkMode::FourWire))), "Время        \tUa\tIa\tF\r\n");
    // Three-wire: the phase columns go even though they are polled.
    EXPECT_EQ(s(logHeaderLine(computeParamPresent(fileOrder, NetworkMode::ThreeWire))), "Время        \tIa\tF\r\n");
}

// Hour and minute come from the first argument, second and tenths from the second: 07:05:59 with
// 04:05:00.999 gives 07:05:00,9. Tenths are cut, not rounded, so 99 ms is still ,0.
TEST(LogFormat, TimeStampTakesLocalHourAndMinuteAndUtcSecondAndTenths)
{
    EXPECT_EQ(s(logTimeStamp(at(2026, 12, 13, 4, 10, 15), at(2026, 12, 13, 4, 10, 15, 399))), "04:10:15,3\t");
    EXPECT_EQ(s(logTimeStamp(at(2026, 12, 13, 7, 5, 59), at(2026, 12, 13, 4, 5, 0, 999))), "07:05:00,9\t");
    EXPECT_EQ(s(logTimeStamp(at(2026, 12, 13, 0, 0, 0), at(2026, 12, 13, 0, 0, 0, 99))), "00:00:00,0\t");
}

// One row: the physical flag picks the array of texts to pass and is also handed to the row
// writer.
struct RowCase {
    const char* name;
    ParamPresent flags;
    bool physical;
    const char* row;
};

TEST(LogFormat, DataRows)
{
    std::array<QString, kValueBoxCount> code;
    std::array<QString, kValueBoxCount> physical;
    // Every box gets a filler first, so a column taken from a wrong index shows 1,000 or 5000
    // instead of the value set below.
    for (std::size_t j = 0; j < kValueBoxCount; ++j) {
        code[j] = QStringLiteral("5000");
        physical[j] = QStringLiteral("1.000");
    }
    physical[0] = QStringLiteral("57.735");
    physical[4] = QStringLiteral("5.000");
    physical[15] = QStringLiteral("-71.245");
    physical[22] = QStringLiteral("866.025");
    physical[26] = QStringLiteral("50.000");
    code[15] = QStringLiteral("-1234");

    // With physical display the decimal point becomes a comma, 57.735 to 57,735; codes have no
    // point and pass as they are.
    const RowCase cases[] = {
        {"CodeDisplay", present({0, 4, 26}), false, "04:10:15,3\t5000\t5000\t5000\r\n"},
        {"PhysicalDisplay", present({0, 4, 26}), true, "04:10:15,3\t57,735\t5,000\t50,000\r\n"},
        {"NegativeValue", present({15}), true, "04:10:15,3\t-71,245\t\r\n"},
        {"NegativeCode", present({15}), false, "04:10:15,3\t-1234\t\r\n"},
        {"WithoutFrequencyEndsInTab", present({0, 22}), true, "04:10:15,3\t57,735\t866,025\t\r\n"},
        {"NothingPresent", present({}), true, "04:10:15,3\t\r\n"},
    };
    // The two times differ in their seconds, 14 against 15.3, so the expected 15,3 can only come
    // from the UTC argument.
    const QDateTime local = at(2026, 12, 13, 4, 10, 14);
    const QDateTime utc = at(2026, 12, 13, 4, 10, 15, 300);
    for (const RowCase& c : cases)
        EXPECT_EQ(s(logRow(local, utc, c.flags, c.physical ? physical : code, c.physical)), c.row) << c.name;

    // Texts of the other kind (a switch of display under way) pass unchanged instead of losing a digit.
    EXPECT_EQ(s(logRow(local, utc, present({0, 26}), code, true)), "04:10:15,3\t5000\t5000\r\n");
}

TEST(LogFormat, RowsMatchTheDisplayedTexts)
{
    // The frequency code is a field of its own, not an entry of rawCodes, but its text lands at
    // index 26 like the other columns.
    MonitorValues values;
    values.rawCodes[0] = 5000;
    values.rawCodes[15] = -1234;
    values.frequencyCode = 5000;
    // The texts must be formatted before the row is made, since the row takes only texts: code
    // 5000 at index 0 has become 57.735 by then.
    values.formatTexts(true, ConversionFactors{});
    const QDateTime t = at(2026, 12, 13, 4, 10, 15, 300);
    EXPECT_EQ(s(logRow(t, t, present({0, 15, 26}), values.valueTexts, true)),
              "04:10:15,3\t57,735\t-71,245\t50,000\r\n");
    // Formatting again overwrites the same texts, so the unchanged codes now give 5000 and -1234.
    values.formatTexts(false, ConversionFactors{});
    EXPECT_EQ(s(logRow(t, t, present({0, 15, 26}), values.valueTexts, false)),
              "04:10:15,3\t5000\t-1234\t5000\r\n");
}

} // namespace
