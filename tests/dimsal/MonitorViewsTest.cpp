// The monitor's views fed by its real poll session: "Обмен по линии" lists each frame with the
// verdict the cycle gave it and the session's statistics; "График" draws one point per good reply
// per chosen parameter, and a log the monitor wrote opens and plots the same values.

#include "ConfigBlock.h"
#include "ConfigFile.h"
#include "ControlIds.h"
#include "DeviceModel.h"
#include "FixedClock.h"
#include "FrameCodec.h"
#include "LogFormat.h"
#include "LogReader.h"
#include "MonitorDialog.h"
#include "MonitorFixture.h"
#include "MonitorReplies.h"
#include "PtyPeer.h"
#include "ScriptedPrompter.h"
#include "TestApp.h"
#include "TrafficWindow.h"
#include "TrendWindow.h"
#include "ValueBoxes.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QChartView>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineSeries>
#include <QListWidget>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <cmath>
#include <map>
#include <cstdlib>
#include <ostream>

namespace {

// Runs the monitor's real poll session against a simulator or a scripted peer and checks that its
// views tell the same story about each reply. In the traffic tests a reply is judged on a tick,
// and its verdict is then compared across the listed row, the header text, the session's counters
// and the main window's reply box. Those tests open the traffic window before polling starts,
// because frames are listed only while it is open. The trend tests compare plotted points with the
// texts the session showed, then with the log written in the same run, or feed values straight to
// the trend without polling.
class MonitorViews : public MonitorFixture {
protected:
    // Asked of the dialog each time and not kept, because closing the window destroys it and the
    // dialog then returns null. The helpers below use the result unchecked, so open the window
    // before calling them.
    TrafficWindow* traffic() { return dialog->trafficWindow(); }
    QString verdictAt(int row) const
    {
        return dialog->trafficWindow()->model().data(
            dialog->trafficWindow()->model().index(row, TrafficModel::VerdictColumn)).toString();
    }
    // Every counter the window shows is the session's.
    void expectStatisticsOfTheSession()
    {
        const LineStatistics& s = session().statistics();
        const QString shown = traffic()->statisticsText();
        // The space after the number closes it: a count of 1 must not be found inside "12".
        EXPECT_TRUE(shown.contains(QStringLiteral("Запросов: %1 ").arg(s.requests()))) << shown.toStdString();
        EXPECT_TRUE(shown.contains(QStringLiteral("Верных ответов: %1 ").arg(s.good()))) << shown.toStdString();
        EXPECT_TRUE(shown.contains(QStringLiteral("Нет ответа: %1 ").arg(s.noReply()))) << shown.toStdString();
        EXPECT_TRUE(shown.contains(QStringLiteral("Ошибок контрольной суммы: %1 ").arg(s.badChecksum())))
            << shown.toStdString();
        EXPECT_TRUE(shown.contains(QStringLiteral("Исключений: %1 ").arg(s.exceptionTotal()))) << shown.toStdString();
        EXPECT_TRUE(shown.contains(QStringLiteral("Искажённых: %1").arg(s.malformed()))) << shown.toStdString();
        // Compares two truths, so the response time must be shown once the session has measured
        // one and must be left out while it has none.
        EXPECT_EQ(shown.contains(QStringLiteral("Время ответа")), s.responseTimes().has_value()) << shown.toStdString();
    }

    // The figure after `label` in the view's header.
    unsigned headerFigure(const char* label)
    {
        // The label becomes part of the pattern as it is, so it must hold no characters special to
        // regular expressions. Without a match the test is marked failed but goes on, with 0 as
        // the figure.
        const QRegularExpression figure(QString::fromUtf8(label) + QStringLiteral(": (\\d+)"));
        const QRegularExpressionMatch match = figure.match(traffic()->statisticsText());
        EXPECT_TRUE(match.hasMatch()) << label;
        return match.captured(1).toUInt();
    }

    // Every reply tells one story: the replies listed with a verdict of each kind are the header's
    // figure of that kind, and the good ones are the window's replies.
    void expectListHeaderAndWindowAgree()
    {
        // Holds only if the list has every frame since polling began. A paused, cleared or
        // late-opened window would list fewer replies than the header counts.
        const TrafficModel& model = traffic()->model();
        std::map<ReplyCount, unsigned> listed;
        for (int row = 0; row < model.rowCount(); ++row) {
            // A missed reply counts too: it has a row of its own in the received direction, with a
            // NoReply verdict. countedAs folds the finer verdicts into the header's kinds.
            if (model.frame(row).direction == FrameDirection::Received)
                ++listed[countedAs(model.frame(row).verdict)];
        }
        // Indexing the map gives 0 for a kind that was never listed, so the header must also show
        // 0 for faults that did not occur.
        EXPECT_EQ(headerFigure("Верных ответов"), listed[ReplyCount::Good]);
        EXPECT_EQ(headerFigure("Нет ответа"), listed[ReplyCount::NoReply]);
        EXPECT_EQ(headerFigure("Ошибок контрольной суммы"), listed[ReplyCount::BadChecksum]);
        EXPECT_EQ(headerFigure("Исключений"), listed[ReplyCount::Exception]);
        EXPECT_EQ(headerFigure("Искажённых"), listed[ReplyCount::Malformed]);
        QCoreApplication::processEvents();  // the window shows a tick once it is over
        EXPECT_EQ(control<QLineEdit>(kRepliesBox)->text().toUInt(), listed[ReplyCount::Good]);
    }
};

// ---------------------------------------------------------------- the traffic of qzv-sim's faults

struct FaultCase {
    // Also the test's name in the suite, so it must be unique and made of letters, digits and
    // underscores.
    const char* what;
    // Added after the model and settings. The test also looks for "--fault-every" here to decide
    // which row should be spoilt.
    std::vector<std::string> simArgs;
    // Given to both the simulator and the monitor's configuration, so that the two ends agree. Bit
    // 0x80 selects RTU; without it the line is ASCII.
    std::uint8_t settings;
    FrameVerdict verdict;
    const char* verdictText;  // the start of the verdict column
};

// GoogleTest finds this by the argument's namespace, so it must stay beside the struct. Without it
// a failure would print the case as raw bytes.
void PrintTo(const FaultCase& c, std::ostream* os)
{
    *os << c.what;
}

// The parameter interface is mixed in because the fixture already brings the GoogleTest base
// class; TestWithParam would bring a second one.
class SimulatorTraffic : public MonitorViews, public ::testing::WithParamInterface<FaultCase> { };

TEST_P(SimulatorTraffic, EachFaultGivesItsVerdictRowAndTheSessionsCounters)
{
    const FaultCase& c = GetParam();
    // The settings are passed in decimal: 0x15 goes out as "21".
    std::vector<std::string> args{"--model", "300", "--settings", std::to_string(c.settings)};
    args.insert(args.end(), c.simArgs.begin(), c.simArgs.end());
    SimProcess sim(args);
    // The simulator must be running first, since the device path to map comes from it.
    mapComPort(1, sim.devicePath());
    open();
    dialog->trafficAction()->trigger();
    ASSERT_NE(traffic(), nullptr);
    EXPECT_TRUE(traffic()->isVisible());
    loadConfig(300, c.settings);
    // Not stopping at a failure: a good reply follows the spoilt one when only every second is.
    session().setStopOnFailure(false);
    dialog->startPolling();
    // A silent line is judged at once; a split reply once its first half has come.
    for (int i = 0; i < 2; ++i) {
        if (c.verdict == FrameVerdict::NoReply)
            tickNow();
        else
            tick();
    }
    dialog->stopPolling();

    const TrafficModel& model = traffic()->model();
    // Starting sends the request in row 0; each tick then adds the judged reply and the next
    // request. Two ticks therefore cover rows 0 to 3, with a third request after them.
    ASSERT_GE(model.rowCount(), 4);
    const bool rtu = c.settings & 0x80;
    for (int row = 0; row < 4; ++row) {
        const FrameRecord& f = model.frame(row);
        EXPECT_EQ(f.direction, row % 2 ? FrameDirection::Received : FrameDirection::Sent) << row;
        EXPECT_EQ(f.rtu, rtu) << row;
        // A reply is judged and the next request sent at the same moment, so rows 1 and 2 share a
        // time. Rows 0 to 3 fall at 0, 500, 500 and 1000 ms after the start.
        EXPECT_EQ(f.timeMs, kStart.toMSecsSinceEpoch() + 500 * ((row + 1) / 2)) << row;
    }
    const bool everySecond = std::find(c.simArgs.begin(), c.simArgs.end(), "--fault-every") != c.simArgs.end();
    // With every second reply spoilt, row 1 is good and row 3 is bad. Otherwise every reply has
    // the fault and row 1 is examined; the good row is then not looked at.
    const int spoilt = everySecond ? 3 : 1;
    const int good = everySecond ? 1 : 3;
    EXPECT_EQ(model.frame(spoilt).verdict, c.verdict);
    // Only the start is compared, because the rest can carry checksums or an exception's
    // explanation.
    EXPECT_TRUE(verdictAt(spoilt).startsWith(QString::fromUtf8(c.verdictText))) << verdictAt(spoilt).toStdString();
    // A bad row stands out by colour and by an icon.
    const bool bad = c.verdict != FrameVerdict::Good;
    EXPECT_EQ(model.frame(spoilt).isBad(), bad);
    // Checked both ways: a bad row must have a background of its own, and a good one must leave
    // the role unset.
    EXPECT_EQ(model.data(model.index(spoilt, TrafficModel::VerdictColumn), Qt::BackgroundRole).isValid(), bad);
    EXPECT_EQ(model.data(model.index(spoilt, TrafficModel::VerdictColumn), Qt::DecorationRole).isNull(), !bad);
    if (c.verdict != FrameVerdict::Good && everySecond) {
        EXPECT_EQ(model.frame(good).verdict, FrameVerdict::Good);
        EXPECT_FALSE(model.data(model.index(good, TrafficModel::VerdictColumn), Qt::BackgroundRole).isValid());
    }
    if (c.verdict == FrameVerdict::BadChecksum) {
        const FrameRecord& f = model.frame(spoilt);
        // The checksums are kept as hexadecimal digits: four for the 16-bit CRC of RTU, two for
        // the 8-bit LRC of ASCII.
        EXPECT_EQ(f.expectedChecksum.size(), rtu ? 4u : 2u);
        EXPECT_EQ(f.receivedChecksum.size(), rtu ? 4u : 2u);
        EXPECT_NE(f.expectedChecksum, f.receivedChecksum);
    }
    expectStatisticsOfTheSession();
    expectListHeaderAndWindowAgree();
}

// The same split gives different verdicts by framing. An ASCII frame ends in CR LF, so half of one
// is seen to lack its end; RTU has no end mark, so half a frame shows up as a wrong CRC.
INSTANTIATE_TEST_SUITE_P(
    Table, SimulatorTraffic,
    ::testing::Values(
        FaultCase{"good", {}, 0x15, FrameVerdict::Good, "Верный"},
        FaultCase{"silent", {"--fault", "silent"}, 0x15, FrameVerdict::NoReply, "Нет ответа к сроку"},
        FaultCase{"bad_lrc", {"--fault", "bad-checksum"}, 0x15, FrameVerdict::BadChecksum,
                  "Ошибка контрольной суммы: ожидалась "},
        FaultCase{"bad_crc_every_second", {"--fault", "bad-checksum", "--fault-every", "2"}, 0x95,
                  FrameVerdict::BadChecksum, "Ошибка контрольной суммы: ожидалась "},
        FaultCase{"lower_case_digits", {"--fault", "lowercase"}, 0x15, FrameVerdict::BadChecksum,
                  "Ошибка контрольной суммы"},
        FaultCase{"split_ascii_reply", {"--fault", "split"}, 0x15, FrameVerdict::NoStop, "Нет конца кадра"},
        FaultCase{"split_rtu_reply", {"--fault", "split"}, 0x95, FrameVerdict::BadChecksum, "Ошибка контрольной суммы"},
        FaultCase{"stray_byte_before_colon", {"--fault", "stray-byte"}, 0x15, FrameVerdict::NoStart,
                  "Нет начала кадра"},
        FaultCase{"no_cr", {"--fault", "no-cr"}, 0x15, FrameVerdict::BadChecksum, "Ошибка контрольной суммы"},
        FaultCase{"exception_2", {"--fault", "exception=2"}, 0x15, FrameVerdict::Exception,
                  "Исключение, код 2: Адрес данных указанный в запросе не доступен данному подчиненному"},
        FaultCase{"exception_3_rtu_every_second", {"--fault", "exception=3", "--fault-every", "2"}, 0x95,
                  FrameVerdict::Exception, "Исключение, код 3: "}),
    [](const auto& info) { return std::string(info.param.what); });

// ---------------------------------------------------------------- what only a scripted peer sends

struct PeerCase {
    const char* what;
    // Sent exactly as written, so an ASCII case must include its own colon, LRC and CR LF.
    Bytes reply;
    FrameVerdict verdict;
    // The whole text of the column, compared for equality, unlike the simulator cases, where only
    // the start is given.
    const char* verdictText;
};

void PrintTo(const PeerCase& c, std::ostream* os)
{
    *os << c.what;
}

Bytes goodAsciiReply(std::uint8_t address)
{
    // Address, function 4 (read input registers) and a byte count of 52, then 52 zero bytes, which
    // is 26 registers. Framed, these 55 bytes and the LRC make 112 hex digits, or 115 characters
    // with the colon, CR and LF.
    Bytes body{address, 0x04, 52};
    body.resize(3 + 52, 0);
    return FrameCodec::asciiFrame(body);
}

Bytes withBytesAfter(Bytes frame)
{
    // The extra byte goes after the LF, so the frame before it keeps a correct LRC and only the
    // surplus can be at fault.
    frame.push_back('X');
    return frame;
}

class PeerTraffic : public MonitorViews, public ::testing::WithParamInterface<PeerCase> { };

TEST_P(PeerTraffic, ReplyGetsItsVerdict)
{
    const PeerCase& c = GetParam();
    PtyPeer peer;
    mapComPort(1, peer.slavePath());
    open();
    dialog->openTrafficWindow();
    loadConfig(300, 0x15);
    dialog->startPolling();
    (void)peer.receive();
    // The reply has to be on the line after the request was read and before the tick, which is
    // what judges it.
    peer.send(c.reply);
    tick();
    const TrafficModel& model = traffic()->model();
    ASSERT_GE(model.rowCount(), 2);
    EXPECT_EQ(model.frame(1).bytes.size(), c.reply.size());
    // The row keeps all that was received, including bytes outside a valid frame.
    EXPECT_EQ(model.frame(1).bytes, c.reply);
    EXPECT_EQ(model.frame(1).verdict, c.verdict);
    EXPECT_EQ(verdictAt(1), QString::fromUtf8(c.verdictText));
    expectStatisticsOfTheSession();
    expectListHeaderAndWindowAgree();
}

// The LRC is the two's complement of the byte sum. For 01 84 02 the sum is 87, so 79 is expected
// and 7A is wrong; for 01 04 02 00 05 it is 0C, giving F4. The too-short case has a correct LRC
// (01 gives FF), so its length alone decides, and the wrong-address reply is likewise well formed.
INSTANTIATE_TEST_SUITE_P(
    Table, PeerTraffic,
    ::testing::Values(PeerCase{"good", goodAsciiReply(1), FrameVerdict::Good, "Верный"},
                      PeerCase{"wrong_address", goodAsciiReply(2), FrameVerdict::WrongAddress, "Чужой адрес: 2 вместо 1"},
                      PeerCase{"bytes_after_the_frame", withBytesAfter(goodAsciiReply(1)), FrameVerdict::TrailingBytes,
                               "Лишние байты после кадра"},
                      PeerCase{"too_short", Bytes{':', '0', '1', 'F', 'F', '\r', '\n'}, FrameVerdict::TooShort,
                               "Слишком короткий"},
                      PeerCase{"lrc_named", Bytes{':', '0', '1', '8', '4', '0', '2', '7', 'A', '\r', '\n'},
                               FrameVerdict::BadChecksum, "Ошибка контрольной суммы: ожидалась 79, принята 7A"},
                      // A whole frame, shorter than a good reply, with a wrong LRC.
                      PeerCase{"short_frame_wrong_lrc",
                               Bytes{':', '0', '1', '0', '4', '0', '2', '0', '0', '0', '5', '0', '0', '\r', '\n'},
                               FrameVerdict::BadChecksum, "Ошибка контрольной суммы: ожидалась F4, принята 00"}),
    [](const auto& info) { return std::string(info.param.what); });

// ---------------------------------------------------------------- the window itself

TEST_F(MonitorViews, ViewsOpenOnceFromTheMenuKeysAndRecordOnlyWhileOpen)
{
    // This peer never answers, so each judged exchange is a missed reply and the row counts below
    // are exact.
    PtyPeer peer;
    mapComPort(1, peer.slavePath());
    open();
    EXPECT_EQ(dialog->trafficAction()->text(), "Обмен по линии");
    EXPECT_EQ(dialog->trafficAction()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_T));
    EXPECT_EQ(dialog->trendAction()->text(), "График");
    EXPECT_EQ(dialog->trendAction()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_G));
    TrafficWindow* window = dialog->openTrafficWindow();
    EXPECT_EQ(dialog->openTrafficWindow(), window);
    EXPECT_EQ(window->windowTitle(), "Обмен по линии");
    // Every control is named for screen readers.
    for (QWidget* w : window->findChildren<QWidget*>()) {
        // Only controls that can take the focus and are visible need a name. Qt's own inner
        // widgets, whose object names begin with "qt_", are passed over.
        if (w->focusPolicy() != Qt::NoFocus && !w->objectName().startsWith(QLatin1String("qt_"))
            && w->isVisibleTo(window)) {
            EXPECT_FALSE(w->accessibleName().isEmpty()) << w->metaObject()->className() << " "
                                                        << w->objectName().toStdString();
        }
    }
    loadConfig(300, 0x15);
    session().setStopOnFailure(false);  // the peer stays silent: each tick judges and asks again
    dialog->startPolling();
    EXPECT_EQ(window->model().rowCount(), 1);  // the request
    window->setPaused(true);
    tickNow();
    EXPECT_EQ(window->model().rowCount(), 1);  // paused: nothing new is listed
    window->setPaused(false);
    window->clear();
    EXPECT_EQ(window->model().rowCount(), 0);
    tickNow();
    // One tick adds two rows: the verdict on the request sent while paused, and the next request.
    EXPECT_EQ(window->model().rowCount(), 2);

    // Closed, the window goes and the session records nothing more.
    window->close();
    // Closing only posts the deletion. Delivering the deferred deletes here destroys the window
    // now, so the dialog's pointer can be checked at once.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(dialog->trafficWindow(), nullptr);
    // The session polls on with no window open. The window opened afterwards must start empty,
    // without this exchange.
    tickNow();
    dialog->stopPolling();
    EXPECT_NE(dialog->openTrafficWindow(), nullptr);
    EXPECT_EQ(dialog->trafficWindow()->model().rowCount(), 0);
}

// ---------------------------------------------------------------- trend

TEST_F(MonitorViews, TrendHasOnePointPerGoodReplyPerChosenParameterAndALogPlotsTheSameValues)
{
    SimProcess sim({"--model", "300", "--settings", "0x95"});
    mapComPort(1, sim.devicePath());
    open();
    auto* trend = static_cast<TrendWindow*>(dialog->openTrendWindow());
    loadConfig(300, 0x95);
    EXPECT_TRUE(trend->isChecked(0));
    EXPECT_TRUE(trend->isChecked(1));
    EXPECT_TRUE(trend->isChecked(2));
    EXPECT_FALSE(trend->isChecked(4));
    // Chosen before polling starts, because values are not kept for a parameter that is not
    // chosen, as series 3 shows below.
    trend->setChecked(4, true);  // Ia as well
    int shownCount = 0;
    for (int j = 0; j < kValueBoxCount; ++j)
        shownCount += session().readings().paramPresent()[static_cast<std::size_t>(j)] ? 1 : 0;
    // The trend offers exactly the parameters the loaded configuration polls, not every value box
    // of the monitor.
    EXPECT_EQ(trend->listedNames().size(), shownCount);

    // Switched on before the first tick, so that the log holds all four replies that are compared
    // at the end.
    findControlAs<QCheckBox>(dialog.get(), 1097)->click();  // "save the log"
    dialog->startPolling();
    std::vector<std::array<QString, kValueBoxCount>> shown;
    for (int i = 0; i < 4; ++i) {
        tick();
        ASSERT_TRUE(prompter.boxes.empty()) << prompter.boxes[0].text.toStdString();
        // A copy is taken after each tick, since the session holds only the latest values.
        shown.push_back(session().readings().values().valueTexts);
    }
    dialog->stopPolling();

    for (const int j : {0, 1, 2, 4}) {
        const TrendSeries* s = trend->series(j);
        ASSERT_NE(s, nullptr) << j;
        ASSERT_EQ(s->size(), 4u) << j;
        for (std::size_t i = 0; i < 4; ++i) {
            // The start only sends a request, so the first point is one period later: 500, 1000,
            // 1500 and 2000 ms.
            EXPECT_EQ(s->points()[i].timeMs, kStart.toMSecsSinceEpoch() + 500 * static_cast<qint64>(i + 1));
            // The point must equal the number as displayed, with the rounding of the shown text.
            EXPECT_DOUBLE_EQ(s->points()[i].value, shown[i][static_cast<std::size_t>(j)].toDouble()) << j << " " << i;
        }
    }
    EXPECT_EQ(trend->series(3), nullptr);  // Uo is not chosen: nothing kept
    // Four chosen parameters times four good replies.
    EXPECT_EQ(trend->pointCount(), 16u);
    // Arriving values go into the series; the curve on the chart is checked only after a redraw,
    // called here so that the test need not wait for one.
    trend->redraw();
    ASSERT_NE(trend->curve(4), nullptr);
    EXPECT_EQ(trend->curve(4)->count(), 4);

    // The log of the run, opened in the trend, gives the same values at the same times of day.
    const QStringList logs = QDir(home.path() + "/PlorinTXT").entryList({"*.txt"}, QDir::Files);
    ASSERT_EQ(logs.size(), 1);
    prompter.choose(home.path() + "/PlorinTXT/" + logs[0]);
    TrendWindow* fromLog = trend->openLog();
    ASSERT_NE(fromLog, nullptr);
    EXPECT_TRUE(fromLog->isLog());
    EXPECT_TRUE(fromLog->windowTitle().contains(logs[0]));
    for (const int j : {0, 1, 2, 4}) {
        fromLog->setChecked(j, true);
        const TrendSeries* s = fromLog->series(j);
        ASSERT_NE(s, nullptr) << j;
        ASSERT_EQ(s->size(), 4u) << j;
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_DOUBLE_EQ(s->points()[i].value, trend->series(j)->points()[i].value) << j << " " << i;
            // The log keeps tenths of a second; the day is the file's.
            const QTime logged = QDateTime::fromMSecsSinceEpoch(s->points()[i].timeMs).time();
            const QTime polled = QDateTime::fromMSecsSinceEpoch(trend->series(j)->points()[i].timeMs).time();
            // Integer division drops everything below a tenth of a second: 12345678 ms becomes
            // 12345600.
            EXPECT_EQ(logged.msecsSinceStartOfDay(), polled.msecsSinceStartOfDay() / 100 * 100) << i;
        }
    }
    fromLog->redraw();
    ASSERT_NE(fromLog->curve(0), nullptr);
    EXPECT_EQ(fromLog->curve(0)->count(), 4);
    delete fromLog;
}

TEST_F(MonitorViews, TrendStartsAfreshWhenTheUnitsChangeAndSavesAPicture)
{
    // No port is mapped and nothing is polled here; the values are handed to the trend directly.
    open();
    auto* trend = static_cast<TrendWindow*>(dialog->openTrendWindow());
    EXPECT_EQ(dialog->openTrendWindow(), trend);
    EXPECT_EQ(trend->windowTitle(), "График");
    for (QWidget* w : trend->findChildren<QWidget*>()) {
        // Only the window's direct children are checked, so widgets nested inside them are left
        // out.
        if (w->focusPolicy() != Qt::NoFocus && !w->objectName().startsWith(QLatin1String("qt_"))
            && w->isVisibleTo(trend) && w->parentWidget() == trend) {
            EXPECT_FALSE(w->accessibleName().isEmpty()) << w->metaObject()->className();
        }
    }
    EXPECT_EQ(trend->windowMinutes(), 5);
    for (const int minutes : TrendWindow::kWindowMinutes) {
        trend->setWindowMinutes(minutes);
        EXPECT_EQ(trend->windowMinutes(), minutes);
    }
    std::array<QString, kValueBoxCount> texts;
    texts.fill(QStringLiteral("5000"));
    trend->addValues(1000, texts, false);
    trend->addValues(1500, texts, false);
    ASSERT_NE(trend->series(0), nullptr);
    EXPECT_EQ(trend->series(0)->size(), 2u);
    texts.fill(QStringLiteral("57.735"));
    // The last argument tells which units the values are in. When it changes from false to true
    // the two earlier points are dropped, since 5000 and 57.735 would not belong on one scale, and
    // only the new point is left.
    trend->addValues(2000, texts, true);
    EXPECT_EQ(trend->series(0)->size(), 1u);
    EXPECT_DOUBLE_EQ(trend->series(0)->points()[0].value, 57.735);

    prompter.choose(home.path() + "/trend.png");
    EXPECT_TRUE(trend->savePng());
    EXPECT_GT(QFile(home.path() + "/trend.png").size(), 0);
    prompter.cancelNextFileDialog();
    EXPECT_FALSE(trend->savePng());

    // A file that is not a log is said so, and no window opens.
    QFile junk(home.path() + "/junk.txt");
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a log\r\n");
    // Closed first so that the buffered text is on disk before the trend reads the file.
    junk.close();
    prompter.choose(junk.fileName());
    EXPECT_EQ(trend->openLog(), nullptr);
    // Counts the boxes of the whole test, so it also shows that neither the saved picture nor the
    // cancelled dialog raised one.
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(prompter.boxes[0].caption, "График");
}

// New points are drawn once the newest has moved a pixel column on, or at once after a change of
// what is shown; a paused trend waits.
TEST_F(MonitorViews, TrendRedrawsNewPointsAPixelColumnApart)
{
    open();
    auto* trend = static_cast<TrendWindow*>(dialog->openTrendWindow());
    trend->setWindowMinutes(60);
    std::array<QString, kValueBoxCount> texts;
    texts.fill(QStringLiteral("5000"));
    trend->addValues(1000, texts, false);
    EXPECT_TRUE(trend->redrawDue()) << "the first points";
    trend->redraw();
    EXPECT_FALSE(trend->redrawDue());
    // The time one pixel column stands for in a 60-minute window. With 900 columns, for example,
    // 3600000 / 900 gives 4000 ms.
    const std::int64_t columnMs = 60LL * 60 * 1000 / trend->plotColumns();
    // Keeps the next step meaningful: the point one millisecond short of a column must still be
    // later than the first.
    ASSERT_GT(columnMs, 2);
    trend->addValues(1000 + columnMs - 1, texts, false);
    EXPECT_FALSE(trend->redrawDue()) << "within the column last drawn";
    // The distance is measured from the newest point drawn, at 1000, not from the last one added.
    // With 4000 ms columns, 4999 is not yet due and 5000 is.
    trend->addValues(1000 + columnMs, texts, false);
    EXPECT_TRUE(trend->redrawDue()) << "a column on";
    trend->setPaused(true);
    // The point a column on is still undrawn, yet the pause holds it back.
    EXPECT_FALSE(trend->redrawDue());
    trend->setPaused(false);
    // Draws the waiting point, so that the redraw due below can come only from the newly chosen
    // curve.
    trend->redraw();
    trend->setChecked(4, true);
    EXPECT_TRUE(trend->redrawDue()) << "another curve is shown";
}

// Whether the trend shows a pixel of a curve within a few pixels of where `value` at `timeMs` lies
// on `curve`'s axes: the curves are drawn in colours, everything else on the plot (its background,
// grid, axes and labels) in greys.
bool curveDrawnAt(const TrendWindow& trend, QLineSeries* curve, std::int64_t timeMs, double value)
{
    QChartView* view = trend.chartView();
    const QPoint at = view->mapFromScene(
        view->chart()->mapToPosition(QPointF(static_cast<double>(timeMs), value), curve));
    const QImage picture = view->viewport()->grab().toImage();
    for (int dy = -3; dy <= 3; ++dy) {
        for (int dx = -3; dx <= 3; ++dx) {
            const QPoint p = at + QPoint(dx, dy);
            if (picture.rect().contains(p) && picture.pixelColor(p).hsvSaturation() > 80)
                return true;
        }
    }
    return false;
}

// What a redraw hands the chart is what it draws: a curve's newest stretch lies where its values
// put it, whether the value axis moved with them or stayed as it was.
TEST_F(MonitorViews, TrendDrawsTheNewestPointsWhereTheyBelong)
{
    open();
    auto* trend = static_cast<TrendWindow*>(dialog->openTrendWindow());
    trend->setWindowMinutes(5);
    QApplication::processEvents();
    struct Step {
        const char* shows;
        double value;
    };
    const Step steps[] = {
        {"the first points", 100},
        {"a new highest value moves the value axis", 300},
        {"a value inside the range leaves the axis as it was", 200},
        {"and again", 250},
    };
    std::int64_t t = 1000;
    for (const Step& step : steps) {
        std::array<QString, kValueBoxCount> texts;
        texts.fill(QString::number(step.value));
        // A level stretch of ten seconds ending at the newest point.
        trend->addValues(t, texts, false);
        trend->addValues(t + 10000, texts, false);
        trend->redraw();
        QApplication::processEvents();
        QLineSeries* curve = trend->curve(0);
        ASSERT_NE(curve, nullptr) << step.shows;
        EXPECT_TRUE(curveDrawnAt(*trend, curve, t + 5000, step.value)) << step.shows;
        t += 20000;
    }
}

// A curve shown afresh over a log whose axes it leaves as they were is drawn as well.
TEST_F(MonitorViews, TrendDrawsACurveShownOverAxesThatStayAsTheyWere)
{
    LogContents log;
    log.columns = {logHeaderName(0), logHeaderName(4)};
    log.values.resize(2);
    for (int row = 0; row <= 10; ++row) {
        log.timesMs.push_back(36000000 + row * 1000);
        log.values[0].push_back(100 + 20 * row);  // Ua rises from 100 to 300
        log.values[1].push_back(150);             // Ia lies inside that range throughout
    }
    TrendWindow trend(prompter, nullptr, 1000);
    trend.resize(900, 500);
    trend.show();
    trend.showLog(log, QStringLiteral("log.txt"));
    QApplication::processEvents();
    trend.setChecked(0, true);
    trend.setChecked(4, true);
    trend.redraw();
    QApplication::processEvents();
    QLineSeries* ia = trend.curve(4);
    ASSERT_NE(ia, nullptr);
    ASSERT_EQ(ia->count(), 11);
    // Half-way along, where Ua is at 200 and far from it.
    EXPECT_TRUE(curveDrawnAt(trend, ia, 36005000, 150));
}

}  // namespace
