// "Сравнить с файлом…": the window lists what differs between the configuration the main window
// holds and a file, copies it as text, and changes nothing in the main window. Real files in a
// temporary folder; the file dialog is answered by the scripted prompter.
#include "CompareDialog.h"
#include "ConfigDialog.h"
#include "ConfigFile.h"
#include "ControlIds.h"
#include "DeviceModel.h"
#include "FixedClock.h"
#include "PtyPeer.h"
#include "ScriptedPrompter.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// An assertion here ends only this helper, not the calling test, though the failure is still
// recorded. WriteOnly truncates, so the cases can reuse one file name, and the QFile destructor
// flushes and closes the file before the window reads it.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Model 401 as a saved file holds it; row 44 is one of the hidden setup rows.
ConfigFileContents configuration401()
{
    // Device address 1, line byte 0x15, cell size 2, four-wire network. The expected texts below
    // are spelled out from these numbers, so a change here needs a change there. The result of
    // findDeviceModel is dereferenced directly, so 401 has to stay a known model.
    return makeConfigFileContents(401, defaultRegisterMap(*findDeviceModel(401)), {1, 0x15, 2, NetworkMode::FourWire});
}

class CompareDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The window searches the ports while it is being built, so the names are reset before
        // that.
        clearComPorts();
        ASSERT_TRUE(folder.isValid());
        writeFile(path("window.dat"), encodeConfigFile(configuration401()));
        window = std::make_unique<ConfigDialog>(prompter, clock);
        prompter.choose(path("window.dat"));
        window->openConfigFile();
        ASSERT_TRUE(prompter.boxes.empty());
    }
    QString path(const QString& name) const { return folder.filePath(name); }
    QStringList windowState() const
    {
        // The line settings sit in combos and radios, not in line edits, so their encoded byte is
        // added to stand for them. The register map is not part of this state and has to be
        // compared separately.
        QStringList state;
        for (QLineEdit* edit : window->findChildren<QLineEdit*>())
            state << edit->text();
        state << QString::number(window->encodeLinkSettings());
        return state;
    }
    // The compare windows the main window has opened.
    QList<CompareDialog*> compareWindows() const { return window->findChildren<CompareDialog*>(); }
    static QStringList tableRow(const QTableWidget* table, int row)
    {
        // QTableWidget::item gives null for a cell that has no item, so this relies on the dialog
        // setting an item in blank cells too.
        QStringList cells;
        for (int c = 0; c < table->columnCount(); ++c)
            cells << table->item(row, c)->text();
        return cells;
    }

    QTemporaryDir folder;
    ScriptedPrompter prompter;
    FixedClock clock;
    // Declared last so that it is destroyed first, while the prompter and clock handed to it still
    // exist.
    std::unique_ptr<ConfigDialog> window;
};

struct CompareCase {
    const char* what;
    std::function<void(ConfigFileContents&)> change;  // what the file does differently
    QList<QStringList> rows;                          // what the window lists
};

TEST_F(CompareDialogTest, ListsExactlyWhatDiffers)
{
    // Indexes count from 0 but the window numbers rows from 1: index 4 is listed as 5, index 44 as
    // 45.
    const QString row5 = configuration401().rows[4].name;
    const QString row45 = configuration401().rows[44].name;
    const CompareCase cases[] = {
        {"one coefficient and the line settings",
         [](ConfigFileContents& c) {
             // The list shows a scaled value, not the stored coefficient: 5000 for the unchanged
             // row, 5000 × 0.950 = 4750 for the file.
             c.rows[4].coefficient = "0.950";
             // 0xD7 is 1101 0111 in binary: RTU, parity code 2 (even), two stop bits, rate code 7
             // (19200). The 0x15 in the window is 0001 0101: ASCII, no parity, two stop bits, rate
             // code 5 (9600).
             c.settings.linkSettings = 0xD7;
         },
         {{"", "", "Настройки линии", "ASCII, 9600, НЕТ, 2 (0x15)", "RTU, 19200, ЧЕТ, 2 (0xD7)"},
          {"5", row5, "K1(K2)", "5000", "4750"}}},
        {"a hidden row's address, and the network",
         [](ConfigFileContents& c) {
             c.rows[44].address = "0xFE10";
             c.settings.networkMode = NetworkMode::ThreeWire;
         },
         {{"", "", "Режим сети", "4-х проводная сеть", "3-х проводная сеть"},
          {"45 (скрытая)", row45, "Адрес", configuration401().rows[44].address, "0xFE10"}}},
        {"nothing", [](ConfigFileContents&) {}, {}},
    };
    for (const CompareCase& c : cases) {
        // Each case changes a fresh copy, so differences do not add up from one case to the next.
        ConfigFileContents file = configuration401();
        c.change(file);
        writeFile(path("other.dat"), encodeConfigFile(file));
        const QStringList before = windowState();
        // Held by value, so a change made to the session's map during the comparison would show up
        // below.
        const RegisterMap mapBefore = window->session().registerMap();
        prompter.choose(path("other.dat"));
        window->compareWithFile();
        ASSERT_TRUE(prompter.boxes.empty()) << c.what;
        ASSERT_EQ(compareWindows().size(), 1) << c.what;
        CompareDialog* compare = compareWindows().front();
        EXPECT_TRUE(compare->isVisible()) << c.what;
        const QTableWidget* table = compare->table();
        // Fatal on a mismatch, because the loop below indexes c.rows by the table's row number.
        ASSERT_EQ(table->rowCount(), c.rows.size()) << c.what;
        for (int r = 0; r < table->rowCount(); ++r)
            EXPECT_EQ(tableRow(table, r), c.rows[r]) << c.what << " row " << r;
        // With no differences the text is still this heading line, not an empty string.
        QString text = "Строка\tИмя регистра\tПоле\tВ окне\tВ файле\n";
        for (const QStringList& row : c.rows)
            text += row.join('\t') + '\n';
        EXPECT_EQ(compare->text(), text) << c.what;
        // The main window is as it was.
        EXPECT_EQ(windowState(), before) << c.what;
        EXPECT_EQ(window->session().registerMap(), mapBefore) << c.what;
        // The compare window is a child of the main window and would still be found in the next
        // case, where exactly one is expected.
        delete compare;
    }
}

TEST_F(CompareDialogTest, LineSettingsNobodyChoseAreListedAsSuch)
{
    // A fresh window: the same identifier and rows as the file, but no line settings chosen.
    auto fresh = std::make_unique<ConfigDialog>(prompter, clock);
    fresh->session().selectModel(401);
    // The identifier of a fresh window is 0; setting it to the file's value keeps it out of the
    // list. The network mode needs no such step, as it starts as four-wire, like the file's.
    fresh->session().setDeviceId(401);
    prompter.choose(path("window.dat"));
    fresh->compareWithFile();
    // The fixture's compareWindows() searches the other window, so this one's children are looked
    // up directly.
    const QList<CompareDialog*> windows = fresh->findChildren<CompareDialog*>();
    ASSERT_EQ(windows.size(), 1);
    const QTableWidget* table = windows.front()->table();
    // Its address and cell size (0) differ from the file's too; the line settings stand between.
    ASSERT_EQ(table->rowCount(), 3);
    EXPECT_EQ(table->item(0, 2)->text(), "Адрес устройства");
    EXPECT_EQ(tableRow(table, 1), (QStringList{"", "", "Настройки линии", "не выбраны", "ASCII, 9600, НЕТ, 2 (0x15)"}));
    EXPECT_EQ(table->item(2, 2)->text(), "Размер ячейки памяти, байт");
}

TEST_F(CompareDialogTest, CopiesTheListAndNamesEveryControl)
{
    ConfigFileContents file = configuration401();
    file.settings.cellSize = 4;
    writeFile(path("other.dat"), encodeConfigFile(file));
    prompter.choose(path("other.dat"));
    window->compareWithFile();
    ASSERT_EQ(compareWindows().size(), 1);
    CompareDialog* compare = compareWindows().front();
    EXPECT_EQ(compare->windowTitle(), "Сравнение с файлом");
    // Emptied first, so that matching text afterwards can only have come from the button.
    QApplication::clipboard()->clear();
    QPushButton* copy = nullptr;
    for (QPushButton* button : compare->findChildren<QPushButton*>()) {
        if (button->text() == "Копировать")
            copy = button;
    }
    ASSERT_NE(copy, nullptr);
    copy->click();
    EXPECT_EQ(QApplication::clipboard()->text(), compare->text());
    EXPECT_TRUE(compare->text().contains("\tРазмер ячейки памяти, байт\t2\t4\n"));
    // Direct children only: a table view has inner widgets of its own, such as its corner button,
    // which the dialog does not name.
    for (QWidget* control : compare->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        const bool named = qobject_cast<QAbstractButton*>(control) || qobject_cast<QTableWidget*>(control)
            || qobject_cast<QLabel*>(control);
        if (named) {
            EXPECT_FALSE(control->accessibleName().isEmpty()) << control->metaObject()->className();
        }
    }
}

TEST_F(CompareDialogTest, UnreadableFilesGiveTheMessagesOfOpenAndNoWindow)
{
    const QByteArray whole = encodeConfigFile(configuration401());
    // One byte short is enough to spoil the file. The message then names the network mode as the
    // part that could not be read.
    writeFile(path("cut.dat"), whole.left(whole.size() - 1));
    const QString shownName = findControlAs<QLineEdit>(window.get(), 1028)->text();
    struct Case {
        QString file;
        QString message;
    };
    const Case cases[] = {{path("absent.dat"), "Не могу создать файл  " + path("absent.dat")},
                          {path("cut.dat"), "Файл конфигурации неполон или поврежден:\n" + path("cut.dat") + "\nрежим сети"}};
    for (const Case& c : cases) {
        // Boxes pile up in the prompter; clearing them makes box 0 the one this case raised.
        prompter.boxes.clear();
        prompter.choose(c.file);
        window->compareWithFile();
        ASSERT_EQ(prompter.boxes.size(), 1u);
        EXPECT_EQ(prompter.boxes[0].text, c.message);
        EXPECT_EQ(prompter.boxes[0].caption, "Ошибка");
        EXPECT_EQ(prompter.boxes[0].icon, PromptIcon::Exclamation);
        EXPECT_TRUE(compareWindows().isEmpty());
        // The file name on show stays that of window.dat, since a failed comparison must not pass
        // for an opened file.
        EXPECT_EQ(findControlAs<QLineEdit>(window.get(), 1028)->text(), shownName);
    }
}

TEST_F(CompareDialogTest, CtrlDAsksForTheFile)
{
    window->show();
    window->activateWindow();
    // The shortcut is delivered through the focused window, so the key is sent only once the
    // window is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    // A cancelled dialog ends the command quietly, which is why no compare window is expected
    // below.
    prompter.cancelNextFileDialog();
    QTest::keyClick(window.get(), Qt::Key_D, Qt::ControlModifier);
    ASSERT_EQ(prompter.fileRequests.size(), 2u);  // "Открыть" in SetUp, then this one
    EXPECT_FALSE(prompter.fileRequests[1].save);
    EXPECT_TRUE(compareWindows().isEmpty());
}

}  // namespace
