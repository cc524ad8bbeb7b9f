// Where the form shows each parameter and the captions that follow the display kind.

#include "ValueBoxes.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Gives UTF-8 text, which compares directly with the Cyrillic literals and stays readable when a
// check fails.
std::string s(const QString& text)
{
    return text.toStdString();
}

TEST(ValueBoxes, Captions)
{
    EXPECT_EQ(s(unitsToggleCaption(false)), "Код");
    EXPECT_EQ(s(unitsToggleCaption(true)), "Физ. ед");
    // The caption is looked up by control id, so the table's order is free; without this flag a
    // missing entry would skip both checks and pass.
    bool found = false;
    for (const GroupCaption& g : kGroupCaptions) {
        if (g.controlId == 1054) {
            found = true;
            EXPECT_STREQ(g.codeCaption, "Реактивная мощность");
            EXPECT_STREQ(g.physicalCaption, "Реактивная мощность (Q'),вар");
        }
    }
    EXPECT_TRUE(found);
    EXPECT_EQ(kParameterControls[22].valueBox, 1062);
    EXPECT_EQ(kParameterControls[22].label, 1036);
    EXPECT_EQ(kParameterControls[kFrequencyIndex].valueBox, 1053);
}

} // namespace
