// The trend as the program gets it: a module loaded from beside the program when "График" first
// opens. This test program does not link the trend itself, so what it opens is the module's.

#include "MonitorFixture.h"
#include "TrendModule.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QTemporaryDir>

namespace {

TEST(TrendModule, LoadsFromBesideTheProgramAndMakesTheWindow)
{
    testApp();
    ScriptedPrompter prompter;
    const TrendModule module = loadTrendModule(QStringLiteral(QZV_MONITOR_DIR));
    ASSERT_NE(module.maker, nullptr) << module.error.toStdString();
    std::unique_ptr<TrendView> view(module.maker(prompter, nullptr));
    ASSERT_NE(view->dialog(), nullptr);
    EXPECT_EQ(view->dialog()->windowTitle(), "График");
    ParamPresent present{};
    present[0] = true;
    view->setParameters(present);
    std::array<QString, kValueBoxCount> texts;
    texts.fill(QStringLiteral("1"));
    view->addValues(1000, texts, false);
    EXPECT_EQ(view->pointCount(), 1u) << "Ua is offered and checked";
}

TEST(TrendModule, AFolderWithoutItSaysWhy)
{
    const QTemporaryDir empty;
    const TrendModule module = loadTrendModule(empty.path());
    EXPECT_EQ(module.maker, nullptr);
    EXPECT_FALSE(module.error.isEmpty());
}

using TrendModuleMissing = MonitorFixture;

// Beside this test program there is no module: the window says so and goes on without the trend.
TEST_F(TrendModuleMissing, TheWindowSaysSoAndStaysUsable)
{
    dialog = std::make_unique<MonitorDialog>(prompter, clock);
    dialog->show();
    EXPECT_EQ(dialog->openTrendWindow(), nullptr);
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_TRUE(prompter.boxes[0].text.startsWith("Не удалось открыть график: ")) << prompter.boxes[0].text.toStdString();
    EXPECT_EQ(prompter.boxes[0].caption, "График");
    EXPECT_EQ(dialog->trendWindow(), nullptr);
    EXPECT_NE(dialog->openTrafficWindow(), nullptr);
}

}  // namespace
