/*
 * Checks DataExchange, which copies values between bound fields and the controls of a window: load
 * fills the controls, save reads them back. Bindings are worked through in the order they were
 * made, and save ends at the first text it cannot accept, reporting it through the prompter. The
 * fixture binds one control or group of each kind to a plain struct, so a test changes either
 * side, runs load or save and looks at the other. Signals raised by the controls are counted to
 * show that an exchange stays silent.
 */
#include "DataExchange.h"

#include "ScriptedPrompter.h"
#include "TestApp.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

const QString kByteMessage = QStringLiteral("Please enter an integer between 0 and 255.");
const QString kUnsignedMessage = QStringLiteral("Please enter a positive integer.");

// A small window bound in the order: address (byte), period (unsigned), name (text),
// mode (radio), four-wire (check), port (combo).
struct ExchangeWindow : ::testing::Test {
    // The order of the bind calls matters: the tests rely on address being saved before period and
    // period before the rest. The order of the buttons given to bindRadioGroup sets the value of
    // mode, 0 for ascii and 1 for rtu.
    ExchangeWindow()
    {
        address = new QLineEdit(&window);
        period = new QLineEdit(&window);
        name = new QLineEdit(&window);
        ascii = new QRadioButton(QStringLiteral("ASCII"), &window);
        rtu = new QRadioButton(QStringLiteral("RTU"), &window);
        fourWire = new QCheckBox(QStringLiteral("4"), &window);
        port = new QComboBox(&window);
        port->addItems({QStringLiteral("COM1"), QStringLiteral("COM2"), QStringLiteral("НЕТ")});
        dx.bindByte(address, &fields.address);
        dx.bindUnsigned(period, &fields.period);
        dx.bindText(name, &fields.name);
        dx.bindRadioGroup({ascii, rtu}, &fields.mode);
        dx.bindCheck(fourWire, &fields.fourWire);
        dx.bindComboText(port, &fields.port);
    }

    // dx holds pointers to these members, so tests assign new values into fields in place. Their
    // brace lists follow the order of declaration, so a member moved here has to be moved there
    // too.
    struct Fields {
        std::uint8_t address = 1;
        unsigned period = 1000;
        QString name = QStringLiteral("прибор");
        int mode = 0;
        bool fourWire = false;
        QString port = QStringLiteral("COM1");
    } fields;

    ScriptedPrompter prompter;
    QApplication& app = testApp();  // before the first widget
    QWidget window;
    // Built from prompter and window, so declared after both; it is also destroyed before window,
    // which owns the controls as their parent.
    DataExchange dx{prompter, &window, QStringLiteral("Velkor")};
    QLineEdit* address;
    QLineEdit* period;
    QLineEdit* name;
    QRadioButton* ascii;
    QRadioButton* rtu;
    QCheckBox* fourWire;
    QComboBox* port;
};

} // namespace

TEST_F(ExchangeWindow, LoadThenSaveCarriesEveryField)
{
    // 200 does not fit a signed byte and 4000000000 does not fit a signed 32-bit int, so a signed
    // conversion on the way would show.
    fields = {200, 4000000000u, QStringLiteral("Ток"), 1, true, QStringLiteral("НЕТ")};
    dx.load();
    EXPECT_EQ(address->text(), QStringLiteral("200"));
    EXPECT_EQ(period->text(), QStringLiteral("4000000000"));
    EXPECT_EQ(name->text(), QStringLiteral("Ток"));
    EXPECT_FALSE(ascii->isChecked());
    EXPECT_TRUE(rtu->isChecked());
    EXPECT_TRUE(fourWire->isChecked());
    EXPECT_EQ(port->currentText(), QStringLiteral("НЕТ"));

    address->setText(QStringLiteral("17"));
    period->setText(QStringLiteral("250"));
    name->setText(QStringLiteral("Ua"));
    // Checking ascii is enough: radio buttons under one parent are exclusive by default, so rtu
    // goes off by itself.
    ascii->setChecked(true);
    fourWire->setChecked(false);
    port->setCurrentIndex(1);
    EXPECT_TRUE(dx.save());
    EXPECT_EQ(fields.address, 17);
    EXPECT_EQ(fields.period, 250u);
    EXPECT_EQ(fields.name, QStringLiteral("Ua"));
    EXPECT_EQ(fields.mode, 0);
    EXPECT_FALSE(fields.fourWire);
    EXPECT_EQ(fields.port, QStringLiteral("COM2"));
    EXPECT_TRUE(prompter.boxes.empty());
}

TEST_F(ExchangeWindow, NumberTextsAcceptedAndRefused)
{
    // byteValue and unsignedValue are compared only where their flag is true; otherwise the field
    // must keep its earlier value.
    struct Case { const char* shows; const char* text; bool byteOk; int byteValue; bool unsignedOk; unsigned unsignedValue; };
    const Case cases[] = {
        {"zero", "0", true, 0, true, 0},
        {"largest byte", "255", true, 255, true, 255},
        {"blanks and tabs around", " \t7 ", true, 7, true, 7},
        {"leading zeros", "007", true, 7, true, 7},
        {"plus sign", "+9", true, 9, true, 9},
        {"one past a byte", "256", false, 0, true, 256},
        {"largest unsigned", "4294967295", false, 0, true, 4294967295u},
        {"one past 32 bits", "4294967296", false, 0, false, 0},
        {"negative", "-1", false, 0, false, 0},
        {"empty", "", false, 0, false, 0},
        {"blanks only", "  ", false, 0, false, 0},
        {"letters", "abc", false, 0, false, 0},
        {"trailing letters", "12a", false, 0, false, 0},
        {"blank inside", "1 2", false, 0, false, 0},
        {"hexadecimal", "0x10", false, 0, false, 0},
        {"sign alone", "+", false, 0, false, 0},
    };
    for (const auto& c : cases) {
        prompter.boxes.clear();
        // 99 is not the value of any row, so a field that still reads 99 was left untouched.
        fields.address = 99;
        fields.period = 99;
        address->setText(QString::fromUtf8(c.text));
        // Where the byte is to be refused, period gets a valid text, so the single message can
        // only come from address.
        period->setText(c.byteOk ? QString::fromUtf8(c.text) : QStringLiteral("1"));
        const bool byteSaved = dx.save();
        EXPECT_EQ(byteSaved, c.byteOk) << c.shows;
        EXPECT_EQ(fields.address, c.byteOk ? c.byteValue : 99) << c.shows;
        if (!c.byteOk) {
            ASSERT_EQ(prompter.boxes.size(), 1u) << c.shows;
            EXPECT_EQ(prompter.boxes[0].text, kByteMessage) << c.shows;
        }

        prompter.boxes.clear();
        // A valid address lets save get as far as period. In rows where the unsigned number is
        // refused too, the first save stopped at address, so period still holds 99. A new row that
        // passes as a byte but fails as unsigned would break this.
        address->setText(QStringLiteral("1"));
        period->setText(QString::fromUtf8(c.text));
        EXPECT_EQ(dx.save(), c.unsignedOk) << c.shows;
        EXPECT_EQ(fields.period, c.unsignedOk ? c.unsignedValue : 99u) << c.shows;
        if (!c.unsignedOk) {
            ASSERT_EQ(prompter.boxes.size(), 1u) << c.shows;
            EXPECT_EQ(prompter.boxes[0].text, kUnsignedMessage) << c.shows;
        }
    }
}

TEST_F(ExchangeWindow, SaveStopsAtTheFirstInvalidFieldAndFocusesIt)
{
    // Loading first gives all controls valid contents, so the text put into period below is the
    // only one that can be refused.
    dx.load();
    address->setText(QStringLiteral("42"));
    period->setText(QStringLiteral("soon"));
    name->setText(QStringLiteral("changed"));
    rtu->setChecked(true);

    EXPECT_FALSE(dx.save());
    EXPECT_EQ(fields.address, 42) << "the field before the invalid one is taken";
    EXPECT_EQ(fields.period, 1000u) << "the invalid field keeps its value";
    EXPECT_EQ(fields.name, QStringLiteral("прибор")) << "fields after it keep theirs";
    EXPECT_EQ(fields.mode, 0);

    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(prompter.boxes[0].text, kUnsignedMessage);
    EXPECT_EQ(prompter.boxes[0].caption, QStringLiteral("Velkor"));
    EXPECT_EQ(prompter.boxes[0].buttons, PromptButtons::Ok);
    EXPECT_EQ(prompter.boxes[0].icon, PromptIcon::Exclamation);
    // The window is never shown, so hasFocus would be false; focusWidget still names the child
    // that last asked for the focus.
    EXPECT_EQ(window.focusWidget(), period);
    EXPECT_EQ(period->selectedText(), QStringLiteral("soon"));
}

TEST_F(ExchangeWindow, LoadWritesOnlyControlsWhoseTextDiffers)
{
    dx.load();
    // The first load left address at "1" and period at "1000" with their modified flags clear.
    // Setting the flags and the caret by hand makes a later setText visible, and only period,
    // going from 1000 to 5, should get one.
    address->setModified(true);
    period->setModified(true);
    address->setCursorPosition(0);
    fields.period = 5;
    dx.load();
    // setText clears the modified flag and moves the caret; an unchanged control keeps both.
    EXPECT_TRUE(address->isModified());
    EXPECT_EQ(address->cursorPosition(), 0);
    EXPECT_FALSE(period->isModified());
    EXPECT_EQ(period->text(), QStringLiteral("5"));
}

TEST_F(ExchangeWindow, NoHandlerRunsBecauseOfAnExchange)
{
    int notifications = 0;
    bool insideDuringExchange = false;
    const auto count = [&] { ++notifications; };
    QObject::connect(address, &QLineEdit::textChanged, count);
    QObject::connect(rtu, &QRadioButton::toggled, count);
    QObject::connect(ascii, &QRadioButton::toggled, count);
    QObject::connect(fourWire, &QCheckBox::toggled, count);
    QObject::connect(port, &QComboBox::currentIndexChanged, count);
    auto* custom = new QLineEdit(&window);
    QObject::connect(custom, &QLineEdit::textChanged, count);
    // The first function serves save and returns whether the field is valid; the second serves
    // load. The setText in the second would raise count if custom were not silenced like the
    // built-in bindings.
    dx.bindCustom(custom,
                  [&] {
                      insideDuringExchange = dx.inExchange();
                      return true;
                  },
                  [&] {
                      insideDuringExchange = dx.inExchange();
                      custom->setText(QStringLiteral("custom"));
                  });

    fields = {9, 10, QStringLiteral("x"), 1, 1, QStringLiteral("COM2")};
    dx.load();
    EXPECT_EQ(notifications, 0);
    EXPECT_TRUE(insideDuringExchange);
    EXPECT_EQ(custom->text(), QStringLiteral("custom"));

    address->setText(QStringLiteral("bad"));
    insideDuringExchange = false;
    EXPECT_FALSE(dx.save());
    // A save that ends early has to leave the exchange state as well, or the window would go on
    // behaving as if a copy were under way.
    EXPECT_FALSE(dx.inExchange());
    EXPECT_FALSE(insideDuringExchange) << "the exchange stopped before the custom field";
    // Setting "bad" happened outside an exchange and was counted, so the count starts afresh.
    notifications = 0;

    // After the exchange the controls talk again.
    address->setText(QStringLiteral("3"));
    // COM2 is selected from the load, so moving to index 0 is a real change and gives one signal;
    // the new address text gives the other.
    port->setCurrentIndex(0);
    EXPECT_EQ(notifications, 2);
}

TEST_F(ExchangeWindow, ControlsBlockedBeforeTheExchangeStayBlocked)
{
    int notifications = 0;
    QObject::connect(address, &QLineEdit::textChanged, [&] { ++notifications; });
    address->blockSignals(true);
    // With two bindings address could be blocked twice in one exchange. If each kept its own
    // earlier state, the second would record the block set by the first, and restoring them in the
    // wrong order would leave address silent for good. The unblocked load at the end checks for
    // that.
    dx.bindText(address, &fields.name);  // the same control bound twice
    fields.address = 77;
    dx.load();
    // This differs from the name just loaded into address, so it would be counted if the exchange
    // had lifted the block.
    address->setText(QStringLiteral("8"));
    EXPECT_EQ(notifications, 0);
    EXPECT_TRUE(address->signalsBlocked());
    address->blockSignals(false);
    dx.load();
    EXPECT_FALSE(address->signalsBlocked());
}

TEST_F(ExchangeWindow, RadioAndComboEdgeValues)
{
    struct Case { const char* shows; int mode; bool asciiChecked; bool rtuChecked; };
    const Case cases[] = {
        {"first button", 0, true, false},
        {"second button", 1, false, true},
        {"none checked", -1, false, false},
        {"index out of range checks none", 5, false, false},
    };
    for (const auto& c : cases) {
        // Each round starts with rtu checked, so the rows that expect no button have something to
        // clear.
        rtu->setChecked(true);
        fields.mode = c.mode;
        dx.load();
        EXPECT_EQ(ascii->isChecked(), c.asciiChecked) << c.shows;
        EXPECT_EQ(rtu->isChecked(), c.rtuChecked) << c.shows;
        ASSERT_TRUE(dx.save());
        // An index out of range does not survive the round trip: 5 checks nothing, and saving
        // nothing checked gives -1.
        EXPECT_EQ(fields.mode, c.asciiChecked ? 0 : c.rtuChecked ? 1 : -1) << c.shows;
    }
    // Qt does not let the checked button of an exclusive group be unchecked directly, so clearing
    // both can require switching exclusivity off; it must be on again afterwards.
    EXPECT_TRUE(rtu->autoExclusive()) << "the group stays exclusive";

    fields.port = QStringLiteral("COM9");
    dx.load();
    EXPECT_EQ(port->currentIndex(), -1) << "a text not in the list selects nothing";
    // With no entry selected the current text is empty, so COM9 is replaced by an empty text even
    // though nobody touched the list.
    ASSERT_TRUE(dx.save());
    EXPECT_EQ(fields.port, QString());
}
