// The monitor's main window and its settings panels on the offscreen platform: start-up, the
// display kinds, Enter/Esc/About, black value boxes, and every panel. What the session does
// behind them is tested in tests/dimsal/core/PollSessionTest.cpp.

#include "ComPorts.h"
#include "ConfigBlock.h"
#include "ConfigFile.h"
#include "ControlIds.h"
#include "DeviceModel.h"
#include "FixedClock.h"
#include "MonitorReplies.h"
#include "MonitorDialog.h"
#include "MonitorFixture.h"
#include "PtyPeer.h"
#include "ScriptedPrompter.h"
#include "TestApp.h"
#include "SettingsPanels.h"
#include "ValueBoxes.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cerrno>
#include <cstdlib>
#include <ostream>

namespace {

// Its files are named as velkor names a model 3xx file by default.
class MonitorWindow : public MonitorFixture {
protected:
    // Hides the fixture's loadConfig of the same name, so the tests below pass only the model, the
    // link byte and the network, and the file name is supplied here. The network is four-wire
    // unless a test names another.
    void loadConfig(int model, std::uint8_t link, NetworkMode network = NetworkMode::FourWire)
    {
        MonitorFixture::loadConfig(model, link, network, QStringLiteral("QZV_3XX.dat"));
    }
};

// ---------------------------------------------------------------- start-up

TEST_F(MonitorWindow, StartUpOpensTheFirstPortThatOpensAndShowsItsDevice)
{
    // The port has to be mapped before open(), because start-up tries the ports while the window
    // is being opened. COM1 is left unmapped, so the search has to step over it and settle on
    // COM2.
    PtyPeer com2;
    mapComPort(2, com2.slavePath());
    open();

    EXPECT_EQ(dialog->session().line().chosenPort(), "COM2");
    EXPECT_EQ(dialog->session().line().openPort(), "COM2");
    EXPECT_TRUE(dialog->session().line().isOpen());
    EXPECT_EQ(dialog->windowTitle(), "Mervola");
    // Drawn by Qt itself, whatever image plugins the system has.
    EXPECT_EQ(dialog->windowIcon().pixmap(32).size(), QSize(32, 32));
    EXPECT_TRUE(control<QLabel>(1110)->toolTip().contains(QString::fromStdString(com2.slavePath())));

    // The fields the window opens with, as its controls show them.
    EXPECT_EQ(dialog->session().line().linkTexts().settingsText(), "9600,НЕТ,7,2");
    EXPECT_FALSE(dialog->session().line().rtuMode());
    EXPECT_EQ(dialog->session().slaveAddress(), 1);
    EXPECT_EQ(control<QLineEdit>(1090)->text(), "500");
    // Edit 1091 shows the smallest period the link allows. It stays at 0 until a configuration
    // file is loaded; the panel tests further down see 100 and 650 here.
    EXPECT_EQ(control<QLineEdit>(1091)->text(), "0");
    EXPECT_EQ(control<QLineEdit>(1092)->text(), "00 : 00 : 15");
    EXPECT_TRUE(control<QLineEdit>(1092)->isReadOnly());
    EXPECT_EQ(control<QLineEdit>(1093)->text(), "00 : 00 : 00");
    EXPECT_EQ(control<QLineEdit>(1005)->text(), "0");
    EXPECT_EQ(control<QLineEdit>(1053)->text(), "0");
    EXPECT_EQ(control<QPushButton>(1114)->text(), "Код");
    EXPECT_TRUE(QDir(home.path() + "/PlorinTXT").exists());

    // The port list names the device behind each COM name and why COM1 would not open.
    dialog->openPanel(MonitorDialog::PanelKind::Port);
    auto* list = findControlAs<QComboBox>(dialog->panel<PortPanel>(), 1023);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->currentText(), "COM2");
    // Items follow the COM numbers from COM1, so index 1 is COM2 and index 0 is the port that
    // failed.
    EXPECT_TRUE(list->itemData(1, Qt::ToolTipRole).toString().contains(QString::fromStdString(com2.slavePath())));
    const QString com1Tip = list->itemData(0, Qt::ToolTipRole).toString();
    // COM1 has no device behind it, so the expected reason is built from ENOENT through the same
    // function, which keeps the test independent of the wording of the message.
    EXPECT_TRUE(com1Tip.contains(QString::fromStdString(ComPorts::openFailureReason(ENOENT)))) << com1Tip.toStdString();
}

TEST_F(MonitorWindow, StartUpWithoutAnyPortShowsNone)
{
    // No port is mapped before this call, so every attempt fails and both the chosen and the open
    // port must read as none.
    open();
    EXPECT_EQ(dialog->session().line().chosenPort(), "НЕТ");
    EXPECT_EQ(dialog->session().line().openPort(), "НЕТ");
    EXPECT_FALSE(dialog->session().line().isOpen());
}

TEST_F(MonitorWindow, EveryControlCarriesItsIdentifierAndEditsTheirLabels)
{
    open();
    // Tests and panels find controls by these numbers, so one that goes missing would break
    // lookups far from its cause. The number is printed on failure because the loop hides which
    // one it was.
    for (int id : {1107, 1110, 1111, 1112, 1003, 1002, 1037, 1114, 1094, 1097, 1095, 1027, 1041, 1055, 1054, 1090,
                   1091, 1118, 1092, 1093, 1040, 1050, 1051, 1052, 1076, 1077, 1078, 1080, 1082, 1084, 1086, 1100,
                   1102, 1104, 1106, 1069, 1088, 1087, 1089, 1115})
        EXPECT_NE(findControl(dialog.get(), id), nullptr) << id;
    for (int j = 0; j < kValueBoxCount; ++j) {
        auto* box = control<QLineEdit>(kParameterControls[j].valueBox);
        ASSERT_NE(box, nullptr) << j;
        EXPECT_TRUE(box->isReadOnly());
        // The frequency box is named by a literal and the others from kShortNames at the same
        // index, so a reordering of either table shows up as a wrong name.
        EXPECT_EQ(box->accessibleName(), j == kFrequencyIndex ? QStringLiteral("Частота") : kShortNames[j]) << j;
    }
    EXPECT_EQ(control<QLineEdit>(1090)->accessibleName(), "Период опроса. мс");
    // These two controls must exist, as the loop above checks, yet stay hidden when the window
    // opens.
    EXPECT_FALSE(control<QPushButton>(1050)->isVisible());
    EXPECT_FALSE(control<QLineEdit>(1051)->isVisible());
}

// The order Tab walks the controls that take it, from the units toggle round the ring.
QList<int> tabOrder(QWidget* window)
{
    // Walks Qt's focus chain, which is a ring, and stops on coming back to the start. If control
    // 1114 is not found the loop never runs and the list is empty, so the comparison fails instead
    // of crashing.
    QList<int> ids;
    QWidget* first = findControl(window, 1114);
    for (QWidget* w = first; w;) {
        // The chain also holds labels, group boxes and inner widgets, so only controls that take
        // Tab, have an identifier and are not hidden within the window are kept. isVisibleTo asks
        // about visibility relative to the window, not whether the window itself is on screen.
        if ((w->focusPolicy() & Qt::TabFocus) && controlId(w) != 0 && w->isVisibleTo(window))
            ids << controlId(w);
        w = w->nextInFocusChain();
        if (w == first)
            break;
    }
    return ids;
}

TEST_F(MonitorWindow, TabOrderFollowsTheForm)
{
    // The expected list begins at 1114 because tabOrder starts there. A control added to the form
    // has to be placed in this list where Tab should reach it.
    open();
    // Buttons, the powers' boxes, the period and record fields, then currents, voltages and f.
    EXPECT_EQ(tabOrder(dialog.get()),
              (QList<int>{1114, 1094, 1097, 1095, 1031, 1033, 1035, 1039, 1043, 1045, 1047, 1049,
                          1057, 1059, 1061, 1062, 1071, 1073, 1075, 1090, 1091, 1118, 1092, 1093,
                          1015, 1017, 1019, 1029, 1005, 1007, 1009, 1026, 1064, 1066, 1068, 1053}));
}

// ---------------------------------------------------------------- display kinds

TEST_F(MonitorWindow, TogglingCodeReformatsWithoutChangingCodes)
{
    open();
    // The reply below carries 16-bit words, so a negative code is given in two's complement:
    // 0xFB2E is 64302, and 64302 - 65536 = -1234.
    loadConfig(400, 0x15);
    // Ua, Pa = 5000, Qa = -1234, f = 5000.
    dialog->session().readings().decodeValues(
        replyData(dialog->session().readings().plan().pollList, {{0, 5000}, {11, 5000}, {15, 0xFB2E}, {kFrequencyIndex, 5000}}));
    // Decoding alone changes no control. refreshDisplay turns the codes into texts and loadForm
    // then puts the texts in the boxes, so the two calls must keep this order.
    dialog->session().readings().refreshDisplay();
    dialog->loadForm();
    EXPECT_EQ(control<QLineEdit>(1005)->text(), "5000");
    EXPECT_EQ(control<QLineEdit>(1043)->text(), "-1234");

    control<QPushButton>(1114)->click();
    EXPECT_TRUE(dialog->session().readings().physicalUnits());
    EXPECT_EQ(control<QPushButton>(1114)->text(), "Физ. ед");
    EXPECT_EQ(control<QGroupBox>(1002)->title(), "Напряжение, В");
    EXPECT_EQ(control<QGroupBox>(1054)->title(), "Реактивная мощность (Q'),вар");
    // 5000 is the code of the nominal value: a phase voltage of 100 / √3 = 57.735.
    EXPECT_EQ(control<QLineEdit>(1005)->text(), "57.735");
    // The power at code 5000 is 57.735 * 5 = 288.675, and the next box scales from it: -1234 /
    // 5000 * 288.675 = -71.245.
    EXPECT_EQ(control<QLineEdit>(1031)->text(), "288.675");
    EXPECT_EQ(control<QLineEdit>(1043)->text(), "-71.245");
    EXPECT_EQ(control<QLineEdit>(1053)->text(), "50.000");

    // Toggling back must give exactly the first texts. That works only if the codes are kept and
    // formatted anew, since converting the rounded physical texts back could lose digits.
    control<QPushButton>(1114)->click();
    EXPECT_FALSE(dialog->session().readings().physicalUnits());
    EXPECT_EQ(control<QPushButton>(1114)->text(), "Код");
    EXPECT_EQ(control<QGroupBox>(1002)->title(), "Напряжение");
    EXPECT_EQ(control<QGroupBox>(1054)->title(), "Реактивная мощность");
    EXPECT_EQ(control<QLineEdit>(1005)->text(), "5000");
    EXPECT_EQ(control<QLineEdit>(1043)->text(), "-1234");
    // The stored codes are checked as well as the texts, because equal texts alone would not show
    // that the codes were left alone.
    EXPECT_EQ(dialog->session().readings().values().rawCodes[0], 5000);
    EXPECT_EQ(dialog->session().readings().values().rawCodes[15], -1234);
}

// ---------------------------------------------------------------- keys, About, small handlers

TEST_F(MonitorWindow, EnterTakesThePeriodAndKeepsTheWindowOpen)
{
    open();
    auto* period = control<QLineEdit>(1090);
    period->setText("750");
    // A QDialog normally answers Enter by pressing its default button, which could close the
    // window. Here the key must only take the fields, hence the visibility check after it.
    QTest::keyClick(period, Qt::Key_Return);
    EXPECT_EQ(dialog->session().pollPeriod(), 750u);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(prompter.boxes.empty());

    // Trailing characters make the whole text invalid; it is not read as 7. The refusal shows one
    // message and the period stays at the 750 taken before. Key_Enter is the keypad key, so both
    // Enter keys are covered.
    period->setText("7x");
    QTest::keyClick(period, Qt::Key_Enter);
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(prompter.boxes[0].text, "Please enter a positive integer.");
    EXPECT_EQ(dialog->session().pollPeriod(), 750u);
    EXPECT_TRUE(dialog->isVisible());
}

TEST_F(MonitorWindow, EscClosesTheWindow)
{
    open();
    // The key goes to the window itself. Closing by Esc counts as a rejection, which the result
    // shows.
    QTest::keyClick(dialog.get(), Qt::Key_Escape);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
}

TEST_F(MonitorWindow, SystemCommandsSixteenToThirtyOneShowTheAboutBox)
{
    open();
    QString caption;
    QStringList texts;
    int shown = 0;
    // The About box is modal, so onSystemCommand does not return until the box is closed. This
    // handler is queued beforehand and runs inside the box's own event loop. With no box open it
    // returns without counting, so a missing box shows up as a wrong count.
    auto closeAbout = [&] {
        QWidget* box = QApplication::activeModalWidget();
        if (!box)
            return;
        ++shown;
        caption = box->windowTitle();
        for (QLabel* l : box->findChildren<QLabel*>())
            texts << l->text();
        // The button with identifier 1 closes the box; without this click the waiting call would
        // never return.
        findControlAs<QPushButton>(box, 1)->click();
    };
    // 16 and 31 are the two ends of the accepted range, and 15 and 32 below are their nearest
    // neighbours outside it.
    for (int id : {16, 31}) {
        QTimer::singleShot(0, closeAbout);
        dialog->onSystemCommand(id);
    }
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(caption, "About Tuvrane");
    EXPECT_TRUE(texts.contains("Tuvrane Version 1.0"));
    EXPECT_GE(texts.size(), 2);

    // Other ids do nothing; F1 sends 16.
    dialog->onSystemCommand(15);
    // No closing handler is queued for these two calls, so they have to return by themselves.
    dialog->onSystemCommand(32);
    EXPECT_EQ(shown, 2);
    QTimer::singleShot(0, closeAbout);
    QTest::keyClick(dialog.get(), Qt::Key_F1);
    EXPECT_EQ(shown, 3);
}

TEST_F(MonitorWindow, RecordTimeIsEditableOnlyWhileTicked)
{
    open();
    auto* check = control<QCheckBox>(1118);
    // The record time opens read-only with the box unticked, so the first click ticks it and
    // unlocks edit 1092, and the second undoes both. The session's flag has to follow the control
    // each time.
    check->click();
    EXPECT_TRUE(dialog->session().recording().recordTimed());
    EXPECT_FALSE(control<QLineEdit>(1092)->isReadOnly());
    check->click();
    EXPECT_FALSE(dialog->session().recording().recordTimed());
    EXPECT_TRUE(control<QLineEdit>(1092)->isReadOnly());
}

// ---------------------------------------------------------------- black value boxes

bool isBlack(QLineEdit* box)
{
    // Base is the palette role a line edit fills its background with, so this looks at the box's
    // colour and not at its text.
    return box->palette().color(QPalette::Base) == QColor(Qt::black);
}

TEST_F(MonitorWindow, ValueBoxesOfParametersNotShownAreBlack)
{
    // Before any file dialog no box is black, even though no configuration is loaded yet.
    open();
    for (int j = 0; j < kValueBoxCount; ++j)
        EXPECT_FALSE(isBlack(control<QLineEdit>(kParameterControls[j].valueBox))) << j;

    // A cancelled dialog before any file clears every flag.
    prompter.cancelNextFileDialog();
    // The cancellation must be set up first, since this call asks the prompter for a file at once.
    dialog->loadConfigFile();
    for (int j = 0; j < kValueBoxCount; ++j)
        EXPECT_TRUE(isBlack(control<QLineEdit>(kParameterControls[j].valueBox))) << j;

    // Model 300, four-wire: everything it polls but S; the frequency is not polled.
    loadConfig(300, 0x15, NetworkMode::FourWire);
    // Index 22 is S. Comparing for equality checks both directions: these two boxes must be black
    // and all the others must not.
    for (int j = 0; j < kValueBoxCount; ++j)
        EXPECT_EQ(isBlack(control<QLineEdit>(kParameterControls[j].valueBox)), j == 22 || j == kFrequencyIndex) << j;

    // Three-wire: phase voltages, Io and the per-phase powers black too.
    loadConfig(300, 0x15, NetworkMode::ThreeWire);
    // This list and the next name the indexes 0 to 25 once each. S, index 22, changes sides: black
    // with four wires, shown with three.
    for (int j : {0, 1, 2, 3, 7, 11, 12, 13, 15, 16, 17, 19, 20, 21, 23, 24, 25})
        EXPECT_TRUE(isBlack(control<QLineEdit>(kParameterControls[j].valueBox))) << j;
    for (int j : {4, 5, 6, 8, 9, 10, 14, 18, 22})
        EXPECT_FALSE(isBlack(control<QLineEdit>(kParameterControls[j].valueBox))) << j;
}

// ---------------------------------------------------------------- panels

TEST_F(MonitorWindow, PanelsOpenAtTheirOffsetsAndAFreshOneReplacesTheOld)
{
    open();
    // The resource is the identifier carried by the panel's top-level widget, and the offset is
    // measured from the main window's outer frame, title bar included.
    struct Case {
        MonitorDialog::PanelKind kind;
        int resource;
        QPoint offset;
    };
    for (const Case& c : {Case{MonitorDialog::PanelKind::File, 131, {10, 60}},
                          Case{MonitorDialog::PanelKind::Port, 132, {55, 60}},
                          Case{MonitorDialog::PanelKind::Modbus, 134, {115, 60}},
                          Case{MonitorDialog::PanelKind::Nominal, 135, {180, 60}}}) {
        dialog->openPanel(c.kind);
        QWidget* panel = nullptr;
        // The panel is looked up among all top-level widgets by its identifier, independently of
        // openPanel's own bookkeeping. Hidden ones are skipped so that a closed panel is not
        // mistaken for the new one.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (controlId(w) == c.resource && w->isVisible())
                panel = w;
        ASSERT_NE(panel, nullptr) << c.resource;
        EXPECT_EQ(panel->pos(), dialog->frameGeometry().topLeft() + c.offset) << c.resource;
    }
    // A QPointer becomes null when its object is deleted, so the check below can accept either
    // outcome for the old panel: already deleted, or closed and still waiting for deletion.
    QPointer<ModbusPanel> first = dialog->panel<ModbusPanel>();
    dialog->openPanel(MonitorDialog::PanelKind::Modbus);
    EXPECT_NE(dialog->panel<ModbusPanel>(), first);
    EXPECT_TRUE(!first || first->isClosed());
}

// Activation is asynchronous on every platform: wait until `w` is the application's active window.
bool becomesActive(QWidget* w)
{
    // Runs the event loop until the condition holds or two seconds have passed, and returns false
    // on timeout. A null pointer never satisfies it, so a panel that failed to open gives a failed
    // assertion and not a crash.
    return QTest::qWaitFor([w] { return w && QApplication::activeWindow() == w; }, 2000);
}

TEST_F(MonitorWindow, HeaderLabelClicksOpenThePanelsAndFocusMovesCloseThem)
{
    open();
    dialog->activateWindow();
    // The window must really be active before the click, or the later focus changes would not be
    // the ones a user causes.
    ASSERT_TRUE(becomesActive(dialog.get()));
    QTest::mouseClick(control<QLabel>(1110), Qt::LeftButton);
    QPointer<PortPanel> port = dialog->panel<PortPanel>();
    ASSERT_TRUE(becomesActive(port.data()));
    EXPECT_EQ(controlId(QApplication::focusWidget()), 1023);

    // The focus going back to the main window (its Start button) closes the port panel.
    control<QPushButton>(1094)->setFocus();
    dialog->activateWindow();
    ASSERT_TRUE(becomesActive(dialog.get()));
    EXPECT_TRUE(!port || port->isClosed());
    EXPECT_EQ(dialog->panel<PortPanel>(), nullptr);

    // The main window's edit 1091 shares an identifier with the Modbus panel: it stays open.
    QTest::mouseClick(control<QLabel>(1111), Qt::LeftButton);
    QPointer<ModbusPanel> modbus = dialog->panel<ModbusPanel>();
    ASSERT_TRUE(becomesActive(modbus.data()));
    // Two edits carry the identifier 1091. The focus has to be in the panel's one, the address,
    // and not in the main window's.
    EXPECT_EQ(QApplication::focusWidget(), findControl(modbus, 1091));
    control<QLineEdit>(1091)->setFocus();
    dialog->activateWindow();
    ASSERT_TRUE(becomesActive(dialog.get()));
    // The focus did leave the panel, but for a control whose identifier the panel also uses, and
    // the rule compares identifiers only.
    EXPECT_TRUE(modbus && !modbus->isClosed());

    // A fresh click on the label replaces it with a new panel at the same place.
    const QPoint place = modbus->pos();
    // The position was read before this click because the old panel may no longer exist after it.
    QTest::mouseClick(control<QLabel>(1111), Qt::LeftButton);
    EXPECT_TRUE(!modbus || modbus->isClosed());
    ASSERT_NE(dialog->panel<ModbusPanel>(), nullptr);
    EXPECT_NE(dialog->panel<ModbusPanel>(), modbus);
    EXPECT_EQ(dialog->panel<ModbusPanel>()->pos(), place);
}

// The spin arrows beside the address work like the up-down control of a buddy edit: clicking them
// leaves the focus in the address, so the panel's closing rule never sees the focus leave.
TEST_F(MonitorWindow, ModbusPanelSpinArrowsKeepThePanelOpen)
{
    open();
    dialog->activateWindow();
    ASSERT_TRUE(becomesActive(dialog.get()));
    QTest::mouseClick(control<QLabel>(1111), Qt::LeftButton);
    QPointer<ModbusPanel> modbus = dialog->panel<ModbusPanel>();
    ASSERT_TRUE(becomesActive(modbus.data()));
    auto* address = findControlAs<QLineEdit>(modbus, 1091);
    ASSERT_EQ(QApplication::focusWidget(), address);

    auto* spin = findControlAs<QSpinBox>(modbus, 1093);
    // A quarter of the height down lies in the upper half of the spin box, where the up arrow is.
    const QPoint upArrow(spin->width() / 2, spin->height() / 4);
    QTest::mouseClick(spin, Qt::LeftButton, Qt::NoModifier, upArrow);
    QTest::mouseClick(spin, Qt::LeftButton, Qt::NoModifier, upArrow);
    ASSERT_TRUE(modbus && !modbus->isClosed());
    EXPECT_EQ(dialog->panel<ModbusPanel>(), modbus);
    // The arrows must not take the focus themselves. Two clicks step the address from its opening
    // value 1 to 3.
    EXPECT_EQ(QApplication::focusWidget(), address);
    EXPECT_EQ(address->text(), "3");
}

TEST_F(MonitorWindow, PortPanelFallsBackSilentlyToThePortInUse)
{
    PtyPeer com2;
    mapComPort(2, com2.slavePath());
    open();
    dialog->openPanel(MonitorDialog::PanelKind::Port);
    auto* list = findControlAs<QComboBox>(dialog->panel<PortPanel>(), 1023);

    // Setting the index emits the same change signal as a choice by the user, so the panel tries
    // the port before this call returns. When COM5 fails, the list itself must go back to COM2,
    // without a message.
    list->setCurrentIndex(list->findText("COM5"));  // no such device
    EXPECT_EQ(dialog->session().line().chosenPort(), "COM2");
    EXPECT_EQ(dialog->session().line().openPort(), "COM2");
    EXPECT_TRUE(dialog->session().line().isOpen());
    EXPECT_EQ(list->currentText(), "COM2");
    EXPECT_TRUE(prompter.boxes.empty());

    // Choosing none is a valid choice and not a failure, so there is no falling back: the open
    // port is closed.
    list->setCurrentIndex(list->findText("НЕТ"));
    EXPECT_EQ(dialog->session().line().chosenPort(), "НЕТ");
    EXPECT_EQ(dialog->session().line().openPort(), "НЕТ");
    EXPECT_FALSE(dialog->session().line().isOpen());

    // Line changes are ignored while no port is chosen.
    auto* parity = findControlAs<QComboBox>(dialog->panel<PortPanel>(), 1087);
    // The session keeps its old parity here even though the list was changed.
    parity->setCurrentIndex(parity->findText("ЧЕТ"));
    EXPECT_EQ(dialog->session().line().linkTexts().parity, "НЕТ");

    list->setCurrentIndex(list->findText("COM2"));
    EXPECT_EQ(dialog->session().line().openPort(), "COM2");
    EXPECT_TRUE(dialog->session().line().isOpen());
    parity->setCurrentIndex(parity->findText("НЕЧЕТ"));
    EXPECT_EQ(dialog->session().line().linkTexts().parity, "НЕЧЕТ");
    auto* stop = findControlAs<QComboBox>(dialog->panel<PortPanel>(), 1088);
    stop->setCurrentIndex(stop->findText("1"));
    // The parity and stop bits chosen in the panel add up, while the baud rate and the 7 data
    // bits, which were not touched, stay as they were.
    EXPECT_EQ(dialog->session().line().linkTexts().settingsText(), "9600,НЕЧЕТ,7,1");
}

TEST_F(MonitorWindow, PortPanelBaudRaisesThePeriodInRtu)
{
    PtyPeer com1;
    mapComPort(1, com1.slavePath());
    open();
    // 0x95 is 0x15 with the top bit set, and that bit selects RTU.
    loadConfig(300, 0x95);  // RTU, two stop bits, 9600
    EXPECT_EQ(dialog->session().readings().minPollPeriod(), 100u);
    EXPECT_EQ(dialog->session().pollPeriod(), 500u);

    dialog->openPanel(MonitorDialog::PanelKind::Port);
    auto* baud = findControlAs<QComboBox>(dialog->panel<PortPanel>(), 1089);
    EXPECT_EQ(baud->currentText(), "9600");
    // A slower line raises the smallest period from 100 to 650. The current 500 now lies below it,
    // so the period is lifted to 650 too, and both edits must show the new values.
    baud->setCurrentIndex(baud->findText("1200"));
    EXPECT_EQ(dialog->session().line().linkTexts().baud, "1200");
    EXPECT_EQ(dialog->session().readings().minPollPeriod(), 650u);
    EXPECT_EQ(dialog->session().pollPeriod(), 650u);
    EXPECT_EQ(control<QLineEdit>(1091)->text(), "650");
    EXPECT_EQ(control<QLineEdit>(1090)->text(), "650");
}

TEST_F(MonitorWindow, PortPanelLeavesABaudOutsideItsListUnselected)
{
    PtyPeer com1;
    mapComPort(1, com1.slavePath());
    open();
    // The rate is applied to the line directly, before the panel is opened, because the panel
    // fills its lists from the line's settings as it opens.
    dialog->session().line().applyLinkSettings(0x19);  // 57600
    dialog->openPanel(MonitorDialog::PanelKind::Port);
    // -1 is Qt's index for no selection. Only the baud list is affected; stop bits and parity have
    // matching entries and are still selected.
    EXPECT_EQ(findControlAs<QComboBox>(dialog->panel<PortPanel>(), 1089)->currentIndex(), -1);
    EXPECT_EQ(findControlAs<QComboBox>(dialog->panel<PortPanel>(), 1088)->currentText(), "2");
    EXPECT_EQ(findControlAs<QComboBox>(dialog->panel<PortPanel>(), 1087)->currentText(), "НЕТ");
}

TEST_F(MonitorWindow, ModbusPanelModeSetsDataBitsAndAddress)
{
    PtyPeer com1;
    mapComPort(1, com1.slavePath());
    open();
    loadConfig(300, 0x15);
    // ASCII at 9600 allows no period below 200; switching to RTU further down halves this to 100.
    EXPECT_EQ(dialog->session().readings().minPollPeriod(), 200u);
    dialog->openPanel(MonitorDialog::PanelKind::Modbus);
    ModbusPanel* panel = dialog->panel<ModbusPanel>();
    auto* address = findControlAs<QLineEdit>(panel, 1091);
    EXPECT_EQ(address->text(), "1");
    EXPECT_TRUE(findControlAs<QRadioButton>(panel, 1090)->isChecked());

    // The mode decides the data bits: RTU turns 7 into 8 and ASCII turns them back to 7, while the
    // other link settings stay.
    findControlAs<QRadioButton>(panel, 1092)->click();
    EXPECT_TRUE(dialog->session().line().rtuMode());
    EXPECT_EQ(dialog->session().line().linkTexts().settingsText(), "9600,НЕТ,8,2");
    EXPECT_EQ(dialog->session().readings().minPollPeriod(), 100u);
    EXPECT_EQ(control<QLineEdit>(1091)->text(), "100");

    // An address above 255 is refused with the exchange's message; the panel stays open.
    address->setText("300");
    // Takes the edit's text as if the focus had moved to the given control. 1005 is not one of the
    // panel's identifiers, so a valid address would let the panel close; the refused one holds it
    // open and leaves the session at 1.
    panel->takeAddress(control<QLineEdit>(1005));
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(prompter.boxes[0].text, "Please enter an integer between 0 and 255.");
    EXPECT_EQ(dialog->session().slaveAddress(), 1);
    EXPECT_FALSE(panel->isClosed());

    // 247 is taken when the focus moves to the ASCII button (one of the panel's identifiers).
    address->setText("247");
    // The call stands in for the focus change, which comes before the click when a user presses
    // the button. The address is therefore taken first and the mode switched after.
    panel->takeAddress(findControlAs<QRadioButton>(panel, 1090));
    findControlAs<QRadioButton>(panel, 1090)->click();
    EXPECT_EQ(dialog->session().slaveAddress(), 247);
    EXPECT_FALSE(dialog->session().line().rtuMode());
    EXPECT_EQ(dialog->session().line().linkTexts().dataBits, "7");
    EXPECT_FALSE(panel->isClosed());

    // The spin arrows step the address in the edit.
    auto* spin = findControlAs<QSpinBox>(panel, 1093);
    // The step starts from the text in the edit, so 247 becomes 248 although the spin box was
    // never given 247 itself.
    spin->stepUp();
    EXPECT_EQ(address->text(), "248");
}

TEST_F(MonitorWindow, NominalPanelRecomputesOnlyTheDependentFactors)
{
    open();
    loadConfig(300, 0x15);
    // Gives parameter 4 a code other than zero, so that the clearing after the voltage change can
    // be seen.
    dialog->session().readings().decodeValues(replyData(dialog->session().readings().plan().pollList, {{4, 5000}}));
    ASSERT_EQ(dialog->session().readings().values().rawCodes[4], 5000);
    dialog->openPanel(MonitorDialog::PanelKind::Nominal);
    auto* voltage = findControlAs<QComboBox>(dialog->panel<NominalPanel>(), 1098);
    auto* current = findControlAs<QComboBox>(dialog->panel<NominalPanel>(), 1099);
    EXPECT_EQ(voltage->currentText(), "100");
    EXPECT_EQ(current->currentText(), "5.0");

    voltage->setCurrentIndex(voltage->findText("380"));
    EXPECT_EQ(dialog->session().readings().values().rawCodes[4], 0);
    // Each factor is the nominal value divided by 5000: 380 / 5000 = 0.076 for the voltage, and 5
    // / 5000 = 0.001 for the current, which this change must leave alone.
    EXPECT_DOUBLE_EQ(dialog->session().readings().factors().kLineVoltage, 0.076);
    EXPECT_DOUBLE_EQ(dialog->session().readings().factors().kCurrent, 0.001);  // still the opening value
    current->setCurrentIndex(current->findText("2.5"));
    EXPECT_DOUBLE_EQ(dialog->session().readings().factors().kLineVoltage, 0.076);
    EXPECT_DOUBLE_EQ(dialog->session().readings().factors().kCurrent, 0.0005);
    // √3 * 380 * 2.5 / 5000 gives the total power factor and 380 / √3 / 5000 the phase voltage
    // factor, so both nominal values just chosen go into the results.
    EXPECT_DOUBLE_EQ(dialog->session().readings().factors().kTotalPower, 0.3290896534380867);
    EXPECT_DOUBLE_EQ(dialog->session().readings().factors().kPhaseVoltage, 0.04387862045841156);
}

// A nominal change clears the codes but not what the boxes show: Enter takes the boxes' texts back
// as they are, and only a reformatting (the units toggle, the next reply) shows the cleared codes.
TEST_F(MonitorWindow, NominalChangeLeavesTheShownTextsUntilTheNextFormatting)
{
    open();
    loadConfig(300, 0x15);
    dialog->session().readings().decodeValues(replyData(dialog->session().readings().plan().pollList, {{4, 5000}}));
    dialog->session().readings().refreshDisplay();
    dialog->loadForm();
    ASSERT_EQ(control<QLineEdit>(1015)->text(), "5000");

    dialog->openPanel(MonitorDialog::PanelKind::Nominal);
    auto* voltage = findControlAs<QComboBox>(dialog->panel<NominalPanel>(), 1098);
    voltage->setCurrentIndex(voltage->findText("380"));
    EXPECT_EQ(control<QLineEdit>(1015)->text(), "5000");
    QTest::keyClick(control<QLineEdit>(1090), Qt::Key_Return);
    EXPECT_EQ(control<QLineEdit>(1015)->text(), "5000");
    // The text and the code now differ on purpose: the text is still 5000 while the code behind it
    // is 0.
    EXPECT_EQ(dialog->session().readings().values().valueTexts[4], "5000");

    control<QPushButton>(1114)->click();
    // The toggle formats the cleared code in physical units, 0 * 0.076, hence three decimals and
    // not a plain 0.
    EXPECT_EQ(control<QLineEdit>(1015)->text(), "0.000");
}

// Calls the rules directly with the control that would receive the focus, so no window activation
// is needed. Each panel is tried with one of its own identifiers and with a foreign one.
TEST_F(MonitorWindow, ClosingRulesLookAtTheIdentifierAlone)
{
    open();
    dialog->openPanel(MonitorDialog::PanelKind::Port);
    PortPanel* port = dialog->panel<PortPanel>();
    port->applyClosingRule(nullptr);  // another program has the focus
    EXPECT_FALSE(port->isClosed());
    port->applyClosingRule(findControl(port, 1089));
    EXPECT_FALSE(port->isClosed());
    port->applyClosingRule(control<QLineEdit>(1090));
    EXPECT_TRUE(port->isClosed());
    EXPECT_EQ(dialog->panel<PortPanel>(), nullptr);

    // The main window's edits 1090..1092 share the Modbus panel's identifiers.
    dialog->openPanel(MonitorDialog::PanelKind::Modbus);
    ModbusPanel* modbus = dialog->panel<ModbusPanel>();
    // The control belongs to the main window, yet its number is enough to keep the panel open. The
    // next call passes 1005, which the panel does not use, and with the valid address still in the
    // edit it closes.
    modbus->takeAddress(control<QLineEdit>(1091));
    EXPECT_FALSE(modbus->isClosed());
    modbus->takeAddress(control<QLineEdit>(1005));
    EXPECT_TRUE(modbus->isClosed());

    dialog->openPanel(MonitorDialog::PanelKind::Nominal);
    NominalPanel* nominal = dialog->panel<NominalPanel>();
    nominal->applyClosingRule(findControl(nominal, 1099));
    EXPECT_FALSE(nominal->isClosed());
    nominal->applyClosingRule(control<QLabel>(1112));
    EXPECT_TRUE(nominal->isClosed());
}

TEST_F(MonitorWindow, FilePanelStaysOpenWhileItsDialogShows)
{
    open();
    dialog->openPanel(MonitorDialog::PanelKind::File);
    FilePanel* panel = dialog->panel<FilePanel>();
    // Starts as true so that the test also fails if the hook below is never run.
    bool closedDuringDialog = true;
    // The prompter runs this while its file dialog counts as open. It moves the focus to a foreign
    // control, which would close the panel at any other time.
    prompter.whileShown = [&] {
        panel->applyClosingRule(control<QLineEdit>(1090));
        closedDuringDialog = panel->isClosed();
    };
    // The file has to be written and chosen before the button is pressed, because onOpenClicked
    // asks the prompter straight away.
    prompter.choose(writeConfig(300, 0x15, NetworkMode::FourWire, QStringLiteral("QZV_3XX.dat")));
    panel->onOpenClicked();
    EXPECT_FALSE(closedDuringDialog);
    EXPECT_EQ(panel->fileName(), "QZV_3XX.dat");
    EXPECT_EQ(findControlAs<QLineEdit>(panel, 1109)->text(), "QZV_3XX.dat");
    ASSERT_EQ(prompter.fileRequests.size(), 1u);
    EXPECT_FALSE(prompter.fileRequests[0].save);
    EXPECT_EQ(prompter.fileRequests[0].filter, "*.dat");
    EXPECT_TRUE(prompter.fileRequests[0].defaultSuffix.isEmpty());

    // The hook holds references to this test's local variables, so it is removed once the dialog
    // is over.
    prompter.whileShown = nullptr;
    // The same call with the same control as inside the hook. It closes the panel now, which shows
    // that only the open dialog held it back.
    panel->applyClosingRule(control<QLineEdit>(1090));
    EXPECT_TRUE(panel->isClosed());
    EXPECT_EQ(dialog->panel<FilePanel>(), nullptr);
}

} // namespace
