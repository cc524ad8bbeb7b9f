// The main window: start-up and port search over real ptys, port switching, the field rules,
// line settings through the combos, models in the list, keys and the About box.
#include "ConfigDialog.h"
#include "ControlIds.h"
#include "LineWatch.h"
#include "ModalWatch.h"
#include "PeerReads.h"
#include "PtyPeer.h"
#include "FixedClock.h"
#include "ScriptedPrompter.h"
#include "LinePort.h"

#include "ComPorts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QSignalBlocker>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

namespace {

// Drives a real ConfigDialog through its controls and public calls, then compares three views of
// the outcome: what the widgets show, what the session holds and what reaches the far end of the
// line. A test maps COM names to devices first and calls open() afterwards, because the window
// searches for a port while it starts. Message boxes and file questions go to the scripted
// prompter, so a refusal can be read from its recorded boxes instead of blocking the run. The port
// mapping lives outside the fixture, so it is cleared both before and after a test. Parameterized
// fixtures derived from this one run the same steps over tables of cell sizes and line-settings
// bytes.
class ConfigDialogTest : public ::testing::Test {
protected:
    void SetUp() override { clearComPorts(); }
    // Runs after the test body's locals are gone, so a PtyPeer declared in a test closes before
    // the window does. The window goes before the mapping is cleared, so it does not live on with
    // its port names taken away.
    void TearDown() override
    {
        dialog.reset();
        clearComPorts();
    }
    // Any mapComPort() call the start-up search should see must come before this one. The window
    // is not shown here; tests that need key events or visibility call show() themselves.
    ConfigDialog& open()
    {
        dialog = std::make_unique<ConfigDialog>(prompter, clock);
        return *dialog;
    }
    // The check is non-fatal: a wrong id or type is reported with the id, but the null pointer is
    // still returned, and a caller that uses it at once will crash right after the message.
    template <typename T>
    T* control(int id)
    {
        auto* c = findControlAs<T>(dialog.get(), id);
        EXPECT_NE(c, nullptr) << id;
        return c;
    }
    QComboBox* portCombo() { return control<QComboBox>(1023); }
    // Works through the combo's change signal, so choosing the item already selected does nothing
    // here. An unknown name gives index -1 from findText() and would clear the selection, so pass
    // a name that is in the list.
    void choosePort(const QString& name)
    {
        // As the user picks an item: the selection changes and the window hears of it.
        portCombo()->setCurrentIndex(portCombo()->findText(name));
    }
    // The row must exist, since topLevelItem() gives null outside the list. Rows count only what
    // is listed; hidden registers are in the register map but not here.
    QStringList listRow(int row)
    {
        const QTreeWidgetItem* item = dialog->registerList()->topLevelItem(row);
        return {item->text(0), item->text(1), item->text(2), item->text(3)};
    }
    // Sets a cell size as a read or a file would (no cell-size rule runs).
    void setCellSizeQuietly(int value)
    {
        auto* edit = control<QLineEdit>(1004);
        {
            const QSignalBlocker quiet(edit);
            edit->setText(QString::number(value));
        }
        dialog->dataExchange().save();
    }

    ScriptedPrompter prompter;
    FixedClock clock;
    // Declared last so that it is destroyed first, before the prompter and the clock it was built
    // with, even if TearDown() did not reset it.
    std::unique_ptr<ConfigDialog> dialog;
};

// ---------------------------------------------------------------- start-up and ports

TEST_F(ConfigDialogTest, StartsOnTheFirstPortThatOpens)
{
    // COM1 is left unmapped on purpose: the search has to fail there and go on to COM2. Item n of
    // the combo is COM(n+1), so index 0 below holds the failure reason and index 1 the opened
    // device.
    PtyPeer second;
    mapComPort(2, second.slavePath());
    ConfigDialog& d = open();
    EXPECT_EQ(d.session().ports().chosenName(), "COM2");
    EXPECT_EQ(d.session().ports().openName(), "COM2");
    EXPECT_EQ(portCombo()->currentText(), "COM2");
    EXPECT_TRUE(d.session().port().isOpen());
    EXPECT_EQ(d.session().port().openedName(), second.slavePath());
    // The tooltip tells which device is behind each name.
    EXPECT_TRUE(portCombo()->itemData(1, Qt::ToolTipRole).toString().contains(QString::fromStdString(second.slavePath())));
    EXPECT_TRUE(portCombo()->itemData(0, Qt::ToolTipRole).toString().contains(
        QString::fromStdString(ComPorts::openFailureReason(ENOENT))));
    EXPECT_TRUE(prompter.boxes.empty());
}

TEST_F(ConfigDialogTest, NoPortGivesNone)
{
    ConfigDialog& d = open();
    EXPECT_EQ(d.session().ports().chosenName(), "НЕТ");
    EXPECT_EQ(d.session().ports().openName(), "НЕТ");
    EXPECT_EQ(portCombo()->currentText(), "НЕТ");
    EXPECT_FALSE(d.session().port().isOpen());
    EXPECT_TRUE(prompter.boxes.empty());
}

TEST_F(ConfigDialogTest, InitialStateOfAFreshWindow)
{
    ConfigDialog& d = open();
    EXPECT_EQ(d.windowTitle(), "Velkor");
    EXPECT_EQ(d.session().deviceId(), 0);
    EXPECT_EQ(d.deviceSettings().cellSize, 0);
    EXPECT_EQ(d.deviceSettings().address, 0);
    for (int radio : {1014, 1015, 1037, 1038})  // no transfer mode, no network chosen
        EXPECT_FALSE(control<QAbstractButton>(radio)->isChecked()) << radio;
    // The stored mode already has a value although neither network radio is checked: a fresh
    // window's radios do not mirror this setting.
    EXPECT_EQ(d.deviceSettings().networkMode, NetworkMode::FourWire);
    EXPECT_EQ(control<QLineEdit>(1004)->text(), "0");
    EXPECT_EQ(control<QLineEdit>(1012)->text(), "0");
    EXPECT_EQ(control<QProgressBar>(1024)->maximum(), 500);
    EXPECT_EQ(control<QProgressBar>(1024)->value(), 0);
    // Index -1 means nothing is selected in the baud, parity and stop-bit combos. Writing and
    // saving are refused while the window is in this state.
    EXPECT_EQ(control<QComboBox>(1017)->currentIndex(), -1);
    EXPECT_EQ(control<QComboBox>(1019)->currentIndex(), -1);
    EXPECT_EQ(control<QComboBox>(1021)->currentIndex(), -1);
    EXPECT_FALSE(control<QLineEdit>(1028)->isEnabled());
    // Drawn by Qt itself, whatever image plugins the system has.
    EXPECT_EQ(d.windowIcon().pixmap(32).size(), QSize(32, 32));
    const QTreeWidget* list = d.registerList();
    ASSERT_EQ(list->columnCount(), 4);
    const QStringList headings{"Имя регистра", "Адрес", "Байт", "K1(K2)"};
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(list->headerItem()->text(c), headings[c]);
}

TEST_F(ConfigDialogTest, ChoosingAPortThatCannotOpenKeepsThePrevious)
{
    PtyPeer first;
    mapComPort(1, first.slavePath());
    ConfigDialog& d = open();
    ASSERT_EQ(d.session().ports().chosenName(), "COM1");
    choosePort("COM3");  // mapped to a path that does not exist
    EXPECT_EQ(d.session().ports().chosenName(), "COM1");
    EXPECT_EQ(d.session().ports().openName(), "COM1");
    EXPECT_EQ(portCombo()->currentText(), "COM1");
    EXPECT_TRUE(d.session().port().isOpen());
    // The device name is checked as well as the COM name, because a restored label alone would not
    // show that the line behind it is the earlier one.
    EXPECT_EQ(d.session().port().openedName(), first.slavePath());
    EXPECT_TRUE(prompter.boxes.empty());
    EXPECT_TRUE(portCombo()->itemData(2, Qt::ToolTipRole).toString().contains(
        QString::fromStdString(ComPorts::openFailureReason(ENOENT))));
}

TEST_F(ConfigDialogTest, NoneClosesAndAPortChosenAfterwardsOpens)
{
    PtyPeer first, second;
    mapComPort(1, first.slavePath());
    mapComPort(2, second.slavePath());
    ConfigDialog& d = open();
    choosePort("НЕТ");
    EXPECT_FALSE(d.session().port().isOpen());
    EXPECT_EQ(d.session().ports().openName(), "НЕТ");
    EXPECT_EQ(portCombo()->currentText(), "НЕТ");
    choosePort("COM2");
    EXPECT_TRUE(d.session().port().isOpen());
    EXPECT_EQ(d.session().port().openedName(), second.slavePath());
    EXPECT_EQ(d.session().ports().openName(), "COM2");
    EXPECT_EQ(portCombo()->currentText(), "COM2");
    // A port that fails after "НЕТ" falls back to none.
    choosePort("НЕТ");
    // COM5 is unmapped. The state to return to is the last choice, "НЕТ", and not COM2, which was
    // open before it.
    choosePort("COM5");
    EXPECT_FALSE(d.session().port().isOpen());
    EXPECT_EQ(d.session().ports().openName(), "НЕТ");
    EXPECT_EQ(d.session().ports().chosenName(), "НЕТ");
    EXPECT_EQ(portCombo()->currentText(), "НЕТ");
}

TEST_F(ConfigDialogTest, SwitchingPortsMovesTheLineAndDrainsTheNewOne)
{
    PtyPeer first, second;
    mapComPort(1, first.slavePath());
    mapComPort(2, second.slavePath());
    const LineMark firstLine(first.slavePath());
    ConfigDialog& d = open();
    choosePort("COM2");
    EXPECT_EQ(d.session().port().openedName(), second.slavePath());
    d.startRead();
    // The request is a colon, hex digits and CR LF, as in Modbus ASCII. Its last byte is the
    // checksum that brings the sum to zero in eight bits: 0x00 + 0x64 + 0x00 + 0x00 + 0x9C =
    // 0x100.
    EXPECT_EQ(receiveFrame(second), ":006400009C\r\n");
    EXPECT_EQ(firstLine.sentSoFar(first), "");
}

TEST_F(ConfigDialogTest, RechoosingTheOpenPortDoesNothing)
{
    PtyPeer first;
    mapComPort(1, first.slavePath());
    const LineWatch line(first.slavePath());
    ConfigDialog& d = open();
    first.send(std::string("waiting"));
    // Seven is the length of "waiting". Without this wait the bytes might arrive after the call
    // below, and the test would pass even if the port had been reopened and drained.
    ASSERT_TRUE(line.waitQueued(7));
    // Called directly because setting a combo to the index it already has sends no change signal,
    // so choosePort() could not reach this path.
    d.onPortChanged();  // the same item chosen again
    EXPECT_EQ(d.session().ports().openName(), "COM1");
    // Not reopened: what waited on the line is still there (a reopen would have drained it).
    EXPECT_EQ(d.session().port().readAvailable(64).size(), 7u);
}

// A Modbus TCP gateway works for the monitor, so picking it is not a quiet fall-back: the person
// is told why, and the serial device server in use carries on.
TEST_F(ConfigDialogTest, PickingAModbusTcpGatewayIsExplainedAndThePortInUseStays)
{
    // Listening on port 0 lets the system pick a free port, so the two simulators cannot collide
    // with each other or with another run. The address to map is then taken from devicePath().
    const SimProcess server({"--model", "100", "--tcp-listen", "0"});
    const SimProcess gateway({"--model", "100", "--modbus-tcp-listen", "0"});
    mapComPort(1, server.devicePath());
    mapComPort(2, gateway.devicePath());
    ConfigDialog& d = open();
    ASSERT_EQ(d.session().ports().openName(), "COM1");
    ASSERT_TRUE(prompter.boxes.empty());

    choosePort("COM2");
    // Fatal on purpose: the lines below index the first box.
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(prompter.boxes[0].text, "COM2 ведёт к шлюзу Modbus TCP: обмен конфигурацией идёт только по линии tcp:// "
                                      "(сервер последовательного порта)");
    EXPECT_EQ(prompter.boxes[0].caption, "Ошибка");
    EXPECT_EQ(prompter.boxes[0].buttons, PromptButtons::Ok);
    EXPECT_EQ(portCombo()->currentText(), "COM1");
    EXPECT_EQ(d.session().ports().chosenName(), "COM1");
    EXPECT_EQ(d.session().ports().openName(), "COM1");
    EXPECT_EQ(d.session().port().openedName(), server.devicePath());
    EXPECT_EQ(portCombo()->itemData(1, Qt::ToolTipRole).toString(),
              QString::fromStdString("COM2: " + gateway.devicePath())
                  + "\nModbus TCP не передаёт обмен конфигурацией: укажите tcp://");

    // The connection made again after the attempt is the one the server answers on.
    d.startRead();
    // Sleeps instead of running the event loop, so the window gets no chance to take the reply
    // from the port before the test reads it. Thirteen bytes is the whole frame: one colon, ten
    // hex digits, CR and LF. The deadline keeps a silent server from hanging the test.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (d.session().port().queuedBytes() < 13 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    const Bytes reply = d.session().port().readAvailable(64);
    // The bytes 0x00 0x64 are 100, the model number the simulator was started with. The checksum
    // closes the sum: 0x01 + 0xE4 + 0x00 + 0x64 + 0xB7 = 0x200, zero in the low byte.
    EXPECT_EQ(std::string(reply.begin(), reply.end()), ":01E40064B7\r\n");  // model 100 names itself
    EXPECT_EQ(prompter.boxes.size(), 1u);
}

// ---------------------------------------------------------------- controls of the form

TEST_F(ConfigDialogTest, EveryControlCarriesItsIdAndText)
{
    open();
    struct Expect {
        int id;
        const char* text;
    };
    const Expect buttons[] = {{1, "OK"}, {2, "Выход"}, {1006, "Запись"}, {1009, "Чтение"}, {1014, " ASCII"},
                              {1015, " RTU"}, {1025, "Открыть"}, {1026, "Сохранить"}, {1037, "3-х проводная сеть"},
                              {1038, "4-х проводная сеть"}};
    for (const Expect& e : buttons)
        EXPECT_EQ(control<QAbstractButton>(e.id)->text(), QString::fromUtf8(e.text)) << e.id;
    const Expect labels[] = {{1010, "Адрес устройства"}, {1013, "Режим передачи"}, {1016, "Скорость, бод"},
                             {1018, "Четность"}, {1020, "Стоповые биты"}, {1022, "Порт"}};
    for (const Expect& e : labels)
        EXPECT_EQ(control<QLabel>(e.id)->text(), QString::fromUtf8(e.text)) << e.id;
    // Edits and combos have no caption of their own, so the accessible name has to repeat the
    // label's text. Two ids may share one name, as 1012 and 1011 do.
    const Expect named[] = {{1012, "Адрес устройства"}, {1011, "Адрес устройства"}, {1017, "Скорость, бод"},
                            {1019, "Четность"}, {1021, "Стоповые биты"}, {1023, "Порт"},
                            {1004, "Размер ячейки памяти, байт"}, {1036, "Размер ячейки памяти, байт"},
                            {1027, "Измеряемые параметры"}, {1028, "Файл конфигурации"}};
    for (const Expect& e : named)
        EXPECT_EQ(control<QWidget>(e.id)->accessibleName(), QString::fromUtf8(e.text)) << e.id;
    // isVisibleTo() asks whether the control would appear if the window were shown. isVisible()
    // would be false for every control here, since the window never is, and would prove nothing.
    EXPECT_FALSE(control<QWidget>(1)->isVisibleTo(dialog.get()));
    EXPECT_FALSE(control<QWidget>(2)->isVisibleTo(dialog.get()));
    QStringList ports;
    for (int i = 0; i < portCombo()->count(); ++i)
        ports << portCombo()->itemText(i);
    EXPECT_EQ(ports, (QStringList{"COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7", "COM8", "НЕТ"}));
}

// The controls that take the focus from the keyboard, in the order Tab visits them.
QList<int> tabOrder(QWidget* window)
{
    QList<int> ids;
    // The chain is a ring: start at the first control of the form, "OK" (id 1).
    QWidget* first = findControl(window, 1);
    // Walks the focus chain once round and stops on coming back to the start. If the start control
    // is missing, the loop does not run and the list is empty.
    for (QWidget* w = first; w;) {
        // Widgets without an id, such as helper widgets Qt puts in the chain, are left out.
        // Visibility is not looked at, which is why the hidden buttons 1 and 2 still appear in the
        // expected order.
        if ((w->focusPolicy() & Qt::TabFocus) && controlId(w) != 0)
            ids << controlId(w);
        w = w->nextInFocusChain();
        if (w == first)
            break;
    }
    return ids;
}

TEST_F(ConfigDialogTest, TabOrderFollowsTheForm)
{
    open();
    EXPECT_EQ(tabOrder(dialog.get()), (QList<int>{1, 2, 1006, 1009, 1012, 1014, 1015, 1017, 1019, 1021, 1023, 1028,
                                                  1025, 1026, 1027, 1004, 1037, 1038}));
}

TEST_F(ConfigDialogTest, EnterDoesNothingEscapeCloses)
{
    PtyPeer first;
    mapComPort(1, first.slavePath());
    ConfigDialog& d = open();
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    QTest::keyClick(control<QLineEdit>(1012), Qt::Key_Return);
    QTest::keyClick(&d, Qt::Key_Enter);
    EXPECT_TRUE(d.isVisible());
    // Starts an exchange so that Escape has something to end; otherwise the timer checks below
    // would hold without any clean-up.
    d.startRead();
    QTest::keyClick(&d, Qt::Key_Escape);
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.result(), QDialog::Rejected);
    // Closing ends the exchange and lets the port go.
    EXPECT_FALSE(d.session().replyTimer().isActive());
    EXPECT_FALSE(d.session().progressTimer().isActive());
    EXPECT_FALSE(d.session().port().isOpen());
}

TEST_F(ConfigDialogTest, SystemCommandsSixteenToThirtyOneShowTheAboutBox)
{
    ConfigDialog& d = open();
    d.show();
    // The range and its neighbours: 16 and 31 are the first and last ids that open the box, 15 and
    // 32 lie just outside and must open nothing.
    for (int id : {15, 16, 31, 32}) {
        QString caption;
        QStringList texts;
        bool looked = false;
        bool shown = false;
        // Runs in the box's own message loop when there is one, else at the next events.
        QTimer::singleShot(0, [&] {
            looked = true;
            if (QWidget* box = QApplication::activeModalWidget()) {
                shown = true;
                caption = box->windowTitle();
                for (QLabel* label : box->findChildren<QLabel*>())
                    texts << label->text();
                // Closing the box ends its message loop and lets onSystemCommand() return; left
                // open, it would block the test.
                box->close();
            }
        });
        d.onSystemCommand(id);
        // For 15 and 32 there is no box loop to run the callback, so events are run here. The
        // callback holds references to this pass's locals, so it must have run before the pass
        // ends.
        ASSERT_TRUE(QTest::qWaitFor([&] { return looked; }, 5000)) << id;
        const bool about = id >= 16 && id <= 31;
        EXPECT_EQ(shown, about) << id;
        if (about) {
            EXPECT_EQ(caption, "About Velkor");
            EXPECT_TRUE(texts.contains("Velkor Version 1.0"));
        }
    }
}

// Closes the About box once it is up, noting its caption.
void closeAboutBoxWhenShown(QString* caption)
{
    whenModalShown([caption](QWidget* box) {
        *caption = box->windowTitle();
        box->close();
    });
}

TEST_F(ConfigDialogTest, ContextMenuOffersAboutAndTheFileCommands)
{
    ConfigDialog& d = open();
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    QStringList items;
    QString caption;
    // Set up before the event is sent, so the watcher is already waiting when the menu comes up.
    // The item texts and the caption are filled in by the time they are compared below.
    whenPopupShown([&](QWidget* popup) {
        auto* menu = qobject_cast<QMenu*>(popup);
        if (!menu)
            return;
        for (QAction* action : menu->actions())
            items << action->text();
        // The watcher for the About box must be waiting before Return opens that box. Down moves
        // to the first item of the menu, which is About, and Return picks it.
        closeAboutBoxWhenShown(&caption);
        QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Return);
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), d.mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(&d, &event);
    EXPECT_EQ(items, (QStringList{"&About Velkor...", "Обмен по линии", "", "Открыть резервную копию…", "Сравнить с файлом…"}));
    EXPECT_EQ(caption, "About Velkor");
}

TEST_F(ConfigDialogTest, F1ShowsAbout)
{
    ConfigDialog& d = open();
    d.show();
    d.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    QString caption;
    closeAboutBoxWhenShown(&caption);
    QTest::keyClick(&d, Qt::Key_F1);
    EXPECT_EQ(caption, "About Velkor");
}

// ---------------------------------------------------------------- field rules

TEST_F(ConfigDialogTest, AddressAbove247IsRefused)
{
    ConfigDialog& d = open();
    auto* edit = control<QLineEdit>(1012);
    edit->selectAll();
    // Typed key by key, the field passes through 2 and 24, both allowed, and breaks the limit only
    // at 248. That is why exactly one box is expected.
    QTest::keyClicks(edit, "248");
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(prompter.boxes[0].text, "Адрес устройства не должен превышать 247");
    EXPECT_EQ(prompter.boxes[0].caption, "Ошибка");
    EXPECT_EQ(prompter.boxes[0].buttons, PromptButtons::Ok);
    EXPECT_EQ(prompter.boxes[0].icon, PromptIcon::None);
    EXPECT_EQ(d.deviceSettings().address, 247);
    EXPECT_EQ(edit->text(), "247");
    // 247 itself passes.
    edit->selectAll();
    QTest::keyClicks(edit, "247");
    EXPECT_EQ(prompter.boxes.size(), 1u);
}

struct CellSizeCase {
    const char* shows;
    const char* typed;
    int cellSize;
};

// Gives the table tests the same window and prompter as the plain ones; GetParam() supplies the
// row.
class CellSizeRule : public ConfigDialogTest, public ::testing::WithParamInterface<CellSizeCase> {};

TEST_P(CellSizeRule, TypedValueIsKeptWithinOneToFour)
{
    ConfigDialog& d = open();
    auto* edit = control<QLineEdit>(1004);
    {
        // A fresh field already shows "0", and setting the same text again sends no change signal,
        // so the "0" case would never reach the rule. The clearing itself is kept silent so that
        // the rule does not run on an empty field.
        const QSignalBlocker quiet(edit);
        edit->clear();
    }
    edit->setText(QString::fromUtf8(GetParam().typed));  // typed or pasted in one go
    EXPECT_EQ(d.deviceSettings().cellSize, GetParam().cellSize) << GetParam().shows;
    EXPECT_EQ(edit->text(), QString::number(GetParam().cellSize));
    EXPECT_TRUE(prompter.boxes.empty());
}

// The low byte is taken before the limits are applied: 258 is 0x102, its low byte 2 is in range
// and stays 2. Limiting first would give 4.
INSTANTIATE_TEST_SUITE_P(Typed, CellSizeRule,
                         ::testing::Values(CellSizeCase{"five becomes four", "5", 4},
                                           CellSizeCase{"zero becomes one", "0", 1},
                                           CellSizeCase{"three stays", "3", 3},
                                           CellSizeCase{"not a number counts as zero", "x", 1},
                                           CellSizeCase{"the low byte of 258 is 2", "258", 2}));

TEST_F(ConfigDialogTest, CellSizeRelayoutsTheListedRows)
{
    ConfigDialog& d = open();
    ASSERT_TRUE(d.session().selectModel(100));
    // Sizes 2, 4, 2 from 0x0000.
    d.setListedRow(1, listRow(1)[1], "4", listRow(1)[3]);
    // Cell size 2 puts the rows at 0, 1, 3 and 4: the 2-byte row 0 takes one cell, the 4-byte row
    // 1 takes two, the 2-byte row 2 takes one. Recomputed addresses end in a space; row 0 keeps
    // its text without one.
    auto* edit = control<QLineEdit>(1004);
    edit->selectAll();
    QTest::keyClicks(edit, "2");
    EXPECT_EQ(listRow(0)[1], "0x0000");
    EXPECT_EQ(listRow(1)[1], "0x0001 ");
    EXPECT_EQ(listRow(2)[1], "0x0003 ");
    EXPECT_EQ(listRow(3)[1], "0x0004 ");
    // The register map has to carry the same new text as the list, trailing space included.
    EXPECT_EQ(d.session().registerMap().registerRows[2].address, "0x0003 ");
    // Hidden rows never move.
    EXPECT_EQ(d.session().registerMap().registerRows[11].address, "0xFF00");
    // With cell size 4 a 2-byte row still takes one cell.
    edit->selectAll();
    // Row 1 now fits its 4 bytes in one cell, so row 2 moves back from 0x0003 to 0x0002.
    QTest::keyClicks(edit, "4");
    EXPECT_EQ(listRow(1)[1], "0x0001 ");
    EXPECT_EQ(listRow(2)[1], "0x0002 ");
}

TEST_F(ConfigDialogTest, NetworkRadiosSetTheMode)
{
    ConfigDialog& d = open();
    // Three-wire goes first because the stored mode starts as four-wire; a first click on 1038
    // would leave the mode as it was and show nothing.
    control<QAbstractButton>(1037)->click();
    EXPECT_EQ(d.deviceSettings().networkMode, NetworkMode::ThreeWire);
    EXPECT_TRUE(control<QAbstractButton>(1037)->isChecked());
    EXPECT_FALSE(control<QAbstractButton>(1038)->isChecked());
    control<QAbstractButton>(1038)->click();
    EXPECT_EQ(d.deviceSettings().networkMode, NetworkMode::FourWire);
    EXPECT_FALSE(control<QAbstractButton>(1037)->isChecked());
    EXPECT_TRUE(control<QAbstractButton>(1038)->isChecked());
}

// ---------------------------------------------------------------- line settings

struct LinkCase {
    // Text for the failure message only; it takes no part in the check.
    const char* shows;
    // The cases bear out this layout: the low four bits are the rate code, bit 4 set means two
    // stop bits, bits 5 and 6 are the parity code (0 none, 2 even, 3 odd) and bit 7 set means RTU.
    // So 0xD5 is rate code 5, two stop bits, parity code 2 and RTU.
    int byte;
    const char* baud;
    const char* parity;
    const char* stopBits;
    int transferMode;
    // Differs from the input byte when a code has no item of its own, because encoding reads the
    // combos and not the byte that was decoded.
    int encodedBack;
};

class LinkSettingsInWindow : public ConfigDialogTest, public ::testing::WithParamInterface<LinkCase> {};

TEST_P(LinkSettingsInWindow, DecodeSelectsTheItemsAndEncodeReadsThemBack)
{
    ConfigDialog& d = open();
    d.decodeLinkSettings(0x14);  // 4800, none, two stop bits: what stays when a code matches no item
    const LinkCase& c = GetParam();
    d.decodeLinkSettings(static_cast<std::uint8_t>(c.byte));
    EXPECT_EQ(control<QComboBox>(1017)->currentText(), QString::fromUtf8(c.baud)) << c.shows;
    EXPECT_EQ(control<QComboBox>(1019)->currentText(), QString::fromUtf8(c.parity)) << c.shows;
    EXPECT_EQ(control<QComboBox>(1021)->currentText(), QString::fromUtf8(c.stopBits)) << c.shows;
    d.dataExchange().load();  // the radios show the transfer mode
    EXPECT_EQ(control<QAbstractButton>(1014)->isChecked(), c.transferMode == 0) << c.shows;
    EXPECT_EQ(control<QAbstractButton>(1015)->isChecked(), c.transferMode == 1) << c.shows;
    EXPECT_EQ(d.encodeLinkSettings(), c.encodedBack) << c.shows;
}

// The last three rows show the fall-back. 0x29 has rate code 9, so the 4800 set beforehand stays
// (code 4), and parity code 1 becomes none (code 0), giving 0x04. 0x90 keeps RTU and two stop bits
// and takes code 4 for the rate, giving 0x94.
INSTANTIATE_TEST_SUITE_P(
    Bytes, LinkSettingsInWindow,
    ::testing::Values(LinkCase{"RTU even two stop 9600", 0xD5, "9600", "ЧЕТ", "2", 1, 0xD5},
                      LinkCase{"ASCII none one stop 19200", 0x07, "19200", "НЕТ", "1", 0, 0x07},
                      LinkCase{"odd parity 1200", 0x62, "1200", "НЕЧЕТ", "1", 0, 0x62},
                      LinkCase{"57600 matches no item, parity code 1 reads as none", 0x29, "4800", "НЕТ", "1", 0, 0x04},
                      LinkCase{"code 0 names no rate", 0x90, "4800", "НЕТ", "2", 1, 0x94},
                      LinkCase{"code 15 names no rate", 0x0F, "4800", "НЕТ", "1", 0, 0x04}));

// ---------------------------------------------------------------- models

TEST_F(ConfigDialogTest, SelectModelShowsTheDefaultMapAllSelected)
{
    ConfigDialog& d = open();
    ASSERT_TRUE(d.session().selectModel(401));
    EXPECT_EQ(d.registerList()->topLevelItemCount(), 37);
    // The map holds more rows than the list: 46 against 37, so nine are hidden. An index into the
    // map is therefore not in general an index into the list.
    EXPECT_EQ(d.session().registerMap().registerRows.size(), 46);
    EXPECT_EQ(listRow(31), (QStringList{"Сброс накопленной энергии (Wrst)", "0x001F", "1", "1.000"}));
    EXPECT_EQ(d.firstSelectedRow(), 0);
    for (int i = 0; i < 37; ++i)
        EXPECT_TRUE(d.registerList()->topLevelItem(i)->isSelected()) << i;
    // Shown at the next load exchange.
    d.dataExchange().load();
    EXPECT_EQ(control<QLineEdit>(1028)->text(), "QZV_4XX.dat");

    ASSERT_TRUE(d.session().selectModel(400));
    EXPECT_EQ(d.registerList()->topLevelItemCount(), 27);
    EXPECT_EQ(listRow(26), (QStringList{"Частота (f)", "0x001E", "2", "1.000"}));
}

TEST_F(ConfigDialogTest, UnknownIdentifierEmptiesTheMapAndKeepsTheFileName)
{
    ConfigDialog& d = open();
    // Identifiers next to known ones, and zero. Model 100 is selected anew in each pass, so there
    // is a filled map to empty and a file name to keep.
    for (int id : {0, 101, 402}) {
        ASSERT_TRUE(d.session().selectModel(100));
        EXPECT_FALSE(d.session().selectModel(id)) << id;
        EXPECT_EQ(d.registerList()->topLevelItemCount(), 0);
        EXPECT_TRUE(d.session().registerMap().registerRows.isEmpty());
        EXPECT_TRUE(d.session().registerMap().rowHidden.isEmpty());
        d.dataExchange().load();
        EXPECT_EQ(control<QLineEdit>(1028)->text(), "QZV_1XX.dat");
    }
}

TEST_F(ConfigDialogTest, WritingOrSavingWithoutLineSettingsIsRefused)
{
    PtyPeer first;
    mapComPort(1, first.slavePath());
    const LineMark line(first.slavePath());
    ConfigDialog& d = open();
    // With a model chosen, the unset line settings are what is left to cause the refusal.
    d.session().selectModel(100);
    d.startWrite();
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(prompter.boxes[0].caption, "Ошибка");
    EXPECT_EQ(prompter.boxes[0].icon, PromptIcon::Exclamation);
    // The refusal has to come before anything starts: no write pending, no reply timer running and
    // no byte on the line.
    EXPECT_FALSE(d.session().writePending());
    EXPECT_FALSE(d.session().replyTimer().isActive());
    EXPECT_EQ(line.sentSoFar(first), "");
    d.saveConfigFile();
    EXPECT_EQ(prompter.boxes.size(), 2u);
    // Saving is refused before a file name is asked for, so nobody picks a file for nothing.
    EXPECT_TRUE(prompter.fileRequests.empty());
}

} // namespace

TEST_F(ConfigDialogTest, PortToolTipsSayWhyAPortDidNotOpen)
{
    PtyPeer busy;
    LinePort holder;  // another program holding the line
    // Must happen before the window opens, so that the search finds the line already taken. COM2
    // is left unmapped to get the second kind of failure in the same search.
    ASSERT_TRUE(holder.open(busy.slavePath()));
    PtyPeer free;
    mapComPort(1, busy.slavePath());
    mapComPort(3, free.slavePath());

    open();  // the search tries COM1 (busy), COM2 (missing), then takes COM3

    auto tip = [&](const QString& name) {
        return portCombo()->itemData(portCombo()->findText(name), Qt::ToolTipRole).toString();
    };
    EXPECT_EQ(portCombo()->currentText(), "COM3");
    // The two failures must read differently: a held line is named as busy, a missing path as no
    // such device. A port that opened shows its device and no reason.
    EXPECT_EQ(tip("COM1"), QString::fromStdString("COM1: " + busy.slavePath()) + "\nзанят другой программой");
    EXPECT_EQ(tip("COM2"), "COM2: /nonexistent/qzv-test-no-port\nнет такого устройства");
    EXPECT_EQ(tip("COM3"), QString::fromStdString("COM3: " + free.slavePath()));
    EXPECT_EQ(tip("НЕТ"), "порт не используется");
}
