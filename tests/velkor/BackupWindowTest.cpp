// The backup before "Запись" and "Открыть резервную копию…", end to end with qzv-sim: what the
// backup holds, what goes over the wire (the simulator's frames log), and the question asked
// when no backup can be written. The data folder is a temporary one.
#include "ConfigBackup.h"
#include "ConfigDialog.h"
#include "ConfigFile.h"
#include "ControlIds.h"
#include "DeviceModel.h"
#include "FixedClock.h"
#include "LineWatch.h"
#include "PtyPeer.h"
#include "ScriptedPrompter.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Model 401's map with listed and hidden rows off the model's defaults.
RegisterMap map401()
{
    RegisterMap map = defaultRegisterMap(*findDeviceModel(401));
    map.registerRows[1].coefficient = "4000";
    map.registerRows[3].address = "0x0030";
    map.registerRows[40].address = "0xFE10";
    map.registerRows[40].size = "4";
    map.registerRows[44].coefficient = "2500";
    return map;
}

// That map as a file sets it, with the simulator's own address and line settings.
ConfigFileContents configuration401()
{
    return makeConfigFileContents(401, map401(), {1, 0x15, 2, NetworkMode::ThreeWire});
}

// The write of configuration401() as the simulator logs it (CR LF left off): identifier 401,
// address 1, settings 0x15, cell size 2, three-wire, every row's address, then every row's
// coefficient and size.
const char* const kWrite401 =
        ":00650191011502200000000100020030000400050006000700080009000A000B000C000D000E000F001000110012001"
        "3001400150016001700180019001A001B001C001D001E001F0020002200250028002BFF00FF01FF05FE10FF09FF0BFF0"
        "DFF0FFF110100000200CCCC0201000002010000020100000201000002010000020100000201000002010000020100000"
        "201000002010000020100000201000002010000020100000201000002010000020100000201000002010000020100000"
        "201000002010000020100000201000002010000020100000201000002010000020100000101000004010000050100000"
        "50100000501000005010000010100000401000002010000040100000201000002010000020080000201000001FE";

class BackupWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        clearComPorts();
        ASSERT_TRUE(temp.isValid());
        if (const char* old = std::getenv("XDG_DATA_HOME"))
            oldDataHome = old;
        setDataHome(temp.filePath("data"));
    }
    void TearDown() override
    {
        dialog.reset();
        sim.reset();
        clearComPorts();
        setenv("XDG_DATA_HOME", oldDataHome.c_str(), 1);
    }
    static void setDataHome(const QString& path) { setenv("XDG_DATA_HOME", path.toLocal8Bit().constData(), 1); }
    QString backups() const { return temp.filePath("data/qzv/backups"); }
    QStringList backupFiles() const { return QDir(backups()).entryList(QDir::Files); }

    void startSim()
    {
        sim = std::make_unique<SimProcess>(
            std::vector<std::string>{"--model", "401", "--frames", temp.filePath("frames.log").toStdString()});
        watch = std::make_unique<LineWatch>(sim->devicePath());
        mapComPort(1, sim->devicePath());
    }
    ConfigDialog& newWindow()
    {
        dialog.reset();
        dialog = std::make_unique<ConfigDialog>(prompter, clock);
        EXPECT_TRUE(dialog->session().port().isOpen());
        return *dialog;
    }
    void click(int id) { findControlAs<QPushButton>(dialog.get(), id)->click(); }
    // Waits until the transducer's reply is on the line, then fires the window's deadline.
    void answered(std::size_t chars)
    {
        ASSERT_TRUE(watch->waitQueued(chars)) << chars;
        dialog->session().onReplyDeadline();
    }
    // "Чтение" in a fresh window: the identification, then the data.
    void readInFreshWindow()
    {
        click(1009);
        answered(kExceptionChars);
        answered(kModel401Chars);
        ASSERT_TRUE(prompter.boxes.empty());
        ASSERT_TRUE(dialog->session().transducerImage().has_value());
    }
    // "Запись", and the echo taken.
    void writeAndTakeEcho()
    {
        click(1006);
        answered(kModel401Chars);
    }
    // The write frames the simulator received, as its log shows them.
    QStringList writeFramesSeen() const
    {
        QStringList frames;
        const QStringList lines = QString::fromLatin1(readFile(temp.filePath("frames.log"))).split('\n');
        for (const QString& line : lines) {
            const qsizetype at = line.indexOf(QStringLiteral(" > :0065"));
            if (at >= 0)
                frames << line.mid(at + 3);
        }
        return frames;
    }
    // The edit made before each write: one listed row's coefficient.
    void editRow() { dialog->setListedRow(5, "0x0005", "2", "4500"); }

    static constexpr std::size_t kExceptionChars = 13;
    static constexpr std::size_t kModel401Chars = 571;  // a read reply, and a write's echo

    QTemporaryDir temp;
    std::string oldDataHome;
    ScriptedPrompter prompter;
    FixedClock clock;
    std::unique_ptr<SimProcess> sim;
    std::unique_ptr<LineWatch> watch;
    std::unique_ptr<ConfigDialog> dialog;
};

TEST_F(BackupWindowTest, BackupHoldsTheImageReadBeforeHiddenRowsIncluded)
{
    startSim();
    // A file written with nothing read in the window: the frame as always, and no backup.
    const ConfigFileContents written = configuration401();
    writeFile(temp.filePath("plant.dat"), encodeConfigFile(written));
    newWindow();
    prompter.choose(temp.filePath("plant.dat"));
    dialog->openConfigFile();
    writeAndTakeEcho();
    ASSERT_TRUE(prompter.boxes.empty());
    EXPECT_EQ(writeFramesSeen(), QStringList{kWrite401});
    EXPECT_FALSE(QDir(backups()).exists());

    // Another window reads the transducer (the hidden rows are not the model's defaults it holds
    // for them), a row is changed, and the write first keeps what was read.
    newWindow();
    readInFreshWindow();
    editRow();
    writeAndTakeEcho();
    ASSERT_TRUE(prompter.boxes.empty());
    ASSERT_EQ(backupFiles(), QStringList{"QZV401-addr001-20260314-102030.dat"});
    const ConfigFileReadResult backup = decodeConfigFile(readFile(backups() + "/" + backupFiles()[0]));
    ASSERT_TRUE(backup.complete) << backup.incompleteField.toStdString();
    EXPECT_EQ(backup.contents, written);
    EXPECT_EQ(backup.contents.deviceId, written.deviceId);
    EXPECT_EQ(backup.contents.settings, written.settings);
    ASSERT_EQ(backup.contents.rows.size(), written.rows.size());
    for (qsizetype i = 0; i < written.rows.size(); ++i) {
        const ConfigFileRow& row = backup.contents.rows[i];
        const ConfigFileRow& want = written.rows[i];
        EXPECT_EQ(row.name, want.name) << i;
        EXPECT_EQ(row.address, want.address) << i;
        EXPECT_EQ(row.size, want.size) << i;
        EXPECT_EQ(row.hiddenFlag, want.hiddenFlag) << i;
        EXPECT_EQ(row.coefficient, want.coefficient) << i;
    }
    EXPECT_EQ(writeFramesSeen().size(), 2);

    // The next write keeps what the echo said the transducer took: what this window wrote, the
    // listed rows as read but the one edited, the hidden rows as the window holds them (the
    // model's defaults).
    ConfigFileContents echoed = written;
    echoed.rows[5].coefficient = "0.900";
    echoed.rows[40].address = "0xFF07";
    echoed.rows[40].size = "2";
    echoed.rows[44].coefficient = "1.000";
    clock.advanceMs(60'000);
    writeAndTakeEcho();
    ASSERT_EQ(backupFiles().size(), 2);
    const ConfigFileReadResult second = decodeConfigFile(readFile(backups() + "/QZV401-addr001-20260314-102130.dat"));
    ASSERT_TRUE(second.complete);
    EXPECT_EQ(second.contents, echoed);
    EXPECT_EQ(second.contents.rows[5].coefficient, "0.900");

    // The first backup, opened and written, puts the transducer back as it was read.
    prompter.choose(backups() + "/QZV401-addr001-20260314-102030.dat");
    dialog->openBackupFile();
    writeAndTakeEcho();
    ASSERT_TRUE(prompter.boxes.empty());
    newWindow();
    readInFreshWindow();
    EXPECT_EQ(*dialog->session().transducerImage(), written);
}

TEST_F(BackupWindowTest, UnwritableBackupFolderAsksFirstNoSendsNothingYesSendsTheSameFrame)
{
    startSim();
    newWindow();
    readInFreshWindow();
    editRow();
    writeAndTakeEcho();
    ASSERT_EQ(backupFiles().size(), 1u);
    const QStringList withBackup = writeFramesSeen();
    ASSERT_EQ(withBackup.size(), 1);

    // A file where the data folder should be.
    writeFile(temp.filePath("blocked"), "x");
    setDataHome(temp.filePath("blocked"));
    newWindow();
    readInFreshWindow();
    editRow();
    prompter.answer(PromptAnswer::No);
    click(1006);
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(prompter.boxes[0].text, "Не удалось сохранить резервную копию конфигурации в " + temp.filePath("blocked")
                                          + "/qzv/backups: на месте папки находится файл.\n"
                                            "Записать конфигурацию без резервной копии?");
    EXPECT_EQ(prompter.boxes[0].caption, "Ошибка");
    EXPECT_EQ(prompter.boxes[0].buttons, PromptButtons::YesNo);
    EXPECT_FALSE(dialog->session().writePending());
    EXPECT_FALSE(dialog->session().replyTimer().isActive());
    // The simulator logs frames in the order they come: once this read is answered, a write sent
    // before it would be in the log.
    click(1009);
    answered(kModel401Chars);
    EXPECT_EQ(writeFramesSeen(), withBackup);

    prompter.answer(PromptAnswer::Yes);
    writeAndTakeEcho();
    EXPECT_EQ(prompter.boxes.size(), 2u);
    const QStringList frames = writeFramesSeen();
    ASSERT_EQ(frames.size(), 2);
    EXPECT_EQ(frames[1], frames[0]);
}

TEST_F(BackupWindowTest, OpenBackupStartsInTheBackupsFolderAndOpensAsAnyFile)
{
    dialog = std::make_unique<ConfigDialog>(prompter, clock);
    // Before any backup: the folder is made so that the dialog can start in it.
    dialog->openBackupFile();
    ASSERT_EQ(prompter.fileRequests.size(), 1u);
    const FileDialogRequest& request = prompter.fileRequests[0];
    EXPECT_EQ(request.directory, backups());
    EXPECT_FALSE(request.save);
    EXPECT_EQ(request.filter, "*.dat");
    EXPECT_EQ(request.defaultSuffix, "dat");
    EXPECT_TRUE(QDir(backups()).exists());
    // "Открыть" and "Сравнить с файлом…" keep the dialog's own choice of folder.
    dialog->openConfigFile();
    dialog->compareWithFile();
    EXPECT_TRUE(prompter.fileRequests[1].directory.isEmpty());
    EXPECT_TRUE(prompter.fileRequests[2].directory.isEmpty());

    const ConfigFileContents kept = configuration401();
    const BackupResult backup = writeBackup(kept, backups(), clock.localNow());
    ASSERT_TRUE(backup.written);
    prompter.choose(backup.path);
    dialog->openBackupFile();
    EXPECT_TRUE(prompter.boxes.empty());
    EXPECT_EQ(dialog->session().registerMap(), map401());
    EXPECT_EQ(dialog->session().deviceId(), 401);
    EXPECT_EQ(dialog->deviceSettings(), kept.settings);
}

}  // namespace
