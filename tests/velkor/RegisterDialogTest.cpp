// The register edit dialog on the main window's list and map, answered by the scripted prompter.
#include "ConfigDialog.h"
#include "ConfigFile.h"
#include "ControlIds.h"
#include "ModalWatch.h"
#include "PtyPeer.h"
#include "RegisterDialog.h"
#include "FixedClock.h"
#include "ScriptedPrompter.h"
#include "SpinButton.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QLineEdit>
#include <QFile>
#include <QSignalBlocker>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Drives the edit dialog through its controls on a real main window, while a scripted prompter
// records and answers the message boxes. A test calls window(), or opens a file, then editor(),
// then fills fields by control id and calls acceptEdit(); the outcome is read from the recorded
// boxes, the list's text and the session's register map. An answer for a box has to be set before
// the call that raises it; a box with none goes on as with Yes or OK. The dialog refers to the
// window, so it is declared last and destroyed first.
class RegisterDialogTest : public ::testing::Test {
protected:
    void SetUp() override { clearComPorts(); }

    // The main window with a model's default map, a cell size as a read would set it, and one
    // row selected.
    ConfigDialog& window(int model, int cellSize, int row)
    {
        // Call window() before editor(): an open dialog refers to the window, which must not be
        // replaced under it.
        owner = std::make_unique<ConfigDialog>(prompter, clock);
        EXPECT_TRUE(owner->session().selectModel(model));
        auto* cell = findControlAs<QLineEdit>(owner.get(), 1004);
        {
            // With its signals held, the field does not report the new text, so nothing connected
            // to it runs as it would for a user's edit. The block ends with the braces, before the
            // save below.
            const QSignalBlocker quiet(cell);
            cell->setText(QString::number(cellSize));
        }
        owner->dataExchange().save();
        select(row);
        return *owner;
    }
    void select(int row)
    {
        // Clearing first leaves exactly one row selected, the one the dialog opens on. The number
        // counts rows of the list, and the row must exist, since topLevelItem() gives null past
        // the end.
        owner->registerList()->clearSelection();
        owner->registerList()->topLevelItem(row)->setSelected(true);
    }
    RegisterDialog& editor()
    {
        // A second call builds the new dialog and then deletes the old one, so a reference
        // returned earlier is dead from there on. The dialog is shown rather than run in a loop of
        // its own, which lets the test go on and call its methods directly.
        dialog = std::make_unique<RegisterDialog>(*owner, owner->prompter(), owner.get());
        dialog->show();
        return *dialog;
    }
    // Replaces the whole text from code: no Return is pressed and no editingFinished follows, so
    // the field holds the raw text until the dialog takes it in.
    void setField(int id, const QString& text) { findControlAs<QLineEdit>(dialog.get(), id)->setText(text); }
    QString field(int id) { return findControlAs<QLineEdit>(dialog.get(), id)->text(); }
    // An address the dialog has written ends in a blank, while a default one does not. "0x0005 "
    // against "0x0004" therefore tells a moved row from an untouched one, and the blank in the
    // expected texts matters.
    QString address(int row) { return owner->registerList()->topLevelItem(row)->text(1); }
    QStringList listRow(int row)
    {
        const QTreeWidgetItem* item = owner->registerList()->topLevelItem(row);
        return {item->text(0), item->text(1), item->text(2), item->text(3)};
    }
    // Gives the map's row in the same column order as listRow(), so the two can be compared
    // directly. The index is the map's own; it matches the list's as long as no row left out of
    // the list comes earlier.
    QStringList mapRow(int row)
    {
        const RegisterEntry& e = owner->session().registerMap().registerRows[row];
        return {e.name, e.address, e.size, e.coefficient};
    }

    ScriptedPrompter prompter;
    FixedClock clock;
    std::unique_ptr<ConfigDialog> owner;
    std::unique_ptr<RegisterDialog> dialog;
};

TEST_F(RegisterDialogTest, OpensWithTheSelectedRow)
{
    window(401, 2, 30);
    RegisterDialog& d = editor();
    EXPECT_EQ(d.nameText(), "Частота (f)");
    // Row 30 of this model's default map stands at address 30, which is 0x1E.
    EXPECT_EQ(field(1029), "0x001E");
    EXPECT_EQ(field(1031), "2");
    EXPECT_EQ(field(1035), "1.000");
    d.refreshCaption();
    EXPECT_EQ(d.windowTitle(), "Свойства: Частота (f)");
}

TEST_F(RegisterDialogTest, FormHasItsControlsTextsAndTabOrder)
{
    window(100, 2, 0);
    RegisterDialog& d = editor();
    struct Expect {
        int id;
        const char* text;
        bool visible;
    };
    // isVisibleTo() asks whether a control would show with the dialog, so a control hidden on
    // purpose is told apart from one whose window is not up.
    const Expect buttons[] = {{1, "OK", true}, {2, "Cancel", true}, {1032, "", false}};
    for (const Expect& e : buttons) {
        auto* button = findControlAs<QPushButton>(&d, e.id);
        ASSERT_NE(button, nullptr) << e.id;
        EXPECT_EQ(button->text(), QString::fromUtf8(e.text)) << e.id;
        EXPECT_EQ(button->isVisibleTo(&d), e.visible) << e.id;
    }
    // The hidden button without text is the default one, so "OK" is not. Enter in a field must not
    // accept the edit, as EnterNormalisesTheFields checks.
    EXPECT_TRUE(findControlAs<QPushButton>(&d, 1032)->isDefault());
    auto* nameLabel = findControlAs<QLabel>(&d, 1003);
    ASSERT_NE(nameLabel, nullptr);
    EXPECT_EQ(nameLabel->text(), "Имя регистра");
    EXPECT_FALSE(nameLabel->isVisibleTo(&d));
    auto* name = findControlAs<QLineEdit>(&d, 1004);
    ASSERT_NE(name, nullptr);
    EXPECT_TRUE(name->isReadOnly());
    EXPECT_FALSE(name->isVisibleTo(&d));
    QStringList labels;
    // findChildren() also returns the hidden name label, so the filter is needed for the three
    // captions to match.
    for (const QLabel* label : d.findChildren<QLabel*>())
        if (label->isVisibleTo(&d))
            labels << label->text();
    EXPECT_EQ(labels, (QStringList{"Адрес", "Размер регистра, байт", "Нормирующий коэффициент"}));
    const auto* addressSpin = findControlAs<SpinButton>(&d, 1030);
    const auto* sizeSpin = findControlAs<SpinButton>(&d, 1033);
    ASSERT_TRUE(addressSpin && sizeSpin);
    EXPECT_EQ(addressSpin->buddy(), findControlAs<QLineEdit>(&d, 1029));
    // The spin covers all 16 bits, more than "OK" accepts: addresses from 0xFF00 up can be reached
    // here and are refused later.
    EXPECT_EQ(addressSpin->maximum(), 0xFFFF);
    EXPECT_EQ(sizeSpin->buddy(), findControlAs<QLineEdit>(&d, 1031));
    EXPECT_EQ(sizeSpin->maximum(), 255);

    // The focus chain is a ring: walk it once from "OK".
    QList<int> order;
    QWidget* first = findControl(&d, 1);
    // If "OK" were missing, the loop would not run and the comparison would fail on an empty list.
    // Coming back to the first widget ends the walk, which would otherwise go round for ever.
    for (QWidget* w = first; w;) {
        // Visibility plays no part here, so the hidden 1004 and 1032 are in the expected order.
        // The spins 1030 and 1033 are not, so they must stay out of the tab order.
        if ((w->focusPolicy() & Qt::TabFocus) && controlId(w) != 0)
            order << controlId(w);
        w = w->nextInFocusChain();
        if (w == first)
            break;
    }
    EXPECT_EQ(order, (QList<int>{1, 2, 1004, 1029, 1031, 1032, 1035}));
}

TEST_F(RegisterDialogTest, WorkedExampleShiftsTheRowsBehind)
{
    window(100, 2, 3);
    RegisterDialog& d = editor();
    // Addresses are read as hex, with or without a prefix. Row 3 takes 2 bytes, one cell at this
    // cell size, so the edit wants just 0x0005, where row 5 stands.
    setField(1029, "5");
    d.acceptEdit();
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(prompter.boxes[0].text, "Данный адрес используется другим регистром. Сдвинуть регистры?");
    EXPECT_EQ(prompter.boxes[0].caption, "Ошибка");
    EXPECT_EQ(prompter.boxes[0].buttons, PromptButtons::YesNo);
    EXPECT_EQ(prompter.boxes[0].icon, PromptIcon::None);
    EXPECT_EQ(address(3), "0x0005 ");
    // Row 4 comes after the edited row but before the wanted address, so the shift leaves it where
    // it is.
    EXPECT_EQ(address(4), "0x0004");
    EXPECT_EQ(address(2), "0x0002");
    const char* shifted[] = {"0x0006 ", "0x0007 ", "0x0008 ", "0x0009 ", "0x000A ", "0x000B "};
    for (int row = 5; row <= 10; ++row) {
        // Rows 5 to 10 stood at 0x0005 to 0x000A and each moves up by one cell. List and map are
        // checked separately because the shift has to reach both.
        EXPECT_EQ(address(row), shifted[row - 5]) << row;
        EXPECT_EQ(owner->session().registerMap().registerRows[row].address, shifted[row - 5]) << row;
    }
    EXPECT_EQ(mapRow(3), listRow(3));
    // Size and coefficient were not typed, so the accepted edit must write back what the dialog
    // opened with.
    EXPECT_EQ(listRow(3)[2], "2");
    EXPECT_EQ(listRow(3)[3], "5000");
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.result(), QDialog::Accepted);
    // Hidden rows are not touched.
    EXPECT_EQ(owner->session().registerMap().registerRows[11].address, "0xFF00");
}

TEST_F(RegisterDialogTest, WorksOnTheMapRowsTheListShows)
{
    // A file that keeps rows out of the list ahead of listed ones: list rows 0 and 1 are map rows
    // 1 and 3.
    const QString ua = "Действующее значение напряжения фазы A (Ua)";
    const QString ub = "Действующее значение напряжения фазы B (Ub)";
    const QString uc = "Действующее значение напряжения фазы C (Uc)";
    ConfigFileContents contents;
    contents.deviceId = 100;
    contents.settings.cellSize = 2;
    // The fourth value decides whether a row is listed: those with 1 and 0x100 stay out, those
    // with 0 are shown.
    contents.rows = {{"Частота (f)", "0x0000", "2", 1, "1.000"},
                     {ua, "0x0001", "2", 0, "1.000"},
                     {ub, "0x0002", "2", 0x100, "1.000"},
                     {uc, "0x0003", "2", 0, "1.000"}};
    QTemporaryDir folder;
    QFile file(folder.filePath("rows.dat"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(encodeConfigFile(contents));
    // Closing writes out what is still buffered; the window then reads the file by its path.
    file.close();
    owner = std::make_unique<ConfigDialog>(prompter, clock);
    // Scripts the file choice that openConfigFile() asks for, so it has to come first.
    prompter.choose(folder.filePath("rows.dat"));
    owner->openConfigFile();
    ASSERT_TRUE(prompter.boxes.empty());
    ASSERT_EQ(owner->registerList()->topLevelItemCount(), 2);

    // Onto the address of a row the list leaves out: only listed rows are asked about.
    select(1);
    RegisterDialog& d = editor();
    EXPECT_EQ(d.nameText(), uc);
    EXPECT_EQ(field(1029), "0x0003");
    // Address 0x0002 belongs to map row 2, which is not listed, so no question comes and both rows
    // end up at that address.
    setField(1029, "2");
    setField(1035, "4000");
    d.acceptEdit();
    EXPECT_TRUE(prompter.boxes.empty());
    EXPECT_EQ(mapRow(3), (QStringList{uc, "0x0002 ", "2", "4000"}));
    // This row was not edited. The file's 1.000 stands as 5000 for a voltage row, so the map's
    // text is not simply the file's.
    EXPECT_EQ(mapRow(1), (QStringList{ua, "0x0001", "2", "5000"}));
    EXPECT_EQ(mapRow(2), (QStringList{ub, "0x0002", "2", "5000"}));

    // Onto the listed row behind: the shift moves it in the map, past the row left out.
    select(0);
    // Replaces the first dialog; `d` must not be used after this.
    RegisterDialog& again = editor();
    setField(1029, "2");
    again.acceptEdit();
    // List row 1, map row 3, was put on 0x0002 by the first edit and now collides. The shift takes
    // it to 0x0003, while map row 2 keeps 0x0002 between the two.
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(prompter.boxes[0].text, "Данный адрес используется другим регистром. Сдвинуть регистры?");
    EXPECT_EQ(mapRow(1), (QStringList{ua, "0x0002 ", "2", "5000"}));
    EXPECT_EQ(mapRow(3), (QStringList{uc, "0x0003 ", "2", "4000"}));
    EXPECT_EQ(mapRow(2), (QStringList{ub, "0x0002", "2", "5000"}));
    EXPECT_EQ(listRow(0), mapRow(1));
    EXPECT_EQ(listRow(1), mapRow(3));
}

TEST_F(RegisterDialogTest, NoLeavesTheRowAndKeepsTheDialogOpen)
{
    window(100, 2, 3);
    RegisterDialog& d = editor();
    setField(1029, "5");
    // Without this the prompter would let the shift go ahead, as in the worked example.
    prompter.answer(PromptAnswer::No);
    d.acceptEdit();
    EXPECT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(address(3), "0x0003");
    EXPECT_EQ(address(5), "0x0005");
    EXPECT_EQ(mapRow(3), listRow(3));
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(field(1029), "5");  // the user's text stays
}

TEST_F(RegisterDialogTest, FiveByteRegisterAsksAgainAtTheShiftedRow)
{
    window(100, 2, 0);
    RegisterDialog& d = editor();
    setField(1029, "0x0004");
    setField(1031, "5");
    d.acceptEdit();
    // Five bytes in cells of 2 need three cells, 0x0004 to 0x0006. The first Yes moves rows 4 to
    // 10 to 0x0005 to 0x000B; row 5 then stands at 0x0006, still inside the span, so a second
    // question moves rows 5 to 10 once more, to 0x0007 to 0x000C.
    ASSERT_EQ(prompter.boxes.size(), 2u);
    EXPECT_EQ(address(0), "0x0004 ");
    EXPECT_EQ(listRow(0)[2], "5");
    // Row 3 lies just before the wanted cells, so neither shift touches it.
    EXPECT_EQ(address(3), "0x0003");
    // Row 4 moved once from cell 4; rows 5.. twice, the second time from cell 6.
    EXPECT_EQ(address(4), "0x0005 ");
    EXPECT_EQ(address(5), "0x0007 ");
    EXPECT_EQ(address(6), "0x0008 ");
    EXPECT_EQ(address(10), "0x000C ");
    EXPECT_FALSE(d.isVisible());
}

TEST_F(RegisterDialogTest, FiveByteRegisterCollidesWithItsLastCell)
{
    // "Wp+" (row 33) has 5 bytes at 0x0022: cells 0x0022..0x0024.
    window(401, 2, 1);
    RegisterDialog& d = editor();
    // This is the row's own 0x0022 plus two cells. Comparing with start addresses alone would not
    // match that row; its size has to count.
    setField(1029, "0x0024");
    prompter.answer(PromptAnswer::No);
    d.acceptEdit();
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(prompter.boxes[0].buttons, PromptButtons::YesNo);
    EXPECT_TRUE(d.isVisible());
}

struct AddressCase {
    const char* shows;
    const char* typed;
    bool refused;
};

// The fixture already derives from Test, so the parameter comes in through WithParamInterface;
// TestWithParam would bring a second Test base.
class SetupAddresses : public RegisterDialogTest, public ::testing::WithParamInterface<AddressCase> {};

TEST_P(SetupAddresses, AreRefused)
{
    window(100, 2, 3);
    RegisterDialog& d = editor();
    setField(1029, QString::fromUtf8(GetParam().typed));
    d.acceptEdit();
    if (GetParam().refused) {
        // One box means that no shift question came before the refusal. Row 11 of this map does
        // stand at 0xFF00, but it is hidden, and hidden rows do not count as collisions.
        ASSERT_EQ(prompter.boxes.size(), 1u) << GetParam().shows;
        EXPECT_EQ(prompter.boxes[0].text, "Данный адрес не доступен");
        EXPECT_EQ(prompter.boxes[0].caption, "Ошибка");
        EXPECT_EQ(prompter.boxes[0].buttons, PromptButtons::Ok);
        EXPECT_EQ(prompter.boxes[0].icon, PromptIcon::None);
        EXPECT_EQ(address(3), "0x0003");
        EXPECT_TRUE(d.isVisible());
    } else {
        EXPECT_TRUE(prompter.boxes.empty()) << GetParam().shows;
        // The expected text is built from the typed one: "FEFF" gives "0xFEFF " and "  0x0100"
        // gives "0x0100 ", four digits and the closing blank. The cast is there because %X takes
        // an unsigned value.
        EXPECT_EQ(address(3), QString::asprintf("0x%.4X ", static_cast<unsigned>(RegisterDialog::hexValue(GetParam().typed))));
        EXPECT_FALSE(d.isVisible());
    }
}

INSTANTIATE_TEST_SUITE_P(Addresses, SetupAddresses,
                         ::testing::Values(AddressCase{"FF00 starts the setup block", "FF00", true},
                                           AddressCase{"FEFF is the last free address", "FEFF", false},
                                           AddressCase{"a negative address", "-1", true},
                                           AddressCase{"above 16 bits", "0x10000", true},
                                           AddressCase{"hex with prefix and blanks", "  0x0100", false}));

TEST_F(RegisterDialogTest, YesThenSetupAddressKeepsTheShift)
{
    // Rows 0 and 1 both at 0xFF00: the edit of row 1 asks, shifts, and is then refused.
    window(100, 2, 1);
    owner->setListedAddress(0, "0xFF00");
    RegisterDialog& d = editor();
    setField(1029, "FF00");
    d.acceptEdit();
    // The collision question comes before the check of the address itself, and the refusal does
    // not take back a shift already agreed to.
    ASSERT_EQ(prompter.boxes.size(), 2u);
    EXPECT_EQ(prompter.boxes[1].text, "Данный адрес не доступен");
    EXPECT_EQ(address(0), "0xFF01 ");
    // Row 1 comes right behind row 0 in the list, so the shift carries on into it and gives it the
    // address after 0xFF01, although it is the row being edited.
    EXPECT_EQ(address(1), "0xFF02 ");  // shifted along, not written
    EXPECT_TRUE(d.isVisible());
}

struct RangeCase {
    const char* shows;
    int row;  // in model 401's list
    const char* coefficient;
    const char* warning;  // nullptr: accepted without one
    // What list and map both hold afterwards. Frequency and energy rows get three decimals; the
    // others keep the text as typed.
    const char* written;
};

class CoefficientRange : public RegisterDialogTest, public ::testing::WithParamInterface<RangeCase> {};

TEST_P(CoefficientRange, WarnsOutsideItsKindsRange)
{
    const RangeCase& c = GetParam();
    window(401, 2, c.row);
    RegisterDialog& d = editor();
    setField(1035, QString::fromUtf8(c.coefficient));
    d.acceptEdit();
    if (c.warning) {
        ASSERT_EQ(prompter.boxes.size(), 1u) << c.shows;
        // The first line is the same for every kind; the second names the range of this one.
        EXPECT_EQ(prompter.boxes[0].text, QString("Вы выходите за разрешенный диапазон\n") + QString::fromUtf8(c.warning));
        EXPECT_EQ(prompter.boxes[0].caption, "Предупреждение");
        EXPECT_EQ(prompter.boxes[0].buttons, PromptButtons::OkCancel);
        EXPECT_EQ(prompter.boxes[0].icon, PromptIcon::Exclamation);
    } else {
        EXPECT_TRUE(prompter.boxes.empty()) << c.shows;
    }
    // OK keeps the value as typed.
    EXPECT_EQ(listRow(c.row)[3], QString::fromUtf8(c.written)) << c.shows;
    // The same index serves list and map, so the rows used in the table must sit at equal
    // positions in both.
    EXPECT_EQ(mapRow(c.row)[3], QString::fromUtf8(c.written)) << c.shows;
    EXPECT_FALSE(d.isVisible());
}

// The bounds themselves pass without a warning, although the text shows "<": 2500 and 5000 are
// taken for voltage, 2499.5 and 5001 are asked about. "abc" counts as 0, below 1000, so it warns,
// yet it is stored unchanged once the box is answered with OK.
INSTANTIATE_TEST_SUITE_P(
    Coefficients, CoefficientRange,
    ::testing::Values(RangeCase{"voltage at the lower bound", 0, "2500", nullptr, "2500"},
                      RangeCase{"voltage at the upper bound", 0, "5000", nullptr, "5000"},
                      RangeCase{"voltage just below", 0, "2499.5", "2500 < К1 < 5000", "2499.5"},
                      RangeCase{"voltage just above", 0, "5001", "2500 < К1 < 5000", "5001"},
                      RangeCase{"power at the lower bound", 11, "1000", nullptr, "1000"},
                      RangeCase{"power below", 11, "999", "1000 < К2 < 5000", "999"},
                      RangeCase{"no number counts as 0", 11, "abc", "1000 < К2 < 5000", "abc"},
                      RangeCase{"frequency is direct", 30, "2", nullptr, "2.000"},
                      RangeCase{"energy is direct", 33, "0", nullptr, "0.000"}));

TEST_F(RegisterDialogTest, CancelInTheWarningWritesNothing)
{
    window(100, 2, 3);
    // Taken before the dialog exists, so it holds the row's untouched texts, which both list and
    // map must still show.
    const QStringList before = listRow(3);
    RegisterDialog& d = editor();
    setField(1035, "6000");
    prompter.answer(PromptAnswer::Cancel);
    d.acceptEdit();
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(listRow(3), before);
    EXPECT_EQ(mapRow(3), before);
    // Cancel here closes the dialog as rejected, unlike No in the shift question, which leaves it
    // open for another try.
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.result(), QDialog::Rejected);
}

TEST_F(RegisterDialogTest, RowGoneWhileTheWarningIsShownWritesNothing)
{
    // The warning's own message loop lets the main window's reply deadline run; an identifier
    // that names no model empties the list under the open box.
    window(100, 2, 3);
    RegisterDialog& d = editor();
    setField(1035, "6000");
    // Runs while the box is up. When acceptEdit() goes on, any list item or map row it looked up
    // before the box no longer exists, so it has to look again before writing.
    prompter.whileShown = [this] { owner->session().selectModel(0); };
    d.acceptEdit();
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(prompter.boxes[0].caption, "Предупреждение");
    EXPECT_EQ(owner->registerList()->topLevelItemCount(), 0);
    EXPECT_TRUE(owner->session().registerMap().registerRows.isEmpty());
    // The box was answered with OK, but there is no row to write to, so the edit is not accepted
    // and the dialog stays.
    EXPECT_TRUE(d.isVisible());
}

TEST_F(RegisterDialogTest, SizeThatIsNotAByteStopsOk)
{
    window(100, 2, 3);
    RegisterDialog& d = editor();
    // The largest size is 255, so 300 is refused with a single box before anything is written.
    setField(1031, "300");
    d.acceptEdit();
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(prompter.boxes[0].text, "Please enter an integer between 0 and 255.");
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(listRow(3)[2], "2");
}

TEST_F(RegisterDialogTest, EnterNormalisesTheFields)
{
    window(100, 2, 3);
    RegisterDialog& d = editor();
    // Both spellings mean 0x12, that is 18: the field reads hex even without the prefix, so "12"
    // is not decimal twelve.
    for (const char* typed : {"12", "0x12"}) {
        setField(1029, typed);
        setField(1035, "5000");
        auto* edit = findControlAs<QLineEdit>(&d, 1029);
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_Return);
        EXPECT_EQ(field(1029), "0x0012 ") << typed;
        EXPECT_EQ(field(1035), "5000.000") << typed;
        EXPECT_TRUE(d.isVisible());
    }
    // Enter tidies the text in the fields and nothing more; the row keeps its address until the
    // edit is accepted.
    EXPECT_EQ(address(3), "0x0003");
}

TEST_F(RegisterDialogTest, SpinsWrapAtBothEnds)
{
    window(100, 2, 3);
    RegisterDialog& d = editor();
    setField(1029, "FFFF");
    // Makes the dialog take in the typed FFFF. Without this the spin would still step from the
    // row's 0x0003.
    d.normaliseFields();
    auto* addressSpin = findControlAs<SpinButton>(&d, 1030);
    addressSpin->step(+1);
    EXPECT_EQ(field(1029), "0x0000 ");
    EXPECT_FALSE(d.spinMoved());
    addressSpin->step(-1);
    EXPECT_EQ(field(1029), "0xFFFF ");
    // The spin steps from what the field last took in, not from text typed since.
    setField(1029, "0x0100");
    // The value last taken in is 0xFFFF, so the step up wraps to 0x0000; starting from the typed
    // text it would give 0x0101.
    addressSpin->step(+1);
    EXPECT_EQ(field(1029), "0x0000 ");

    auto* sizeSpin = findControlAs<SpinButton>(&d, 1033);
    // The size spin does go by the typed text, with no call in between: 255 wraps to 0, where a
    // step from the row's 2 would give 3.
    setField(1031, "255");
    sizeSpin->step(+1);
    EXPECT_EQ(field(1031), "0");
    sizeSpin->step(-1);
    EXPECT_EQ(field(1031), "255");
}

TEST_F(RegisterDialogTest, SpinStepOntoTheTypedTextStillShowsHex)
{
    // The field holds 0x0004; the user has typed 5, the very text the step up writes.
    window(100, 2, 4);
    RegisterDialog& d = editor();
    setField(1029, "5");
    // Setting a line edit to the text it already holds emits no textChanged. If the hex form were
    // made on that signal alone, the field would be left showing "5".
    findControlAs<SpinButton>(&d, 1030)->step(+1);
    EXPECT_EQ(field(1029), "0x0005 ");
    EXPECT_EQ(d.addressText(), "0x0005 ");
    EXPECT_FALSE(d.spinMoved());
    // Typing afterwards is the user's own again.
    setField(1029, "50");
    // After the step, typed text must stay as it is and not be turned into "0x0050 " at once.
    EXPECT_EQ(field(1029), "50");
}

TEST_F(RegisterDialogTest, CellSizeZeroCountsAsOne)
{
    // A fresh window: cell size 0. A 2-byte register at 0x0000 then covers 0x0000 and 0x0001.
    window(100, 0, 0);
    ASSERT_EQ(owner->deviceSettings().cellSize, 0);
    RegisterDialog& d = editor();
    prompter.answer(PromptAnswer::No);
    // Nothing was typed, so the row collides merely by its own span: 2 bytes in cells of 1 reach
    // 0x0001, where row 1 stands. With a cell size of 2 the row would cover 0x0000 alone.
    d.acceptEdit();
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(prompter.boxes[0].buttons, PromptButtons::YesNo);
    EXPECT_TRUE(d.isVisible());
}

TEST_F(RegisterDialogTest, DoubleClickWithoutSelectionOpensNothing)
{
    window(100, 2, 3);
    owner->registerList()->clearSelection();
    bool looked = false;
    bool opened = false;
    // Runs in the dialog's own message loop when it opens, else at the next events.
    QTimer::singleShot(0, [&] {
        looked = true;
        if (QWidget* modal = QApplication::activeModalWidget()) {
            opened = true;
            // Closing the dialog ends its loop; otherwise openRegisterDialog() would not return
            // and the test would hang.
            modal->close();
        }
    });
    owner->openRegisterDialog();
    // Runs events until the timer has fired. Without this wait `opened` could be false just
    // because nobody had looked yet.
    ASSERT_TRUE(QTest::qWaitFor([&] { return looked; }, 5000));
    EXPECT_FALSE(opened);

    // With a row selected the dialog opens on it; Escape closes it with nothing written.
    select(4);
    QString title;
    // Has to be set up before the call below, which returns when the dialog closes. The title is
    // copied inside the callback, while the dialog is still there.
    whenModalShown([&](QWidget* modal) {
        opened = true;
        title = modal->windowTitle();
        QTest::keyClick(modal, Qt::Key_Escape);
    });
    owner->openRegisterDialog();
    EXPECT_TRUE(opened);
    EXPECT_EQ(title, "Свойства: Действующее значение силы тока фазы A (Ia)");
    // The address has no closing blank, so the dialog has not written the row.
    EXPECT_EQ(address(4), "0x0004");
}

} // namespace
