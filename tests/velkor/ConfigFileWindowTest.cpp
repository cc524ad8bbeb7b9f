// "Сохранить" and "Открыть" through the window: real files in a temporary folder, file dialogs
// answered by the scripted prompter.
#include "ConfigDialog.h"
#include "ConfigFile.h"
#include "ControlIds.h"
#include "PtyPeer.h"
#include "FixedClock.h"
#include "ScriptedPrompter.h"
#include "TextCodec.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <sys/resource.h>

namespace {

// Drives the window's save and open commands against real files and checks both the bytes on disk
// and what the window, its session and its register list show afterwards. Each test prepares a
// window, queues the answer to the next file dialog in the shared prompter, runs the command, then
// reads the recorded boxes and requests. The fixture owns the folder, the prompter and the clock,
// so windows made in one test share their history. The raw read and write helpers go round the
// window; reading a file that cannot be opened gives an empty array, the same as an empty file.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// Returns void because ASSERT_TRUE needs that. A failed open ends this helper only; the calling
// test goes on. The destructor closes the file, so the bytes are on disk once the call returns.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

class ConfigFileWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        clearComPorts();
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs without its
        // folder.
        ASSERT_TRUE(folder.isValid());
    }
    // All windows of a test get the same prompter. Boxes and file requests therefore add up across
    // windows, and a second window's first request is found at index 1.
    std::unique_ptr<ConfigDialog> newWindow() { return std::make_unique<ConfigDialog>(prompter, clock); }
    QString path(const QString& name) const { return folder.filePath(name); }
    // The configuration file name as the window shows it (the file commands end with a load).
    static QString shownFileName(ConfigDialog& d) { return findControlAs<QLineEdit>(&d, 1028)->text(); }
    static QStringList listRow(ConfigDialog& d, int row)
    {
        // The columns are name, address, size and coefficient, in that order. The row must exist,
        // since the item is used without a null check.
        const QTreeWidgetItem* item = d.registerList()->topLevelItem(row);
        return {item->text(0), item->text(1), item->text(2), item->text(3)};
    }
    static void type(ConfigDialog& d, int id, const QString& text)
    {
        auto* edit = findControlAs<QLineEdit>(&d, id);
        // Selecting everything first makes the keystrokes replace the old text; otherwise "17"
        // would be added to whatever the field holds.
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }
    // Changes a listed row as the editor would: list and map together.
    static void editRow(ConfigDialog& d, int row, int column, const QString& text)
    {
        // Dropping the name shifts the columns by one, so column 3, the coefficient, becomes
        // texts[2]. Only columns 1 to 3 are valid; 0 would index -1.
        QStringList texts = listRow(d, row).mid(1);
        texts[column - 1] = text;
        d.setListedRow(row, texts[0], texts[1], texts[2]);
    }
    // Model 401 as a user would have it after a read and a few edits.
    std::unique_ptr<ConfigDialog> edited401()
    {
        auto d = newWindow();
        // The model, identifier and link settings go in before load() brings them to the controls.
        // The typing comes after it, because a later load would put the stored values over the
        // typed ones.
        d->session().selectModel(401);
        d->session().setDeviceId(401);
        d->decodeLinkSettings(0xD5);
        d->dataExchange().load();
        type(*d, 1012, "17");
        {
            auto* cell = findControlAs<QLineEdit>(d.get(), 1004);
            // The blocker keeps the field's change signals from being sent, so the 2 sits only in
            // the control until the fields are taken. Its scope ends before the click below.
            const QSignalBlocker quiet(cell);
            cell->setText("2");
        }
        findControlAs<QAbstractButton>(d.get(), 1037)->click();  // three-wire; takes the fields too
        // The trailing blank is deliberate: the address must come back from the file exactly as
        // typed, not trimmed.
        editRow(*d, 2, 1, "0x0030 ");
        editRow(*d, 4, 3, "4000");
        // One below 5000, so that it cannot survive the file's three decimals, while the 4000
        // above can: 4000 / 5000 is exactly 0.800.
        editRow(*d, 5, 3, "4999");
        editRow(*d, 30, 3, "1.234");  // "Частота (f)", a direct row
        return d;
    }

    // Each test gets a new fixture and so an empty folder, removed with its contents at the end.
    QTemporaryDir folder;
    ScriptedPrompter prompter;
    FixedClock clock;
};

TEST_F(ConfigFileWindowTest, SavedConfigurationOpensBackIdentically)
{
    auto source = edited401();
    prompter.choose(path("plant.dat"));
    source->saveConfigFile();
    ASSERT_TRUE(prompter.boxes.empty());
    ASSERT_EQ(prompter.fileRequests.size(), 1u);
    // The reference is used only until the second window asks for its file. That request grows the
    // list and may move its elements, which is why the later check indexes again.
    const FileDialogRequest& request = prompter.fileRequests[0];
    EXPECT_TRUE(request.save);
    EXPECT_EQ(request.filter, "*.dat");
    EXPECT_EQ(request.defaultSuffix, "dat");
    EXPECT_TRUE(request.confirmOverwrite);
    EXPECT_EQ(shownFileName(*source), "plant.dat");
    EXPECT_EQ(findControlAs<QLineEdit>(source.get(), 1028)->text(), "plant.dat");

    // A new window with no model selected, so what it shows after opening has to come from the
    // file.
    auto target = newWindow();
    prompter.choose(path("plant.dat"));
    target->openConfigFile();
    ASSERT_TRUE(prompter.boxes.empty());
    EXPECT_FALSE(prompter.fileRequests[1].save);
    EXPECT_EQ(shownFileName(*target), "plant.dat");
    EXPECT_EQ(target->session().deviceId(), 401);
    EXPECT_EQ(target->deviceSettings().address, 17);
    EXPECT_EQ(target->encodeLinkSettings(), 0xD5);
    EXPECT_TRUE(findControlAs<QAbstractButton>(target.get(), 1015)->isChecked());  // RTU
    EXPECT_EQ(target->deviceSettings().cellSize, 2);
    EXPECT_EQ(target->deviceSettings().networkMode, NetworkMode::ThreeWire);
    EXPECT_TRUE(findControlAs<QAbstractButton>(target.get(), 1037)->isChecked());
    EXPECT_EQ(findControlAs<QLineEdit>(target.get(), 1012)->text(), "17");

    // Same rows and flags; only the coefficient off a multiple of 5 comes back rounded.
    RegisterMap expected = source->session().registerMap();
    // 4999 / 5000 = 0.9998 is written as "1.000", and 1.000 * 5000 reads back as 5000. One step of
    // 0.001 is worth 5.
    expected.registerRows[5].coefficient = "5000";
    EXPECT_EQ(target->session().registerMap(), expected);
    EXPECT_EQ(target->registerList()->topLevelItemCount(), 37);
    EXPECT_EQ(listRow(*target, 2)[1], "0x0030 ");
    EXPECT_EQ(listRow(*target, 4)[3], "4000");
    EXPECT_EQ(listRow(*target, 5)[3], "5000");
    EXPECT_EQ(listRow(*target, 30)[3], "1.234");
    // Index 36 is the last of the 37 rows, so a load that stopped short would show here.
    EXPECT_EQ(listRow(*target, 36), listRow(*source, 36));
    EXPECT_TRUE(target->registerList()->topLevelItem(36)->isSelected());
}

TEST_F(ConfigFileWindowTest, FileHoldsTheFactorsByteForByte)
{
    // Model 100's map: id 100, 20 rows, address 1, settings 0x15, cell 2, four-wire.
    auto d = newWindow();
    d->session().selectModel(100);
    d->session().setDeviceId(100);
    d->decodeLinkSettings(0x15);
    d->dataExchange().load();
    type(*d, 1012, "1");
    {
        auto* cell = findControlAs<QLineEdit>(d.get(), 1004);
        const QSignalBlocker quiet(cell);
        cell->setText("2");
    }
    prompter.choose(path("golden.dat"));
    d->saveConfigFile();
    ASSERT_TRUE(prompter.boxes.empty());

    // The length is given because the literal contains zero bytes, where a plain C string would
    // end. The identifier takes four bytes, lowest first (0x64 = 100), and one byte counts the
    // rows (0x14 = 20).
    QByteArray expected("\x64\x00\x00\x00\x14", 5);
    auto counted = [&expected](const QString& text) {
        // The length byte counts encoded bytes, so the text is converted first. Windows-1251 takes
        // one byte per letter, and a single length byte allows at most 255.
        const QByteArray bytes = toCp1251(text);
        expected.append(static_cast<char>(bytes.size()));
        expected.append(bytes);
    };
    const RegisterMap& map = d->session().registerMap();
    for (int i = 0; i < 20; ++i) {
        counted(map.registerRows[i].name);
        counted(map.registerRows[i].address);
        counted(map.registerRows[i].size);
        // The hidden flag takes four bytes, lowest first. Rows 0 to 10 are the 11 listed ones;
        // rows 11 to 19 are stored too, but marked hidden.
        expected.append(i < 11 ? QByteArray("\x00\x00\x00\x00", 4) : QByteArray("\x01\x00\x00\x00", 4));
        counted("1.000");  // "5000" is factor 1
    }
    // Four single bytes close the file: address, link settings, cell size, network mode.
    expected.append(QByteArray("\x01\x15\x02\x10", 4));
    const QByteArray actual = readFile(path("golden.dat"));
    EXPECT_EQ(actual, expected);
    // The first row, spelled out: 43 Windows-1251 letters of the name, then "0x0000", "2".
    ASSERT_GT(actual.size(), 60);
    // Four identifier bytes and the row count put the first length byte at offset 5. The name
    // fills 6 to 48, so the address's length byte is at 49.
    EXPECT_EQ(static_cast<unsigned char>(actual[5]), 43);
    EXPECT_EQ(actual.mid(6, 2), QByteArray("\xC4\xE5"));  // "Де"
    // The literals are split because a hex escape takes in every hex digit that follows: "\x060"
    // would be one character, not 6 and then "0".
    EXPECT_EQ(actual.mid(49, 9), QByteArray("\x06" "0x0000" "\x01" "2"));
}

TEST_F(ConfigFileWindowTest, FailedSaveLeavesTheEarlierFileAsItWas)
{
    // Longer than the 1 KiB limit below and unlike a configuration, so truncation or a partial
    // overwrite would both be noticed.
    const QByteArray earlier(3000, 'E');
    writeFile(path("kept.dat"), earlier);
    auto d = edited401();

    // A disk that fills up half-way: writes beyond 1 KiB fail.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    // Only the soft limit is lowered; an ordinary process may raise it again up to the hard limit,
    // which the restore depends on.
    small.rlim_cur = 1024;
    // Going past this limit raises SIGXFSZ, which by default ends the process. With the signal
    // ignored, the write fails with an error instead.
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    prompter.choose(path("kept.dat"));
    d->saveConfigFile();
    // Both process-wide settings are put back before the first check on the result, since a failed
    // ASSERT returns at once and would leave the limit on for later tests. The limit goes first,
    // while the signal is still ignored.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previousHandler);

    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(prompter.boxes[0].text, "Не могу создать файл  " + path("kept.dat"));
    EXPECT_EQ(prompter.boxes[0].caption, "Ошибка");
    EXPECT_EQ(prompter.boxes[0].icon, PromptIcon::Exclamation);
    EXPECT_EQ(readFile(path("kept.dat")), earlier);
    // The folder holds nothing else, so a failed save leaves no partial or temporary file behind.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{"kept.dat"});
}

TEST_F(ConfigFileWindowTest, SaveIntoAMissingFolderReportsThePath)
{
    auto d = edited401();
    const QString target = path("no-such-folder/x.dat");
    prompter.choose(target);
    d->saveConfigFile();
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(prompter.boxes[0].text, "Не могу создать файл  " + target);
    EXPECT_FALSE(QFile::exists(target));
    // The window shows the chosen name, without its folder, even though the save failed.
    EXPECT_EQ(shownFileName(*d), "x.dat");
}

TEST_F(ConfigFileWindowTest, OpeningAMissingFileChangesNothing)
{
    auto d = newWindow();
    d->session().selectModel(100);
    // A copy, not a reference: the session's map is compared with its earlier state after the
    // command.
    const RegisterMap before = d->session().registerMap();
    prompter.choose(path("absent.dat"));
    d->openConfigFile();
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(prompter.boxes[0].text, "Не могу создать файл  " + path("absent.dat"));
    EXPECT_EQ(prompter.boxes[0].icon, PromptIcon::Exclamation);
    EXPECT_EQ(d->session().registerMap(), before);
    EXPECT_EQ(d->registerList()->topLevelItemCount(), 11);
    EXPECT_EQ(shownFileName(*d), "absent.dat");
}

TEST_F(ConfigFileWindowTest, IncompleteFileIsRefusedWhole)
{
    auto source = edited401();
    prompter.choose(path("full.dat"));
    source->saveConfigFile();
    const QByteArray whole = readFile(path("full.dat"));
    ASSERT_GT(whole.size(), 100);

    struct Cut {
        const char* shows;
        qsizetype keep;
        const char* field;
    };
    // The cuts follow the layout: 2 bytes is half the identifier, 4 ends just before the count at
    // offset 4, and 10 keeps four letters of the name that starts at offset 6. Dropping the last
    // byte removes only the network mode. Rows are counted from 1 in the message.
    const Cut cuts[] = {{"inside the identifier", 2, "идентификатор устройства"},
                        {"before the row count", 4, "число строк"},
                        {"inside the first name", 10, "строка 1: "},
                        {"before the network byte", whole.size() - 1, "режим сети"}};
    for (const Cut& cut : cuts) {
        writeFile(path("cut.dat"), whole.left(cut.keep));
        // A new window per cut, so state left by one refused file cannot hide a fault with the
        // next.
        auto d = newWindow();
        d->session().selectModel(100);
        d->session().setDeviceId(100);
        const RegisterMap before = d->session().registerMap();
        // The prompter outlives the windows of this loop; without clearing, the second pass would
        // find two boxes.
        prompter.boxes.clear();
        prompter.choose(path("cut.dat"));
        d->openConfigFile();
        ASSERT_EQ(prompter.boxes.size(), 1u) << cut.shows;
        const QString text = prompter.boxes[0].text;
        EXPECT_TRUE(text.startsWith("Файл конфигурации неполон или поврежден:\n" + path("cut.dat") + "\n")) << cut.shows;
        EXPECT_TRUE(text.contains(QString::fromUtf8(cut.field))) << cut.shows << " " << text.toStdString();
        EXPECT_EQ(prompter.boxes[0].caption, "Ошибка");
        EXPECT_EQ(prompter.boxes[0].icon, PromptIcon::Exclamation);
        EXPECT_EQ(d->session().registerMap(), before) << cut.shows;
        EXPECT_EQ(d->registerList()->topLevelItemCount(), 11) << cut.shows;
        EXPECT_EQ(d->session().deviceId(), 100) << cut.shows;
        // Unlike a file that cannot be opened, a refused one leaves the model's own file name
        // showing.
        EXPECT_EQ(shownFileName(*d), "QZV_1XX.dat") << cut.shows;
    }
}

TEST_F(ConfigFileWindowTest, AnyByteOfTheHiddenFlagKeepsARowOutOfTheList)
{
    // The list tests all 32 bits of the flag, while rowHidden keeps only the lowest byte: 0x100
    // hides the row yet is kept as 0. A kept 0 therefore does not prove that a row is listed.
    struct FlagCase {
        const char* shows;
        std::uint32_t flag;
        bool listed;
        std::uint8_t kept;  // in rowHidden
    };
    const FlagCase cases[] = {{"flag 0 is listed", 0, true, 0},
                              {"flag 1 is hidden", 1, false, 1},
                              {"only the second byte set: hidden, low byte kept", 0x100, false, 0},
                              {"only the top bit set: hidden, low byte kept", 0x80000000u, false, 0},
                              {"low byte 0x7F", 0x7F, false, 0x7F}};
    ConfigFileContents contents;
    contents.deviceId = 100;
    contents.settings.linkSettings = 0x15;
    contents.settings.cellSize = 2;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const QString n = QString::number(i);
        // The names are all alike, so the address, 0x0000 to 0x0004, is what tells the rows apart.
        contents.rows.append({"Действующее значение напряжения фазы A (Ua)", "0x000" + n, "2", cases[i].flag, "1.000"});
    }
    writeFile(path("flags.dat"), encodeConfigFile(contents));

    auto d = newWindow();
    prompter.choose(path("flags.dat"));
    d->openConfigFile();
    ASSERT_TRUE(prompter.boxes.empty());
    QStringList listedAddresses;
    for (int row = 0; row < d->registerList()->topLevelItemCount(); ++row)
        listedAddresses << d->registerList()->topLevelItem(row)->text(1);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const QString address = "0x000" + QString::number(i);
        EXPECT_EQ(listedAddresses.contains(address), cases[i].listed) << cases[i].shows;
        // The map keeps hidden rows at their file index, so it is indexed by case, while the list
        // is searched by address.
        EXPECT_EQ(d->session().registerMap().rowHidden[static_cast<qsizetype>(i)], cases[i].kept) << cases[i].shows;
        EXPECT_EQ(d->session().registerMap().registerRows[static_cast<qsizetype>(i)].address, address) << cases[i].shows;
    }
}

TEST_F(ConfigFileWindowTest, CancelledDialogsChangeNothing)
{
    auto d = newWindow();
    d->session().selectModel(100);
    d->decodeLinkSettings(0x15);
    d->dataExchange().load();  // shows the model's file name, as the next exchange would
    const RegisterMap before = d->session().registerMap();
    prompter.cancelNextFileDialog();
    d->saveConfigFile();
    prompter.cancelNextFileDialog();
    d->openConfigFile();
    EXPECT_TRUE(prompter.boxes.empty());
    // Two recorded requests show that both commands did reach their dialog, so the unchanged state
    // comes from the cancelling.
    EXPECT_EQ(prompter.fileRequests.size(), 2u);
    EXPECT_EQ(d->session().registerMap(), before);
    EXPECT_EQ(shownFileName(*d), "QZV_1XX.dat");
    EXPECT_TRUE(QDir(folder.path()).entryList(QDir::Files).isEmpty());
}

} // namespace
