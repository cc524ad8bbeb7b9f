/*
 * Checks how addresses are turned into text and how a RegisterMap keeps its rows and their hidden
 * flags in step through append and clear.
 */
#include "RegisterMap.h"

#include <gtest/gtest.h>

namespace {

struct AddressCase {
    const char* what;
    unsigned value;
    bool trailingBlank;
    const char* expected;
};

// Higher bits are dropped, not rejected: 0x12345 becomes "0x2345", so the text keeps four digits.
// The optional blank follows the digits and is part of the result.
TEST(FormatAddress, FourUpperCaseDigitsAndOptionalBlank)
{
    const AddressCase cases[] = {
        {"zero", 0, false, "0x0000"},
        {"upper-case digits", 0x1F, false, "0x001F"},
        {"edited address carries one blank", 5, true, "0x0005 "},
        {"setup range", 0xFF11, false, "0xFF11"},
        {"only the low 16 bits", 0x12345, false, "0x2345"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatAddress(c.value, c.trailingBlank), QString::fromLatin1(c.expected)) << c.what;
}

// A flag of 0 means listed. append has to extend both lists and clear has to empty both, since a
// row and its flag share an index.
TEST(RegisterMapRows, ListedCountCountsRowsWithFlagZero)
{
    RegisterMap map;
    map.append({QStringLiteral("a"), QStringLiteral("0x0000"), QStringLiteral("2"), QStringLiteral("5000")}, 0);
    map.append({QStringLiteral("b"), QStringLiteral("0x0001"), QStringLiteral("2"), QStringLiteral("5000")}, 0);
    map.append({QStringLiteral("c"), QStringLiteral("0xFF00"), QStringLiteral("1"), QStringLiteral("5000")}, 1);
    EXPECT_EQ(map.registerRows.size(), 3);
    EXPECT_EQ(map.rowHidden.size(), 3);
    EXPECT_EQ(map.listedCount(), 2);
    map.clear();
    EXPECT_TRUE(map.registerRows.isEmpty());
    EXPECT_TRUE(map.rowHidden.isEmpty());
    EXPECT_EQ(map.listedCount(), 0);
}

} // namespace
