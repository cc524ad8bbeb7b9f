// The monitor on lines behind the network: qzv-sim serving its line as a serial device server
// (tcp://) or as a Modbus TCP gateway (modbus-tcp://) behind COM1. Polling shows the values, and
// a server that goes away ends polling with the box of a reply that never came, as a simulator
// on a pty that is killed does.

#include "MonitorFixture.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

struct Line {
    const char* name;
    std::vector<std::string> sim;
    std::uint8_t link;   // the configuration file's line settings byte
    const char* scheme;  // how the simulator names its line
    // A reply that reached the line before its server went is still there to be read. Not on a
    // pty: the terminal hung up gives nothing more.
    bool replyOutlivesTheServer;
};

void PrintTo(const Line& line, std::ostream* out)
{
    *out << line.name;
}

class LineGoesAway : public MonitorFixture, public ::testing::WithParamInterface<Line> { };

TEST_P(LineGoesAway, PollsThenTheFailedReplyStopsPollingWithItsBox)
{
    const Line& line = GetParam();
    auto sim = std::make_unique<SimProcess>(line.sim);
    ASSERT_EQ(sim->devicePath().rfind(line.scheme, 0), 0u) << sim->devicePath();
    mapComPort(1, sim->devicePath());
    open();
    loadConfig(300, line.link);
    ASSERT_TRUE(prompter.boxes.empty()) << prompter.boxes[0].text.toStdString();
    EXPECT_EQ(session().line().port().openedName(), sim->devicePath());

    control<QPushButton>(1094)->click();
    for (int i = 0; i < 3; ++i) {
        tick();
        ASSERT_TRUE(prompter.boxes.empty()) << prompter.boxes[0].text.toStdString();
    }
    EXPECT_EQ(control<QLineEdit>(1051)->text(), "3");
    EXPECT_EQ(control<QLineEdit>(1052)->text(), "3");
    EXPECT_NE(control<QLineEdit>(1015)->text(), "0");  // Ia polled from the simulator
    EXPECT_EQ(control<QLineEdit>(1015)->text(), session().readings().values().valueTexts[4]);

    // The server goes once its reply to the request in flight is on the line.
    waitForReply(session());
    sim.reset();
    QString replies = QStringLiteral("3");
    if (line.replyOutlivesTheServer) {
        tickNow();
        ASSERT_TRUE(prompter.boxes.empty()) << prompter.boxes[0].text.toStdString();
        replies = QStringLiteral("4");
        EXPECT_EQ(control<QLineEdit>(1051)->text(), replies);
    }
    // The request after it draws nothing.
    tickNow();
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(prompter.boxes[0].text, "Буфер обмена пуст");
    EXPECT_EQ(prompter.boxes[0].caption, "Ошибка");
    EXPECT_EQ(prompter.boxes[0].icon, PromptIcon::None);
    EXPECT_EQ(session().state(), PollSession::State::Stopped);
    EXPECT_FALSE(PollSessionSeam(session()).pollTimer().isActive());
    EXPECT_FALSE(control<QLineEdit>(1090)->isReadOnly()) << "the controls were given back";
    EXPECT_EQ(control<QLineEdit>(1051)->text(), replies);
    EXPECT_EQ(control<QLineEdit>(1052)->text(), replies) << "no request after the failed reply";

    // Stopped means stopped: a late tick sends nothing and shows nothing.
    const unsigned requests = session().requestCount();
    tickNow();
    EXPECT_EQ(session().requestCount(), requests);
    EXPECT_EQ(prompter.boxes.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, LineGoesAway,
    ::testing::Values(Line{"pty", {"--model", "300"}, 0x15, "/", false},
                      Line{"serial_device_server", {"--model", "300", "--tcp-listen", "0"}, 0x15, "tcp://127.0.0.1:", true},
                      Line{"modbus_tcp_gateway_rtu", {"--model", "300", "--settings", "0x97", "--modbus-tcp-listen", "0"},
                           0x97, "modbus-tcp://127.0.0.1:", true}),
    [](const auto& info) { return std::string(info.param.name); });

// As the program runs it: the engine on its own thread and real timers. The server killed while
// polling goes on is found by the cycle alone, and the window shows the one box.
using EngineThreadLine = MonitorFixture;

TEST_F(EngineThreadLine, ServerKilledWhilePollingEndsWithOneBox)
{
    auto sim = std::make_unique<SimProcess>(std::vector<std::string>{"--model", "300", "--tcp-listen", "0"});
    mapComPort(1, sim->devicePath());
    openOnOwnThread();
    loadConfig(300, 0x15);
    const auto state = [this] { return dialog->engine().call([](PollSession& s) { return s.state(); }); };

    control<QPushButton>(1094)->click();
    ASSERT_TRUE(runWindowUntil([&] { return control<QLineEdit>(1051)->text().toUInt() >= 3; }))
        << "replies shown: " << control<QLineEdit>(1051)->text().toStdString();
    ASSERT_TRUE(prompter.boxes.empty()) << prompter.boxes[0].text.toStdString();

    sim.reset();
    ASSERT_TRUE(runWindowUntil([&] { return !prompter.boxes.empty(); }));
    EXPECT_EQ(prompter.boxes[0].text, "Буфер обмена пуст");
    EXPECT_EQ(prompter.boxes[0].caption, "Ошибка");
    EXPECT_EQ(state(), PollSession::State::Stopped);
    EXPECT_TRUE(runWindowUntil([&] { return !control<QLineEdit>(1090)->isReadOnly(); }))
        << "the controls were given back";
    const unsigned requests = dialog->engine().call([](PollSession& s) { return s.requestCount(); });
    QCoreApplication::processEvents();
    EXPECT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(dialog->engine().call([](PollSession& s) { return s.requestCount(); }), requests);
}

}  // namespace
