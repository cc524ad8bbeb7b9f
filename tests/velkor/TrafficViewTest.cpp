// The configuration tool's "Обмен по линии" fed by its real session against qzv-sim: each frame
// of the exchange with the verdict the tool gave it, and the exchange's counters.
#include "ConfigDialog.h"
#include "FixedClock.h"
#include "LineWatch.h"
#include "PtyPeer.h"
#include "ScriptedPrompter.h"
#include "TrafficWindow.h"

#include <QAction>
#include <QPushButton>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

struct ReadCase {
    const char* what;
    std::vector<std::string> fault;  // qzv-sim's options spoiling its first reply
    FrameVerdict verdict;            // of that first reply
    const char* verdictText;         // the start of its verdict column
    LineCounts counts;               // after the read
};

void PrintTo(const ReadCase& c, std::ostream* os)
{
    *os << c.what;
}

class TrafficView : public ::testing::TestWithParam<ReadCase> {
protected:
    void SetUp() override { clearComPorts(); }
    void TearDown() override
    {
        dialog.reset();
        sim.reset();
        clearComPorts();
    }

    ScriptedPrompter prompter;
    FixedClock clock;
    std::unique_ptr<SimProcess> sim;
    std::unique_ptr<LineWatch> watch;
    std::unique_ptr<ConfigDialog> dialog;
};

TEST_P(TrafficView, ReadListsEachFrameWithItsVerdictAndTheCounters)
{
    const ReadCase& c = GetParam();
    std::vector<std::string> args{"--model", "100", "--fault-every", "1"};
    args.insert(args.end(), c.fault.begin(), c.fault.end());
    sim = std::make_unique<SimProcess>(args);
    watch = std::make_unique<LineWatch>(sim->devicePath());
    mapComPort(1, sim->devicePath());
    dialog = std::make_unique<ConfigDialog>(prompter, clock);
    dialog->show();
    EXPECT_EQ(dialog->trafficAction()->text(), "Обмен по линии");
    EXPECT_EQ(dialog->trafficAction()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_T));
    dialog->trafficAction()->trigger();
    TrafficWindow* window = dialog->trafficWindow();
    ASSERT_NE(window, nullptr);

    dialog->startRead();
    // The first reply (an exception naming model 100, or what the fault made of it), then, when
    // it named the model, the read again and its data.
    if (c.verdict != FrameVerdict::NoReply) {
        ASSERT_TRUE(watch->waitQueued(12));
    }
    QThread::msleep(100);
    dialog->session().onReplyDeadline();
    if (c.verdict == FrameVerdict::Exception) {
        ASSERT_TRUE(watch->waitQueued(259));
        dialog->session().onReplyDeadline();
    }

    const TrafficModel& model = window->model();
    ASSERT_GE(model.rowCount(), 2);
    EXPECT_EQ(model.frame(0).direction, FrameDirection::Sent);
    EXPECT_EQ(model.frame(0).timeMs, clock.localNow().toMSecsSinceEpoch());
    EXPECT_EQ(model.frame(1).direction, FrameDirection::Received);
    EXPECT_EQ(model.frame(1).verdict, c.verdict);
    const QString verdict = model.data(model.index(1, TrafficModel::VerdictColumn)).toString();
    EXPECT_TRUE(verdict.startsWith(QString::fromUtf8(c.verdictText))) << verdict.toStdString();
    if (c.verdict == FrameVerdict::Exception) {
        ASSERT_EQ(model.rowCount(), 4);
        EXPECT_EQ(model.frame(3).verdict, FrameVerdict::Good);
        EXPECT_EQ(model.frame(3).bytes.size(), 259u);
        // ASCII frames read as text, their line ends shown.
        EXPECT_TRUE(model.data(model.index(3, TrafficModel::FrameColumn)).toString().endsWith("<CR><LF>"));
    } else {
        EXPECT_EQ(model.rowCount(), 2);
    }
    EXPECT_EQ(dialog->session().lineCounts(), c.counts);
    const QString shown = window->statisticsText();
    EXPECT_TRUE(shown.contains(QStringLiteral("Запросов: %1 ").arg(c.counts.requests))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("Верных ответов: %1 ").arg(c.counts.good))) << shown.toStdString();
    EXPECT_FALSE(shown.contains(QStringLiteral("Время ответа")));  // the tool does not time its replies
}

LineCounts counts(unsigned requests, unsigned good, unsigned noReply, unsigned badChecksum, unsigned exceptions,
                  unsigned malformed)
{
    return LineCounts{requests, good, noReply, badChecksum, exceptions, malformed};
}

INSTANTIATE_TEST_SUITE_P(
    Table, TrafficView,
    ::testing::Values(
        ReadCase{"identified_and_read", {}, FrameVerdict::Exception,
                 "Исключение, код 228: Ошибка ID устройства 100", counts(2, 1, 0, 0, 1, 0)},
        ReadCase{"silent", {"--fault", "silent"}, FrameVerdict::NoReply, "Нет ответа к сроку", counts(1, 0, 1, 0, 0, 0)},
        ReadCase{"bad_checksum", {"--fault", "bad-checksum"}, FrameVerdict::BadChecksum,
                 "Ошибка контрольной суммы: ожидалась ", counts(1, 0, 0, 1, 0, 0)},
        ReadCase{"lower_case_digits", {"--fault", "lowercase"}, FrameVerdict::BadChecksum, "Ошибка контрольной суммы",
                 counts(1, 0, 0, 1, 0, 0)},
        ReadCase{"stray_byte", {"--fault", "stray-byte"}, FrameVerdict::NoStart, "Нет начала кадра",
                 counts(1, 0, 0, 0, 0, 1)}),
    [](const auto& info) { return std::string(info.param.what); });

}  // namespace
