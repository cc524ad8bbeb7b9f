// The traffic list: the latest frames only (older ones dropped and counted), every verdict as
// text, and the text and CSV a copy or a saved file gets.
#include "FrameText.h"
#include "TestApp.h"
#include "TrafficModel.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

// Builds the frame each test here starts from: received, judged good and three bytes long unless
// told otherwise, which is where the length 3 in the copied text and CSV comes from. Tests that
// need another direction or framing change the returned copy.
FrameRecord frame(std::int64_t timeMs, FrameVerdict verdict = FrameVerdict::Good, Bytes bytes = {':', '\r', '\n'})
{
    FrameRecord f;
    f.timeMs = timeMs;
    f.direction = FrameDirection::Received;
    f.bytes = std::move(bytes);
    f.verdict = verdict;
    return f;
}

// One fill of the list: `rows` is the smaller of `capacity` and `appended`, and `dropped` is what
// is left over. Frames are timed 0, 1, 2 and so on, so `firstTime` equals `dropped`: ten frames
// into a list of three keep times 7, 8 and 9.
struct BoundCase {
    const char* what;
    std::size_t capacity;
    int appended;
    int rows;
    std::size_t dropped;
    std::int64_t firstTime;  // of the oldest row kept
};

// Found by GoogleTest through the argument's type, so a failure names the case instead of dumping
// the struct's bytes.
void PrintTo(const BoundCase& c, std::ostream* os)
{
    *os << c.what;
}

class Bound : public ::testing::TestWithParam<BoundCase> { };

TEST_P(Bound, KeepsTheLatestAndCountsTheDropped)
{
    const BoundCase& c = GetParam();
    TrafficModel model(c.capacity);
    // Starts at zero, so a case that drops nothing passes without any signal; otherwise the last
    // value signalled must be the total dropped, not the size of one step.
    std::size_t signalled = 0;
    QObject::connect(&model, &TrafficModel::droppedChanged, [&](std::size_t n) { signalled = n; });
    for (int i = 0; i < c.appended; ++i)
        model.append(frame(i));
    EXPECT_EQ(model.rowCount(), c.rows);
    EXPECT_EQ(model.dropped(), c.dropped);
    EXPECT_EQ(signalled, c.dropped);
    // A frame is read only when there is a row to read. The serial below is asked for even in the
    // empty case, where 0 is expected.
    if (c.rows > 0) {
        EXPECT_EQ(model.frame(0).timeMs, c.firstTime);
        EXPECT_EQ(model.frame(c.rows - 1).timeMs, c.appended - 1);
    }
    // Each frame keeps the number it was listed with (the views keep what they drew of a frame by
    // it), and no number is given twice, not even after a clear.
    EXPECT_EQ(model.serial(0), static_cast<std::uint64_t>(c.firstTime));
    // Resets the rows and the dropped count but not the numbering: after ten frames numbered 0 to
    // 9, the next gets 10, although its time is 0 again.
    model.clear();
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.dropped(), 0u);
    model.append(frame(0));
    EXPECT_EQ(model.serial(0), static_cast<std::uint64_t>(c.appended));
}

// The last case also pins `kCapacity` to 10000: 10005 frames must leave 10000 rows and 5 dropped.
INSTANTIATE_TEST_SUITE_P(Table, Bound,
                         ::testing::Values(BoundCase{"empty", 3, 0, 0, 0, 0}, BoundCase{"below", 3, 2, 2, 0, 0},
                                           BoundCase{"full", 3, 3, 3, 0, 0}, BoundCase{"one_over", 3, 4, 3, 1, 1},
                                           BoundCase{"many_over", 3, 10, 3, 7, 7},
                                           BoundCase{"the_windows", TrafficModel::kCapacity, 10005, 10000, 5, 5}),
                         [](const auto& info) { return std::string(info.param.what); });

struct VerdictCase {
    const char* what;
    FrameRecord frame;
    // UTF-8, hence the conversion to QString before the comparison.
    const char* text;
};

void PrintTo(const VerdictCase& c, std::ostream* os)
{
    *os << c.what;
}

// The two checksums differ in letter case on purpose: the text must show each as it was stored,
// `3A` and `3b`.
FrameRecord badChecksum()
{
    FrameRecord f = frame(0, FrameVerdict::BadChecksum);
    f.expectedChecksum = "3A";
    f.receivedChecksum = "3b";
    return f;
}

// Two different addresses, so that swapping them in the text would fail the case.
FrameRecord wrongAddress()
{
    FrameRecord f = frame(0, FrameVerdict::WrongAddress);
    f.address = 7;
    f.expectedAddress = 1;
    return f;
}

FrameRecord exception()
{
    FrameRecord f = frame(0, FrameVerdict::Exception);
    f.exceptionCode = 2;
    f.meaning = "Адрес данных";
    return f;
}

class Verdict : public ::testing::TestWithParam<VerdictCase> { };

TEST_P(Verdict, ReadsAsItsText)
{
    EXPECT_EQ(FrameText::verdict(GetParam().frame), QString::fromUtf8(GetParam().text));
}

INSTANTIATE_TEST_SUITE_P(
    Table, Verdict,
    ::testing::Values(VerdictCase{"request", frame(0, FrameVerdict::Request), ""},
                      VerdictCase{"good", frame(0), "Верный"},
                      VerdictCase{"checksum", badChecksum(), "Ошибка контрольной суммы: ожидалась 3A, принята 3b"},
                      VerdictCase{"address", wrongAddress(), "Чужой адрес: 7 вместо 1"},
                      VerdictCase{"exception", exception(), "Исключение, код 2: Адрес данных"},
                      VerdictCase{"too_short", frame(0, FrameVerdict::TooShort), "Слишком короткий"},
                      VerdictCase{"trailing", frame(0, FrameVerdict::TrailingBytes), "Лишние байты после кадра"},
                      VerdictCase{"no_start", frame(0, FrameVerdict::NoStart), "Нет начала кадра «:»"},
                      VerdictCase{"no_stop", frame(0, FrameVerdict::NoStop), "Нет конца кадра (LF)"},
                      VerdictCase{"no_reply", frame(0, FrameVerdict::NoReply), "Нет ответа к сроку"}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(FrameTextTest, AsciiAsTextWithLineEndsAndRtuAsHex)
{
    // 0x1B has no printable form and shows as its hex code in angle brackets, while CR and LF show
    // by name.
    FrameRecord ascii = frame(0, FrameVerdict::Good, {':', '0', '1', 0x1B, '\r', '\n'});
    EXPECT_EQ(FrameText::bytes(ascii), ":01<1B><CR><LF>");
    FrameRecord rtu = frame(0, FrameVerdict::Good, {0x01, 0x04, 0xAB});
    // The flag, not the content of the bytes, selects the hex form.
    rtu.rtu = true;
    EXPECT_EQ(FrameText::bytes(rtu), "01 04 AB");
    // Built in local time and turned into milliseconds, so the expected text does not depend on
    // the machine's time zone. The 45 ms must be padded to three digits.
    const QDateTime t(QDate(2026, 3, 14), QTime(10, 20, 30, 45));
    EXPECT_EQ(FrameText::time(frame(t.toMSecsSinceEpoch())), "10:20:30.045");
}

TEST(TrafficModelTest, TextAndCsvCarryEveryColumnAndBadRowsStandOut)
{
    testApp();
    TrafficModel model;
    // The quote among the bytes is there for the CSV, where it must come out doubled.
    FrameRecord sent = frame(0, FrameVerdict::Request, {':', '"', '\r', '\n'});
    sent.direction = FrameDirection::Sent;
    model.append(sent);
    model.append(badChecksum());
    // Both frames have time 0, so one string serves both rows; it is formatted here because its
    // hour depends on the time zone.
    const QString time = FrameText::time(sent);
    EXPECT_EQ(model.text({1}), time + "\t← принят\t3\t:<CR><LF>\tОшибка контрольной суммы: ожидалась 3A, принята 3b\n");
    // A header row, every field quoted, each line ended by CR LF. The length counts the raw bytes,
    // 4 for the sent frame, not the characters of its longer readable form.
    EXPECT_EQ(model.csv(model.allRows()),
              "\"Время\",\"Направление\",\"Длина\",\"Кадр\",\"Оценка\"\r\n\"" + time
                  + "\",\"→ передан\",\"4\",\":\"\"<CR><LF>\",\"\"\r\n\"" + time
                  + "\",\"← принят\",\"3\",\":<CR><LF>\",\"Ошибка контрольной суммы: ожидалась 3A, принята 3b\"\r\n");
    EXPECT_FALSE(model.data(model.index(0, TrafficModel::VerdictColumn), Qt::BackgroundRole).isValid());
    EXPECT_TRUE(model.data(model.index(1, TrafficModel::VerdictColumn), Qt::BackgroundRole).isValid());
    // The icon belongs to the verdict column alone; the time cell of the same bad row has none.
    EXPECT_FALSE(model.data(model.index(1, TrafficModel::VerdictColumn), Qt::DecorationRole).isNull());
    EXPECT_TRUE(model.data(model.index(1, TrafficModel::TimeColumn), Qt::DecorationRole).isNull());
}

}  // namespace
