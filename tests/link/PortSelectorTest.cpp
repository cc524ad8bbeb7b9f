/*
 * Checks how a PortSelector picks, opens and swaps the port held by the LinePort it is given. COM
 * names are mapped to pty paths, so opens succeed or fail for real without serial hardware.
 * openFirstWorking makes the first choice and switchTo the later ones; the outcome is read from
 * the selector's names, the LinePort itself and a count of set-up calls.
 */
#include "PortSelector.h"

#include "LinePort.h"
#include "PtyPeer.h"

#include <cerrno>

#include <gtest/gtest.h>

namespace {

// COM1..COM8 all lead nowhere until a test maps one of them to a pty of its own.
struct PortSelection : ::testing::Test {
    // The mapping lives outside the fixture, so it is cleared before and after a test; a leftover
    // path would name a pty whose PtyPeer is gone.
    PortSelection() { clearComPorts(); }
    ~PortSelection() override { clearComPorts(); }

    // port and setUps stand before selector, which is built from port and raises setUps in its
    // callback; reverse destruction lets both outlive it.
    LinePort port;
    int setUps = 0;
    PortSelector selector{port, [this] { ++setUps; }};
};

} // namespace

TEST_F(PortSelection, TheChoicesAreTheEightComNamesThenNone)
{
    EXPECT_EQ(PortSelector::portChoices(),
              (std::vector<std::string>{"COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7", "COM8", "НЕТ"}));
}

TEST_F(PortSelection, StartTakesTheFirstPortThatOpens)
{
    PtyPeer third;
    PtyPeer fifth;
    mapComPort(3, third.slavePath());
    mapComPort(5, fifth.slavePath());
    selector.openFirstWorking();
    EXPECT_EQ(selector.chosenName(), "COM3");
    EXPECT_EQ(selector.openName(), "COM3");
    EXPECT_EQ(port.openedName(), third.slavePath());
    EXPECT_EQ(selector.lastOpenError("COM1"), ENOENT) << "a port tried and failed is remembered";
    EXPECT_EQ(setUps, 0) << "the caller sets the line up after the start";
}

TEST_F(PortSelection, NoPortOpensAtStart)
{
    selector.openFirstWorking();
    EXPECT_EQ(selector.chosenName(), "НЕТ");
    EXPECT_EQ(selector.openName(), "НЕТ");
    EXPECT_FALSE(port.isOpen());
}

TEST_F(PortSelection, SwitchingOpensTheNewPortAndSetsItUp)
{
    PtyPeer first;
    PtyPeer second;
    mapComPort(1, first.slavePath());
    mapComPort(2, second.slavePath());
    selector.openFirstWorking();
    selector.switchTo("COM2");
    EXPECT_EQ(selector.openName(), "COM2");
    EXPECT_EQ(port.openedName(), second.slavePath());
    EXPECT_EQ(setUps, 1);

    // A port still held refuses a second open, as the EBUSY case below shows, so other gets in
    // only if COM1 was released.
    LinePort other;
    EXPECT_TRUE(other.open(first.slavePath())) << "the port left behind is closed";
}

TEST_F(PortSelection, TheSamePortAgainChangesNothing)
{
    PtyPeer first;
    mapComPort(1, first.slavePath());
    selector.openFirstWorking();
    selector.switchTo("COM1");
    EXPECT_EQ(selector.openName(), "COM1");
    EXPECT_EQ(setUps, 0) << "not reopened";
}

TEST_F(PortSelection, APortThatWillNotOpenFallsBackToTheOneInUse)
{
    PtyPeer first;
    PtyPeer busy;
    mapComPort(1, first.slavePath());
    mapComPort(4, busy.slavePath());
    // holder keeps COM4's pty open, which makes the selector's own open fail until holder closes
    // it.
    LinePort holder;
    ASSERT_TRUE(holder.open(busy.slavePath()));
    selector.openFirstWorking();

    selector.switchTo("COM4");
    EXPECT_EQ(selector.chosenName(), "COM1");
    EXPECT_EQ(selector.openName(), "COM1");
    EXPECT_EQ(port.openedName(), first.slavePath());
    EXPECT_EQ(setUps, 1) << "the port taken again is set up again";
    EXPECT_EQ(selector.lastOpenError("COM4"), EBUSY);
    EXPECT_NE(selector.toolTip("COM4").find("занят другой программой"), std::string::npos);

    holder.close();
    selector.switchTo("COM4");
    EXPECT_EQ(selector.openName(), "COM4");
    EXPECT_EQ(selector.lastOpenError("COM4"), 0) << "a later open clears the reason";
}

TEST_F(PortSelection, NoneClosesThePortAndAFailedSwitchFromNoneStaysClosed)
{
    PtyPeer first;
    mapComPort(1, first.slavePath());
    selector.openFirstWorking();
    selector.switchTo("НЕТ");
    EXPECT_EQ(selector.chosenName(), "НЕТ");
    EXPECT_EQ(selector.openName(), "НЕТ");
    EXPECT_FALSE(port.isOpen());

    // COM7 is unmapped and no port is in use to return to, so the choice goes back to НЕТ without
    // a set-up.
    selector.switchTo("COM7");
    EXPECT_EQ(selector.chosenName(), "НЕТ");
    EXPECT_FALSE(port.isOpen());
    EXPECT_EQ(setUps, 0);
}
