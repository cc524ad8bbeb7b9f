/*
 * Follows a reply on its way to the screen texts. The poll list, alternating row names and byte
 * sizes, tells the decoder where each register lies; matched rows fill raw codes by index, power
 * factors and sequence currents are derived from those codes, and formatting turns the numbers
 * into physical values or plain codes. The steps share one MonitorValues object and build on each
 * other, so the tests run them in that order or set the codes directly to enter midway.
 */
#include "Values.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <set>
#include <string>

namespace {

std::string s(const QString& text)
{
    return text.toStdString();
}

// The 26 coded parameters in index order, as the configuration tool names them, each 2 bytes.
QStringList standardPollList()
{
    QStringList list;
    // Each parameter adds two entries, name then size. The short name stands right before a
    // closing parenthesis because matching depends on it, and rows follow index order, so row j
    // lands in raw code j.
    for (int j = 0; j < kCodeCount; ++j)
        list << QStringLiteral("Параметр (%1)").arg(kShortNames[static_cast<std::size_t>(j)]) << QStringLiteral("2");
    return list;
}

// Lays out what the decoder expects: two header bytes, then the registers from position 2, high
// byte first, in poll-list order. 1000 becomes 0x03, 0xE8. There is no byte count in between; one
// would shift every row by a byte.
Bytes replyWithWords(const std::vector<std::uint16_t>& words)
{
    Bytes reply{0x01, 0x04};
    for (std::uint16_t w : words) {
        reply.push_back(static_cast<std::uint8_t>(w >> 8));
        reply.push_back(static_cast<std::uint8_t>(w & 0xFF));
    }
    return reply;
}

TEST(Values, ShortNamesAreTheThirtyTwoFixedTexts)
{
    // The position in this table is the index j used throughout: 0–3 phase voltages and Uo, 4–7
    // currents, 8–10 line voltages, 11–22 powers, 23–25 primed reactive powers. The name f fills
    // 26 to 31.
    const char* expected[] = {"Ua", "Ub", "Uc", "Uo", "Ia", "Ib", "Ic", "Io", "Uab", "Ubc", "Uca",
                              "Pa", "Pb", "Pc", "P", "Qa", "Qb", "Qc", "Q", "Sa", "Sb", "Sc", "S",
                              "Q'a", "Q'b", "Q'c", "f", "f", "f", "f", "f", "f"};
    for (int j = 0; j < kParameterCount; ++j)
        EXPECT_EQ(s(kShortNames[static_cast<std::size_t>(j)]), expected[j]) << j;
}

struct MatchCase {
    const char* name;
    const char* rowName;
    std::optional<int> index;
};

TEST(Values, MatchShortName)
{
    // A short name counts only when a closing parenthesis follows it at once. In (Uab) the text Ua
    // is followed by b, so index 0 is passed over and Uab gives 8; in (Q') an apostrophe follows
    // the Q, so nothing matches. (f) gives 26, the first of its six equal names.
    const MatchCase cases[] = {
        {"PhaseVoltage", "Действующее значение напряжения фазы A (Ua)", 0},
        {"LineVoltageNotItsPrefix", "Действующее значение междуфазного напряжения (Uab)", 8},
        {"LineVoltageCa", "Действующее значение междуфазного напряжения (Uca)", 10},
        {"ZeroSequenceVoltage", "Напряжение нулевой последовательности (Uo)", 3},
        {"Current", "Действующее значение тока фазы B (Ib)", 5},
        {"TotalActivePower", "Активная мощность трехфазной системы (P)", 14},
        {"TotalApparentPower", "Полная мощность трехфазной системы (S)", 22},
        {"PrimedReactivePerPhase", "Реактивная мощность фазы A (Q'a)", 23},
        {"Frequency", "Частота (f)", 26},
        {"PrimedTotalReactiveHasNoBox", "Реактивная мощность трехфазной системы (Q')", std::nullopt},
        {"PrimedApparentHasNoBox", "Полная мощность фазы A (S'a)", std::nullopt},
        {"EnergyRow", "Активная энергия прямого направления (Ep+)", std::nullopt},
        {"NoClosingParenthesis", "Напряжение Ua", std::nullopt},
        {"CaseSensitive", "Напряжение (ua)", std::nullopt},
        // Only the first occurrence of a name is looked at.
        {"OnlyFirstOccurrenceCounts", "Ua фазы (Ua)", std::nullopt},
        {"Empty", "", std::nullopt},
    };
    for (const MatchCase& c : cases)
        EXPECT_EQ(matchShortName(QString::fromUtf8(c.rowName)), c.index) << c.name;
}

TEST(Values, ParamPresentMasks)
{
    const QStringList all = standardPollList() << QStringLiteral("Частота (f)") << QStringLiteral("2");

    const ParamPresent fourWire = computeParamPresent(all, NetworkMode::FourWire);
    for (int j = 0; j <= kFrequencyIndex; ++j)
        EXPECT_EQ(fourWire[static_cast<std::size_t>(j)], j == 22 ? 0 : 1) << "four-wire " << j;

    const ParamPresent threeWire = computeParamPresent(all, NetworkMode::ThreeWire);
    // What three-wire hides even though it is polled: phase voltages, Uo, Io and the per-phase
    // powers. Phase currents, line voltages, totals and frequency remain, including S at 22, the
    // one parameter that four-wire hides.
    const std::set<int> phaseOnly{0, 1, 2, 3, 7, 11, 12, 13, 15, 16, 17, 19, 20, 21, 23, 24, 25};
    for (int j = 0; j <= kFrequencyIndex; ++j)
        EXPECT_EQ(threeWire[static_cast<std::size_t>(j)], phaseOnly.count(j) ? 0 : 1) << "three-wire " << j;

    // A three-wire file polling Ua and Ia shows Ia only.
    const ParamPresent uaIa = computeParamPresent(
        {QStringLiteral("Напряжение (Ua)"), QStringLiteral("2"), QStringLiteral("Ток (Ia)"), QStringLiteral("2")},
        NetworkMode::ThreeWire);
    for (int j = 0; j < kParameterCount; ++j)
        EXPECT_EQ(uaIa[static_cast<std::size_t>(j)], j == 4 ? 1 : 0) << j;

    // Nothing loaded yet: every box turns black.
    for (std::uint8_t flag : computeParamPresent({}, NetworkMode::FourWire))
        EXPECT_EQ(flag, 0);
    for (std::uint8_t flag : allParamsPresent())
        EXPECT_EQ(flag, 1);
    // Size texts are never taken for names, even when they would match.
    EXPECT_EQ(computeParamPresent({QStringLiteral("x"), QStringLiteral("(Ia)")}, NetworkMode::FourWire)[4], 0);
}

struct BigEndianCase {
    const char* name;
    std::uint8_t size;
    std::uint8_t position;
    std::uint32_t value;
};

TEST(Values, ReadBigEndian)
{
    const Bytes bytes{0x01, 0x04, 0x13, 0x88, 0x00, 0x0A, 0xFF, 0x2D};
    // The result behaves like a 32-bit shift register: a fifth byte pushes out the first, so 13 88
    // 00 0A FF leaves 0x88000AFF. Bytes past the end still shift in a 0: from position 7, 2D gives
    // 0x2D00.
    const BigEndianCase cases[] = {
        {"SizeZero", 0, 2, 0},
        {"OneByte", 1, 2, 0x13},
        {"TwoBytes", 2, 2, 0x1388},
        {"FourBytes", 4, 2, 0x1388000A},
        {"FifthByteShiftsTheFirstOut", 5, 2, 0x88000AFF},
        {"LastTwoBytes", 2, 6, 0xFF2D},
        {"MissingBytesReadAsZero", 2, 7, 0x2D00},
        {"EntirelyBeyondTheEnd", 2, 200, 0},
    };
    for (const BigEndianCase& c : cases)
        EXPECT_EQ(readBigEndian(c.size, c.position, bytes), c.value) << c.name;

    // The position is an 8-bit counter: after 255 it reads byte 0 again.
    Bytes big(256, 0);
    // With 256 bytes in the buffer, a position that ran on to 256 would read a 0 and give 0xAB00
    // instead.
    big[255] = 0xAB;
    big[0] = 0xCD;
    EXPECT_EQ(readBigEndian(2, 255, big), 0xABCDu);
}

TEST(Values, DecodeStandardPollList)
{
    std::vector<std::uint16_t> words;
    for (int j = 0; j < kCodeCount; ++j)
        words.push_back(static_cast<std::uint16_t>(1000 + j));
    // -1234 travels as 0xFB2E and must come back as a signed 16-bit number, not as 64302.
    words[15] = static_cast<std::uint16_t>(-1234);
    MonitorValues values;
    values.decodeValues(standardPollList(), replyWithWords(words));
    for (int j = 0; j < kCodeCount; ++j)
        EXPECT_EQ(values.rawCodes[static_cast<std::size_t>(j)], j == 15 ? -1234 : 1000 + j) << j;
    EXPECT_EQ(values.frequencyCode, 0.0);
}

TEST(Values, FrequencyOfAThirtyOneRowListComesFromTheLastTwoBytes)
{
    QStringList list = standardPollList();
    list << QStringLiteral("Реактивная мощность трехфазной системы (Q')") << QStringLiteral("2")
         << QStringLiteral("Полная мощность фазы A (S'a)") << QStringLiteral("2")
         << QStringLiteral("Полная мощность фазы B (S'b)") << QStringLiteral("2")
         << QStringLiteral("Полная мощность фазы C (S'c)") << QStringLiteral("2")
         << QStringLiteral("Частота (f)") << QStringLiteral("2");
    // After the 2 header bytes, f lies at 2 + 30 · 2 = 62, reached only if the four rows without a
    // box still advance the position. The filler 7 exposes a read from a wrong row.
    std::vector<std::uint16_t> words(31, 7);
    words[26] = 4321;  // Q'
    words[30] = 5000;  // f
    MonitorValues values;
    values.decodeValues(list, replyWithWords(words));
    EXPECT_EQ(values.frequencyCode, 5000.0);
    EXPECT_EQ(values.rawCodes[18], 7);  // Q is not confused with Q'
}

TEST(Values, DecodeSizesSkipsAndShortReplies)
{
    MonitorValues values;
    values.rawCodes[4] = 77;  // Ia is not polled below and keeps its code
    const QStringList list{QStringLiteral("Энергия (Ep)"), QStringLiteral("4"),  // skipped, 4 bytes
                           QStringLiteral("Напряжение (Ua)"), QStringLiteral("4"),
                           QStringLiteral("Частота (f)"), QStringLiteral("4"),
                           QStringLiteral("Напряжение (Ub)"), QStringLiteral("2")};
    // By position: the energy takes 2–5, Ua 6–9, f 10–13 and Ub 14–15, of which 15 is missing.
    // Ua's 0x00018813 is cut to 0x8813, which is -30701 as a signed code; Ub reads 0x13 and then a
    // supplied 0.
    const Bytes reply{0x01, 0x04,
                      0xAA, 0xBB, 0xCC, 0xDD,   // energy
                      0x00, 0x01, 0x88, 0x13,   // Ua: only the low 16 bits count
                      0xFF, 0xFF, 0xFF, 0xFE,   // f: all 32 bits, signed
                      0x13};                    // Ub: one byte short
    values.decodeValues(list, reply);
    EXPECT_EQ(values.rawCodes[0], static_cast<std::int16_t>(0x8813));
    EXPECT_EQ(values.frequencyCode, -2.0);
    EXPECT_EQ(values.rawCodes[1], 0x1300);
    EXPECT_EQ(values.rawCodes[4], 77);

    // An exception reply reaching the decoder by mistake yields zeros, not stray memory.
    values.decodeValues(list, Bytes{0x01, 0x84, 0x00, 0x00});
    // Ua starts at position 6, past the end of this 4-byte reply, so it reads 0 and replaces the
    // code left by the first decode.
    EXPECT_EQ(values.rawCodes[0], 0);
    EXPECT_EQ(values.frequencyCode, 0.0);
}

TEST(Values, RoundToInteger)
{
    // Halves go away from zero, so -0.5 gives -1. Values beyond 64 bits stop at the limits and NaN
    // becomes 0, since converting such a double directly is undefined in C++.
    const std::pair<double, long long> cases[] = {
        {2.5, 3}, {2.49, 2}, {-2.7, -3}, {-2.2, -2}, {0.0, 0}, {-0.5, -1}, {57734.99999, 57735},
        {std::nan(""), 0}, {1e300, LLONG_MAX}, {-1e300, LLONG_MIN},
    };
    for (const auto& [x, expected] : cases)
        EXPECT_EQ(roundToInteger(x), expected) << x;
}

struct DisplayCase {
    const char* name;
    int j;
    std::int16_t code;
    const char* physical;
    const char* code_text;
};

TEST(Values, PhysicalAndCodeDisplay)
{
    const DisplayCase cases[] = {
        {"PhaseVoltage", 0, 5000, "57.735", "5000"},
        {"Current", 4, 5000, "5.000", "5000"},
        {"LineVoltage", 8, 5000, "100.000", "5000"},
        {"PhasePower", 11, 5000, "288.675", "5000"},
        {"TotalPower", 14, 5000, "866.025", "5000"},
        {"NegativeReactive", 15, -1234, "-71.245", "-1234"},
        {"SmallestCode", 0, 1, "0.012", "1"},
        {"TotalApparent", 22, 5000, "866.025", "5000"},
        {"PrimedReactive", 25, 5000, "288.675", "5000"},
    };
    const ConversionFactors factors;
    for (const DisplayCase& c : cases) {
        MonitorValues values;
        values.rawCodes[static_cast<std::size_t>(c.j)] = c.code;
        values.formatTexts(true, factors);
        EXPECT_EQ(s(values.valueTexts[static_cast<std::size_t>(c.j)]), c.physical) << c.name;
        values.formatTexts(false, factors);
        EXPECT_EQ(s(values.valueTexts[static_cast<std::size_t>(c.j)]), c.code_text) << c.name;
        // Formatting in either display must leave the raw code as it was, since the next
        // formatting starts from it.
        EXPECT_EQ(values.rawCodes[static_cast<std::size_t>(c.j)], c.code) << c.name;
    }
}

TEST(Values, FrequencyRule)
{
    // The divisor follows the size of the code: 1 below 100, 10 for 101–999, 100 for 1001–9999 and
    // 1000 from 10000 up, which brings 50, 500, 5000 and 50000 all to 50.000. The exact codes 100
    // and 1000 are divided by 1000.
    const std::pair<double, const char*> cases[] = {
        {99, "99.000"},   {100, "0.100"},    {101, "10.100"}, {999, "99.900"},  {1000, "1.000"},
        {1001, "10.010"}, {9999, "99.990"},  {10000, "10.000"}, {50, "50.000"}, {500, "50.000"},
        {5000, "50.000"}, {50000, "50.000"}, {0, "0.000"},     {-5, "-5.000"},
    };
    const ConversionFactors factors;
    for (const auto& [code, text] : cases) {
        MonitorValues values;
        values.frequencyCode = code;
        values.formatTexts(true, factors);
        EXPECT_EQ(s(values.valueTexts[kFrequencyIndex]), text) << code;
        values.formatTexts(false, factors);
        EXPECT_EQ(s(values.valueTexts[kFrequencyIndex]), QString::number(code).toStdString()) << code;
    }
}

TEST(Values, PowerFactors)
{
    struct Case {
        std::int16_t p, s;
        double factor;
    };
    // The factor is P / S limited to ±1: 6000 / 5000 = 1.2 gives 1, and S = 0 gives 0. Both codes
    // have the same scale, so their plain ratio is enough.
    const Case cases[] = {{3000, 5000, 0.6}, {100, 0, 0.0}, {6000, 5000, 1.0}, {-6000, 5000, -1.0},
                          {-2500, 5000, -0.5}};
    for (const Case& c : cases) {
        MonitorValues values;
        values.rawCodes[12] = c.p;  // Pb
        values.rawCodes[20] = c.s;  // Sb
        values.computeDerived(0.001);
        EXPECT_DOUBLE_EQ(values.powerFactors[1], c.factor) << c.p << "/" << c.s;
        EXPECT_EQ(values.powerFactors[0], 0.0);
        values.formatTexts(false, ConversionFactors{});
        EXPECT_EQ(s(values.powerFactorTexts[1]), s(QString::asprintf("%.3f", c.factor)));
    }
}

TEST(Values, SequenceCurrents)
{
    MonitorValues values;
    // Balanced phases: all positive sequence, no negative sequence.
    values.rawCodes[4] = values.rawCodes[5] = values.rawCodes[6] = 5000;
    // The argument is amperes per code: 5000 · 0.001 = 5 A in each phase. By the formula worked
    // further down, Ia / 2 and y are both 2.5 and x is 0, so I1 = 2.5 + 2.5 and I2 = 2.5 - 2.5.
    values.computeDerived(0.001);
    EXPECT_NEAR(values.positiveSequenceCurrent, 5.0, 1e-9);
    EXPECT_NEAR(values.negativeSequenceCurrent, 0.0, 1e-6);
    values.formatTexts(true, ConversionFactors{});
    EXPECT_EQ(s(values.positiveSequenceText), "5.000");
    EXPECT_EQ(s(values.negativeSequenceText), "0.000");
    values.formatTexts(false, ConversionFactors{});
    EXPECT_EQ(s(values.positiveSequenceText), "5");

    // 3, 4, 5 A: a right triangle, so H = 576 and both currents follow in closed form.
    values.rawCodes[4] = 3;
    values.rawCodes[5] = 4;
    values.rawCodes[6] = 5;
    values.computeDerived(1.0);
    // Worked by hand: x = √3 (16 - 25) / 18, y = √3 · 24 / 18, I1 = |(1.5 + y, x)|, I2 = |(1.5 - y, x)|.
    EXPECT_NEAR(values.positiveSequenceCurrent, 3.9066016643124546, 1e-12);
    // Here x = -0.8660 and y = 2.3094, so I1 = √(3.8094² + 0.75) and I2 = √(0.8094² + 0.75).
    EXPECT_NEAR(values.negativeSequenceCurrent, 1.1853818385051391, 1e-12);
    // Physical display keeps the rounded values.
    values.formatTexts(true, ConversionFactors{});
    // Unlike raw codes, these numbers are overwritten by physical formatting: 3.9066 becomes
    // 3.907, so exact values must be read before it.
    EXPECT_DOUBLE_EQ(values.positiveSequenceCurrent, 3.907);

    // No current in phase A: both are 0 (no division by zero).
    values.rawCodes[4] = 0;
    // The 18 in the worked case is 6 · Ia, so Ia = 0 would divide by zero even though Ib and Ic
    // are still 4 and 5.
    values.computeDerived(1.0);
    EXPECT_EQ(values.positiveSequenceCurrent, 0.0);
    EXPECT_EQ(values.negativeSequenceCurrent, 0.0);
}

TEST(Values, ResetZeroesNumbersAndOnlyTheFrequencyText)
{
    MonitorValues values;
    values.rawCodes[0] = 5000;
    values.frequencyCode = 5000;
    values.powerFactors = {0.5, 0.5, 0.5};
    values.positiveSequenceCurrent = values.negativeSequenceCurrent = 1;
    // Texts are made before the reset so that a stale one is there to be found afterwards.
    values.formatTexts(false, ConversionFactors{});
    values.resetValues();
    EXPECT_EQ(values.rawCodes[0], 0);
    EXPECT_EQ(values.frequencyCode, 0.0);
    EXPECT_EQ(values.powerFactors[2], 0.0);
    EXPECT_EQ(values.positiveSequenceCurrent, 0.0);
    EXPECT_EQ(s(values.valueTexts[kFrequencyIndex]), "0.000");
    EXPECT_EQ(s(values.valueTexts[0]), "5000");  // until the next formatting
    values.formatTexts(false, ConversionFactors{});
    EXPECT_EQ(s(values.valueTexts[0]), "0");
    EXPECT_EQ(s(values.valueTexts[kFrequencyIndex]), "0");
    EXPECT_EQ(s(values.spareTexts[0]), "0");
    values.formatTexts(true, ConversionFactors{});
    EXPECT_EQ(s(values.spareTexts[4]), "0.000");
}

TEST(Values, ConversionFactors)
{
    ConversionFactors f;
    // The initial factors fit nominal values of 100 V and 5 A at code 5000: 100 / 5000 = 0.02 and
    // 5 / 5000 = 0.001. Those involving √3 are rounded to six decimals.
    EXPECT_EQ(f.kPhaseVoltage, 0.011547);
    EXPECT_EQ(f.kLineVoltage, 0.02);
    EXPECT_EQ(f.kCurrent, 0.001);
    EXPECT_EQ(f.kPhasePower, 0.057735);
    EXPECT_EQ(f.kTotalPower, 0.173205);

    // A current change leaves the voltage factors at their initial values.
    f.setNominalCurrent(2.5);
    EXPECT_DOUBLE_EQ(f.kCurrent, 0.0005);
    EXPECT_EQ(f.kPhaseVoltage, 0.011547);
    EXPECT_EQ(f.kLineVoltage, 0.02);
    // The power scale depends on both nominals: 100 / √3 · 2.5 / 5000. It is now computed in full
    // precision, while the untouched phase voltage factor is still the rounded 0.011547.
    EXPECT_DOUBLE_EQ(f.kPhasePower, 0.02886751345948129);

    f.setNominalVoltage(380);
    // 380 / 5000 = 0.076, divided by √3 for a phase. Total power takes √3 · 380 · 2.5 / 5000, so
    // the current set earlier still counts.
    EXPECT_DOUBLE_EQ(f.kLineVoltage, 0.076);
    EXPECT_DOUBLE_EQ(f.kPhaseVoltage, 0.04387862045841156);
    EXPECT_DOUBLE_EQ(f.kTotalPower, 0.3290896534380867);
    EXPECT_DOUBLE_EQ(f.kCurrent, 0.0005);

    // Together the five lists hold each index from 0 to 25 once; frequency is scaled by its own
    // rule and is left out.
    const int phaseVoltage[] = {0, 1, 2, 3}, current[] = {4, 5, 6, 7}, line[] = {8, 9, 10},
              total[] = {14, 18, 22}, phasePower[] = {11, 12, 13, 15, 16, 17, 19, 20, 21, 23, 24, 25};
    for (int j : phaseVoltage) EXPECT_EQ(f.factorFor(j), f.kPhaseVoltage) << j;
    for (int j : current) EXPECT_EQ(f.factorFor(j), f.kCurrent) << j;
    for (int j : line) EXPECT_EQ(f.factorFor(j), f.kLineVoltage) << j;
    for (int j : total) EXPECT_EQ(f.factorFor(j), f.kTotalPower) << j;
    for (int j : phasePower) EXPECT_EQ(f.factorFor(j), f.kPhasePower) << j;
}

} // namespace

TEST(Values, ANewPollListIsDecodedByItsOwnRows)
{
    // The same values object across a file load: the second list's rows, not the first's.
    MonitorValues values;
    values.decodeValues({QStringLiteral("Действующее значение напряжения фазы A (Ua)"), QStringLiteral("2")},
                        replyWithWords({111}));
    EXPECT_EQ(values.rawCodes[0], 111);

    QStringList swapped{QStringLiteral("Действующее значение силы тока фазы A (Ia)"), QStringLiteral("2"),
                        QStringLiteral("Действующее значение напряжения фазы A (Ua)"), QStringLiteral("2")};
    // Ia now lies at position 2 and Ua at 4. A layout kept from the first list would read Ua from
    // position 2 and give 222.
    values.decodeValues(swapped, replyWithWords({222, 333}));
    EXPECT_EQ(values.rawCodes[4], 222);
    EXPECT_EQ(values.rawCodes[0], 333);

    swapped[1] = QStringLiteral("4");  // same names, a changed size moves the next row
    // Ia spans positions 2–5, holding 0x000001BC, and Ua moves to 6. With the old size Ua would
    // read 444 instead of 555.
    values.decodeValues(swapped, replyWithWords({0, 444, 555}));
    EXPECT_EQ(values.rawCodes[4], 444);  // the low 16 bits of the 4-byte Ia register
    EXPECT_EQ(values.rawCodes[0], 555);
}
