/*
 * Pins poll timing arithmetic with tables of cases: the shortest poll period for a number of
 * registers at a baud rate, and the parsing, totalling and printing of "hh : mm : ss" times. Rows
 * carry a label that is streamed into the assertion, so a failure tells which one broke. The tests
 * share no state and can run in any order.
 */
#include "PollTiming.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct PeriodCase {
    const char* name;
    unsigned registers;
    long baud;
    std::uint32_t ascii;
    std::uint32_t rtu;
};

TEST(PollTiming, MinimumPollPeriod)
{
    // The ASCII column fits t = (4 · registers + 44) · 10000 / baud in ms and the RTU column half
    // of t, each raised to the next multiple of 50. For 26 registers at 9600, t is 154.2, giving
    // 200, and its half is 77.1, giving 100.
    const PeriodCase cases[] = {
        {"TwentySixAt9600", 26, 9600, 200, 100},
        {"ThirtySevenAt9600", 37, 9600, 250, 150},
        {"TwentySixAt1200", 26, 1200, 1250, 650},
        {"ElevenAt19200", 11, 19200, 50, 50},
        {"NoRegistersAt115200", 0, 115200, 50, 50},
        // An exact multiple of 50 still moves up: t = 200 gives 250.
        {"ExactMultipleMovesUp", 39, 10000, 250, 150},
        // A baud text outside the table gives 0: computed as at the slowest rate, never divided by.
        {"BaudZeroTakenAsSlowest", 26, 0, 1250, 650},
        {"NegativeBaudTakenAsSlowest", 26, -9600, 1250, 650},
        {"LargestPollList", 255, 1200, 8900, 4450},
    };
    for (const PeriodCase& c : cases) {
        EXPECT_EQ(computeMinPollPeriod(c.registers, c.baud, false), c.ascii) << c.name;
        EXPECT_EQ(computeMinPollPeriod(c.registers, c.baud, true), c.rtu) << c.name;
    }
}

TEST(PollTiming, MinimumPollPeriodFromBaudText)
{
    EXPECT_EQ(computeMinPollPeriod(26, QStringLiteral("9600"), false), 200u);
    EXPECT_EQ(computeMinPollPeriod(26, QStringLiteral("1200"), true), 650u);
    // Neither this text nor "abc" holds a number, so both fall back to the slowest rate: the same
    // 650 and 1250 as for 1200 baud.
    EXPECT_EQ(computeMinPollPeriod(26, QString(), true), 650u);
    EXPECT_EQ(computeMinPollPeriod(26, QStringLiteral("abc"), false), 1250u);
}

struct RecordTimeCase {
    const char* name;
    const char* text;
    bool ok;
    int hours, minutes, seconds;
};

TEST(PollTiming, ParseRecordTime)
{
    const RecordTimeCase cases[] = {
        {"Default", "00 : 00 : 15", true, 0, 0, 15},
        {"Compact", "1:2:3", true, 1, 2, 3},
        {"Padded", "01 : 02 : 03", true, 1, 2, 3},
        {"UpperLimits", "24 : 60 : 60", true, 24, 60, 60},
        {"HoursAboveLimit", "25 : 00 : 00", false, 0, 0, 0},
        {"MinutesAboveLimit", "00 : 61 : 00", false, 0, 0, 0},
        {"SecondsAboveLimit", "00 : 00 : 61", false, 0, 0, 0},
        {"NoThirdField", "00 : 00", false, 0, 0, 0},
        {"NoColon", "12", false, 0, 0, 0},
        {"Empty", "", false, 0, 0, 0},
        {"EmptyHours", ": 00 : 15", false, 0, 0, 0},
        {"EmptyMinutes", "00 :: 15", false, 0, 0, 0},
        {"EmptySeconds", "00 : 00 :", false, 0, 0, 0},
        {"LettersReadAsZero", "ab : cd : ef", true, 0, 0, 0},
        {"NegativeParses", "-1 : 00 : 00", true, -1, 0, 0},
        {"ExtraFieldIgnored", "1:2:3:4", true, 1, 2, 3},
        {"DigitsUpToFirstOther", " 7x : 8y : 9z", true, 7, 8, 9},
    };
    for (const RecordTimeCase& c : cases) {
        const RecordTime t = parseRecordTime(QString::fromUtf8(c.text));
        EXPECT_EQ(t.ok, c.ok) << c.name;
        // The row's times are placeholders when parsing must fail, so they are compared only for
        // accepted texts.
        if (c.ok) {
            EXPECT_EQ(t.hours, c.hours) << c.name;
            EXPECT_EQ(t.minutes, c.minutes) << c.name;
            EXPECT_EQ(t.seconds, c.seconds) << c.name;
        }
    }
}

TEST(PollTiming, DurationsAndRemainingTime)
{
    EXPECT_EQ(parseRecordTime(QStringLiteral("00 : 00 : 15")).totalSeconds(), 15);
    // 60 minutes pass the parser and carry into the total: 60 · 60 + 45 = 3645.
    EXPECT_EQ(parseRecordTime(QStringLiteral("00 : 60 : 45")).totalSeconds(), 3645);
    EXPECT_EQ(parseRecordTime(QStringLiteral("24 : 00 : 00")).totalSeconds(), 86400);
    EXPECT_EQ(parseRecordTime(QStringLiteral("-1 : 00 : 00")).totalSeconds(), -3600);
    // Huge numbers saturate instead of overflowing.
    EXPECT_LT(parseRecordTime(QStringLiteral("-99999999999999 : 0 : 0")).totalSeconds(), 0);

    // Hours do not wrap at a day: 90060 s prints as 25 h 1 min, although the parser refuses 25
    // hours. Negative time left prints as zero.
    const std::pair<long long, const char*> remaining[] = {
        {15, "00 : 00 : 15"}, {3661, "01 : 01 : 01"}, {0, "00 : 00 : 00"}, {-5, "00 : 00 : 00"},
        {90060, "25 : 01 : 00"},
    };
    for (const auto& [secondsLeft, text] : remaining)
        EXPECT_EQ(formatRemainingTime(secondsLeft).toStdString(), text) << secondsLeft;
    EXPECT_EQ(formatRecordTime(0, 0, 15).toStdString(), "00 : 00 : 15");
}

} // namespace
