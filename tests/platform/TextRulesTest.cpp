/*
 * Checks three parsers that read a QString as an unsigned, a long and a double by the rules of
 * strtoul, strtol and atof. In the tables leading blanks are skipped, reading stops at the first
 * character that does not fit, and text without a number gives zero. The last test switches the
 * numeric locale of the whole process and sets it to C again before it judges the result.
 */
#include "TextRules.h"

#include <gtest/gtest.h>

#include <clocale>
#include <climits>

namespace {

struct HexCase {
    const char* what;
    const char* text;
    unsigned expected;
};

TEST(ParseHexText, ReadsLikeStrtoulBase16)
{
    // The overlong row needs 33 bits and expects the largest 32-bit value. Where unsigned long has
    // 64 bits, merely narrowing the result of strtoul would give 0x23456789 instead.
    const HexCase cases[] = {
        {"default form", "0x001F", 0x1F},
        {"edited form with trailing blank", "0x0005 ", 5},
        {"no prefix", "12", 0x12},
        {"capital X prefix", "0XFF00", 0xFF00},
        {"lower-case digits", "0xabcd", 0xABCD},
        {"stops at first non-digit", "0x12G4", 0x12},
        {"leading blanks skipped", "  0x10", 0x10},
        {"empty text", "", 0},
        {"letters a to f are digits", "abc-z", 0xABC},
        {"nothing hexadecimal", "zz", 0},
        {"prefix without digits reads the zero", "0x", 0},
        {"minus one wraps to the largest value", "-1", 0xFFFFFFFFu},
        {"overlong saturates", "0x123456789", 0xFFFFFFFFu},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseHexText(QString::fromLatin1(c.text)), c.expected) << c.what;
}

struct DecimalCase {
    const char* what;
    const char* text;
    long expected;
};

TEST(ParseDecimalText, ReadsLikeStrtol)
{
    // The limits come from climits because the width of long differs between platforms.
    const DecimalCase cases[] = {
        {"plain", "5", 5},
        {"two digits are decimal", "10", 10},
        {"stops at first non-digit", "12abc", 12},
        {"leading blanks and sign", "  -7", -7},
        {"plus sign", "+3", 3},
        {"not a number", "abc", 0},
        {"empty", "", 0},
        {"saturates high", "99999999999999999999999", LONG_MAX},
        {"saturates low", "-99999999999999999999999", LONG_MIN},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseDecimalText(QString::fromLatin1(c.text)), c.expected) << c.what;
}

struct RealCase {
    const char* what;
    const char* text;
    double expected;
};

TEST(ParseRealText, ReadsLikeAtofInTheCLocale)
{
    const RealCase cases[] = {
        {"integer", "5000", 5000.0},
        {"three decimals", "1.234", 1.234},
        {"stops at a comma", "1,5", 1.0},
        {"leading blanks and sign", " -2.5", -2.5},
        {"exponent", "1e3", 1000.0},
        {"not a number", "abc", 0.0},
        {"empty", "", 0.0},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(parseRealText(QString::fromLatin1(c.text)), c.expected) << c.what;
}

TEST(ParseRealText, IgnoresTheProcessLocale)
{
    // Qt programs adopt the environment's locale; a decimal comma there must not change how a
    // coefficient text reads. Only locales present on the machine can be tried.
    const char* candidates[] = {"ru_RU.UTF-8", "de_DE.UTF-8", "ru_RU.utf8", "de_DE.utf8"};
    const char* chosen = nullptr;
    for (const char* name : candidates) {
        // A null result means the locale is not installed and leaves the current one in force, so
        // skipping the test has nothing to undo.
        if (std::setlocale(LC_NUMERIC, name)) {
            chosen = name;
            break;
        }
    }
    if (!chosen)
        GTEST_SKIP() << "no locale with a decimal comma installed";
    const double value = parseRealText(QStringLiteral("1.5"));
    // Reset before the check, since the setting would otherwise carry over into later tests in
    // this process.
    std::setlocale(LC_NUMERIC, "C");
    EXPECT_DOUBLE_EQ(value, 1.5);
}

} // namespace
