/*
 * Checks which differences are listed between two configurations. A table applies one change per
 * case to a copy of model 401's default configuration and compares the resulting list with the
 * expected one, order included; a separate test compares two models. Differences of the whole
 * configuration carry row -1, those of a row its index. Values are expected as the comparison
 * shows them, so an address edited to end in a blank appears without it.
 */
#include "ConfigCompare.h"
#include "DeviceModel.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

namespace {

using Field = ConfigDifference::Field;

}  // namespace

// Readable failures: the field's number, the row, and the two values.
void PrintTo(const ConfigDifference& d, std::ostream* os)
{
    *os << "{field " << static_cast<int>(d.field) << ", row " << d.row << (d.hiddenRow ? " hidden" : "") << ", \""
        << d.left.toStdString() << "\" / \"" << d.right.toStdString() << "\"}";
}

namespace {

// Model 401's default configuration as a file holds it: listed rows, then the hidden setup rows.
ConfigFileContents model401()
{
    // The braces hold address 1, link settings 0x15, cell size 2 and the network mode; the
    // left-hand values of the settings cases below come from them.
    return makeConfigFileContents(401, defaultRegisterMap(*findDeviceModel(401)), {1, 0x15, 2, NetworkMode::FourWire});
}

ConfigFileContents model100()
{
    return makeConfigFileContents(100, defaultRegisterMap(*findDeviceModel(100)), {1, 0x15, 2, NetworkMode::FourWire});
}

// Gives -1 when no row is hidden. The table below uses the result as an index, so model 401 must
// have a hidden row.
int firstHiddenRow(const ConfigFileContents& c)
{
    for (qsizetype i = 0; i < c.rows.size(); ++i) {
        if (c.rows[i].hiddenFlag != 0)
            return static_cast<int>(i);
    }
    return -1;
}

struct CompareCase {
    const char* what;
    std::function<void(ConfigFileContents&)> change;  // what the second configuration does differently
    QList<ConfigDifference> expected;
};

// gtest finds PrintTo by argument-dependent lookup, so it belongs in the namespace of CompareCase.
// Without it a failing case would be printed as raw bytes.
void PrintTo(const CompareCase& c, std::ostream* os)
{
    *os << c.what;
}

class CompareConfigurations : public ::testing::TestWithParam<CompareCase> { };

TEST_P(CompareConfigurations, ListsWhatDiffers)
{
    const ConfigFileContents left = model401();
    ConfigFileContents right = model401();
    GetParam().change(right);
    EXPECT_EQ(compareConfigurations(left, right), GetParam().expected);
}

const ConfigFileContents kModel401 = model401();
// Objects in one source file are initialised in order of definition, so this must stay below
// kModel401.
const int kHidden = firstHiddenRow(kModel401);

// Addresses and coefficients are compared by value: a trailing blank, or 1.0 for 1.000, is no
// difference. A row hidden on one side alone is reported as hidden, and the flag itself yields no
// entry. Dropping the last row gives one row count entry and none for the missing row.
INSTANTIATE_TEST_SUITE_P(
    Table, CompareConfigurations,
    ::testing::Values(
        CompareCase{"equal", [](ConfigFileContents&) {}, {}},
        CompareCase{"an edited address that is the same address", [](ConfigFileContents& c) { c.rows[0].address += ' '; }, {}},
        CompareCase{"a coefficient written with fewer decimals", [](ConfigFileContents& c) { c.rows[0].coefficient = "1.0"; }, {}},
        CompareCase{"one address", [](ConfigFileContents& c) { c.rows[2].address = "0x0100 "; },
                    {{Field::RowAddress, 2, false, "0x0002", "0x0100"}}},
        CompareCase{"one coefficient", [](ConfigFileContents& c) { c.rows[1].coefficient = "0.950"; },
                    {{Field::RowCoefficient, 1, false, "1.000", "0.950"}}},
        CompareCase{"one size", [](ConfigFileContents& c) { c.rows[3].size = "4"; },
                    {{Field::RowSize, 3, false, "2", "4"}}},
        CompareCase{"a hidden row", [](ConfigFileContents& c) { c.rows[kHidden].coefficient = "0.500"; },
                    {{Field::RowCoefficient, kHidden, true, kModel401.rows[kHidden].coefficient, "0.500"}}},
        CompareCase{"a row hidden in one of them only",
                    [](ConfigFileContents& c) { c.rows[0].hiddenFlag = 0x100; c.rows[0].size = "4"; },
                    {{Field::RowSize, 0, true, "2", "4"}}},
        CompareCase{"the line settings", [](ConfigFileContents& c) { c.settings.linkSettings = 0xD7; },
                    {{Field::LinkSettings, -1, false, "0x15", "0xD7"}}},
        CompareCase{"address, cell size and network mode",
                    [](ConfigFileContents& c) {
                        c.settings.address = 17;
                        c.settings.cellSize = 4;
                        c.settings.networkMode = NetworkMode::ThreeWire;
                    },
                    {{Field::DeviceAddress, -1, false, "1", "17"},
                     {Field::CellSize, -1, false, "2", "4"},
                     {Field::NetworkMode, -1, false, "0x10", "0x20"}}},
        CompareCase{"one row fewer", [](ConfigFileContents& c) { c.rows.removeLast(); },
                    {{Field::RowCount, -1, false, QString::number(kModel401.rows.size()),
                      QString::number(kModel401.rows.size() - 1)}}}));

TEST(CompareConfigurations, ADifferentModelShowsItsIdentifierRowCountAndRows)
{
    const ConfigFileContents left = model401();
    const ConfigFileContents right = model100();
    const QList<ConfigDifference> differences = compareConfigurations(left, right);
    // Ends the test before the two indexed reads if the list is too short for them.
    ASSERT_GE(differences.size(), 2);
    EXPECT_EQ(differences[0], (ConfigDifference{Field::DeviceId, -1, false, "401", "100"}));
    EXPECT_EQ(differences[1], (ConfigDifference{Field::RowCount, -1, false, QString::number(left.rows.size()),
                                                QString::number(right.rows.size())}));
    // Rows are compared place by place over the rows both have, and never beyond.
    for (const ConfigDifference& d : differences.mid(2)) {
        // Both models were built with the same settings, so after the identifier and the row count
        // just row entries may follow.
        EXPECT_GE(d.row, 0);
        EXPECT_LT(d.row, std::min(left.rows.size(), right.rows.size()));
    }
    EXPECT_TRUE(std::any_of(differences.begin(), differences.end(),
                            [](const ConfigDifference& d) { return d.field == Field::RowName; }))
        << "the two models list other parameters";
}

}  // namespace
