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

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

// The line's counters as the traffic view shows them.
struct Counts {
    unsigned requests = 0;
    unsigned good = 0;
    unsigned noReply = 0;
    unsigned badChecksum = 0;
    unsigned exceptions = 0;
    unsigned malformed = 0;
    bool operator==(const Counts&) const = default;
};

void PrintTo(const Counts& c, std::ostream* os)
{
    *os << "requests " << c.requests << ", good " << c.good << ", no reply " << c.noReply << ", bad checksum "
        << c.badChecksum << ", exceptions " << c.exceptions << ", malformed " << c.malformed;
}

Counts countsOf(const LineStatistics& s)
{
    return {s.requests(), s.good(), s.noReply(), s.badChecksum(), s.exceptionTotal(), s.malformed()};
}

struct ReadCase {
    const char* what;
    std::vector<std::string> fault;  // qzv-sim's options spoiling its first reply
    std::size_t replyChars;          // of that first reply (0: none comes)
    FrameVerdict verdict;            // of that first reply
    const char* verdictText;         // the start of its verdict column
    Counts counts;                   // after the read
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
    if (c.replyChars > 0) {
        ASSERT_TRUE(watch->waitQueued(c.replyChars));
    }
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
    EXPECT_EQ(countsOf(dialog->session().statistics()), c.counts);
    const QString shown = window->statisticsText();
    EXPECT_TRUE(shown.contains(QStringLiteral("Запросов: %1 ").arg(c.counts.requests))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("Верных ответов: %1 ").arg(c.counts.good))) << shown.toStdString();
    EXPECT_FALSE(shown.contains(QStringLiteral("Время ответа")));  // the tool does not time its replies
}

// The identification reply is ':', address, function, identifier, LRC, CR LF: 13 characters; a
// stray byte comes before it.
INSTANTIATE_TEST_SUITE_P(
    Table, TrafficView,
    ::testing::Values(ReadCase{"identified_and_read", {}, 13, FrameVerdict::Exception,
                               "Исключение, код 228: Ошибка ID устройства 100", Counts{2, 1, 0, 0, 1, 0}},
                      ReadCase{"silent", {"--fault", "silent"}, 0, FrameVerdict::NoReply, "Нет ответа к сроку",
                               Counts{1, 0, 1, 0, 0, 0}},
                      ReadCase{"bad_checksum", {"--fault", "bad-checksum"}, 13, FrameVerdict::BadChecksum,
                               "Ошибка контрольной суммы: ожидалась ", Counts{1, 0, 0, 1, 0, 0}},
                      ReadCase{"lower_case_digits", {"--fault", "lowercase"}, 13, FrameVerdict::BadChecksum,
                               "Ошибка контрольной суммы", Counts{1, 0, 0, 1, 0, 0}},
                      ReadCase{"stray_byte", {"--fault", "stray-byte"}, 14, FrameVerdict::NoStart,
                               "Нет начала кадра", Counts{1, 0, 0, 0, 0, 1}}),
    [](const auto& info) { return std::string(info.param.what); });

}  // namespace
