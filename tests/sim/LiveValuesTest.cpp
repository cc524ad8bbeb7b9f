/*
 * Checks how a symbol is cut out of a parameter's name and what LiveValues gives for a symbol at a
 * time in seconds. Exact readings are mostly not pinned: the tests sample several times and check
 * ranges and the relations between values, such as power against its parts. Equal seeds must give
 * equal numbers, which keeps a simulated run repeatable.
 */
#include "LiveValues.h"

#include <gtest/gtest.h>

#include <cmath>

using sim::LiveValues;

TEST(ParameterSymbol, IsTheTextInTheLastParentheses)
{
    struct Case {
        const char* name;
        const char* symbol;
    };
    // A parenthesis that is opened but not closed gives an empty symbol, the same as a name
    // without one.
    const Case cases[] = {
        {"Действующее значение напряжения фазы A (Ua)", "Ua"},
        {"Действующее значение междуфазного напряжения (Uab)", "Uab"},
        {"Реактивная мощность фазы A (Q'a)", "Q'a"},
        {"Реактивная мощность трехфазной системы (Q')", "Q'"},
        {"Частота (f)", "f"},
        {"Активная энергия трехфазной системы прямое направление (Wp+)", "Wp+"},
        {"Коэффициент настройки частотомера", ""},
        {"Без скобки (Ua", ""},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sim::parameterSymbol(QString::fromUtf8(c.name)), c.symbol) << c.name;
}

TEST(LiveValues, SameSeedSameNumbersOtherSeedOthers)
{
    const LiveValues a(5), b(5), c(6);
    int differing = 0;
    for (double t : {0.0, 0.35, 7.0, 123.4}) {
        for (const char* s : {"Ua", "Ib", "Uca", "P", "Q'c", "f", "Wq+"}) {
            EXPECT_EQ(a.value(s, t), b.value(s, t)) << s << " at " << t;
            // Adds one for each pair that differs. Four times and seven symbols make 28 pairs, and
            // more than half must differ; single values may agree by chance.
            differing += a.value(s, t) != c.value(s, t);
        }
    }
    EXPECT_GT(differing, 14);
}

TEST(LiveValues, StayNearNominalAndConsistent)
{
    const LiveValues v(99);
    for (double t = 0; t < 120; t += 1.7) {
        SCOPED_TRACE(t);
        for (const char* s : {"Ua", "Ub", "Uc", "Ia", "Ib", "Ic", "Uab", "Ubc", "Uca", "Sa", "Sb", "Sc", "S"}) {
            // The band is 8 percent either side of 5000; the frequency below is held to 0.1
            // percent.
            EXPECT_GT(v.value(s, t), 4600) << s;
            EXPECT_LT(v.value(s, t), 5400) << s;
        }
        EXPECT_NEAR(static_cast<double>(v.value("f", t)), 5000.0, 5.0);
        EXPECT_LT(v.value("Uo", t), 200);
        for (const char* phase : {"a", "b", "c"}) {
            const double p = static_cast<double>(v.value(std::string("P") + phase, t));
            const double q = static_cast<double>(v.value(std::string("Q") + phase, t));
            const double s = static_cast<double>(v.value(std::string("S") + phase, t));
            EXPECT_GT(p, 0);
            EXPECT_GT(q, 0);
            // Active, reactive and apparent power form a right triangle: 3000 and 4000 would call
            // for 5000. The tolerance leaves room for rounding.
            EXPECT_NEAR(std::hypot(p, q), s, 2.0);
            EXPECT_NEAR(static_cast<double>(v.value(std::string("Q'") + phase, t)), q, 2.0);
        }
        // The three-phase value is the mean of the phases and not their sum, so it stays on the
        // same scale as each of them.
        const double total = static_cast<double>(v.value("Pa", t) + v.value("Pb", t) + v.value("Pc", t)) / 3.0;
        EXPECT_NEAR(static_cast<double>(v.value("P", t)), total, 1.0);
    }
}

TEST(LiveValues, EnergyCountersUseFiveBytesAndGrow)
{
    const LiveValues v(3);
    for (const char* s : {"Wp+", "Wp-", "Wq+", "Wq-"}) {
        SCOPED_TRACE(s);
        const std::int64_t early = v.value(s, 1.0);
        const std::int64_t late = v.value(s, 3600.0);
        EXPECT_GE(early, LiveValues::kEnergyBase);
        // Two to the 40th is the first value that five bytes cannot hold. The one is widened
        // before the shift, as a 32-bit int could not be shifted that far.
        EXPECT_LT(late, std::int64_t{1} << 40);
        EXPECT_GT(late, early);
    }
}

TEST(LiveValues, UnknownSymbolsAndSettingsRows)
{
    const LiveValues v(0);
    EXPECT_EQ(v.value("", 1.0), 0);
    EXPECT_EQ(v.value("S'x", 1.0), 0);
    // Starting with W is not enough to be an energy counter; an unknown symbol reads as zero.
    EXPECT_EQ(v.value("Wrst", 1.0), 0);
    EXPECT_EQ(v.value("te", 1.0), 1800);
}
