// What a screen reader hears of the traffic view's figures: the line's statistics and the count of
// dropped frames reach the accessibility bus as the labels show them, and follow them as they
// change, instead of a fixed caption with no figures.
#include "AccessibleNames.h"
#include "LineStatistics.h"
#include "ScriptedPrompter.h"
#include "TestApp.h"
#include "TrafficWindow.h"

#include <QAccessible>
#include <QLabel>

#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>
#include <vector>

namespace {

using std::chrono::microseconds;

struct FiguresCase {
    const char* what;
    unsigned requests;
    std::vector<FrameVerdict> replies;  // as judged, each counted once
    std::vector<microseconds> responseTimes;
    int framesListed;                     // into a view that keeps kCapacity
    std::vector<const char*> statistics;  // figures the statistics show
    const char* dropped;                  // what the dropped label shows
};

constexpr std::size_t kCapacity = 4;

void PrintTo(const FiguresCase& c, std::ostream* os)
{
    *os << c.what;
}

// The one place that knows how the view is handed its figures.
LineStatistics statisticsOf(const FiguresCase& c)
{
    LineStatistics s;
    for (unsigned i = 0; i < c.requests; ++i)
        s.countRequest();
    for (const FrameVerdict kind : c.replies) {
        ReplyVerdict verdict;
        verdict.kind = kind;
        s.countReply(verdict);
    }
    for (const microseconds time : c.responseTimes)
        s.addResponseTime(time);
    return s;
}

FrameRecord sentFrame(std::int64_t timeMs)
{
    FrameRecord f;
    f.timeMs = timeMs;
    f.direction = FrameDirection::Sent;
    f.bytes = {':', '\r', '\n'};
    return f;
}

// The name the accessibility bus gives `label`, as a screen reader asks for it.
QString exposedName(QLabel* label)
{
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(label);
    return node ? node->text(QAccessible::Name) : QStringLiteral("<not on the bus>");
}

class FiguresHeard : public ::testing::TestWithParam<FiguresCase> {
protected:
    void SetUp() override { testApp(); }

    ScriptedPrompter prompter;
};

TEST_P(FiguresHeard, LabelsExposeWhatTheyShow)
{
    const FiguresCase& c = GetParam();
    TrafficWindow window(prompter, nullptr, kCapacity);
    window.show();
    window.showStatistics(statisticsOf(c).figures());
    for (int i = 0; i < c.framesListed; ++i)
        window.addFrame(sentFrame(i));
    window.flush();

    auto* statistics = window.findChild<QLabel*>(QStringLiteral("statistics"));
    auto* dropped = window.findChild<QLabel*>(QStringLiteral("dropped"));
    ASSERT_NE(statistics, nullptr);
    ASSERT_NE(dropped, nullptr);

    const QString shown = statistics->text();
    for (const char* figure : c.statistics)
        EXPECT_TRUE(shown.contains(QString::fromUtf8(figure))) << figure << " not in " << shown.toStdString();
    EXPECT_EQ(exposedName(statistics), shown);
    EXPECT_EQ(dropped->text(), QString::fromUtf8(c.dropped));
    EXPECT_EQ(exposedName(dropped), dropped->text());

    // A screen reader walking the window meets the figures too, not only one asking the label.
    QStringList heard;
    for (const ExposedControl& control : exposedControls(&window))
        heard << control.name;
    EXPECT_TRUE(heard.contains(spokenText(shown))) << heard.join(QStringLiteral(" | ")).toStdString();
    if (!dropped->text().isEmpty()) {
        EXPECT_TRUE(heard.contains(spokenText(dropped->text())));
    }
}

using enum FrameVerdict;

INSTANTIATE_TEST_SUITE_P(
    Table, FiguresHeard,
    ::testing::Values(
        FiguresCase{"counts",
                    7,
                    {Good, Good, NoReply, Good, BadChecksum, Exception, Good},
                    {},
                    0,
                    {"Запросов: 7 ", "Верных ответов: 4 ", "Нет ответа: 1 ", "Ошибок контрольной суммы: 1 ",
                     "Исключений: 1 ", "Искажённых: 0"},
                    ""},
        FiguresCase{"response_times",
                    3,
                    {Good, Good, Good},
                    {microseconds(2000), microseconds(31200), microseconds(1500)},
                    0,
                    {"Запросов: 3 ", "Время ответа, мс: мин. 1,5   медиана 2,0   95 %: 31,2   макс. 31,2"},
                    ""},
        FiguresCase{"frames_dropped",
                    10,
                    {Good, TooShort, NoStart},
                    {},
                    10,
                    {"Запросов: 10 ", "Верных ответов: 1 ", "Искажённых: 2"},
                    "Отброшено старых кадров: 6"}),
    [](const auto& info) { return std::string(info.param.what); });

}  // namespace
