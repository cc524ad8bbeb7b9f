// The backups taken before a write: where they go, what they are called, that they hold the
// transducer's image whole, and what a failure says.
#include "ConfigBackup.h"
#include "ConfigBlock.h"
#include "DeviceModel.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <optional>
#include <sys/resource.h>

namespace {

// Sets an environment variable for one scope (unset when `value` is empty), then puts it back.
class ScopedEnv {
public:
    // The old value is saved before the new one is set. Just the pointer to the name is kept, so
    // the name must outlive the object, as the string literals used here do.
    ScopedEnv(const char* name, const QString& value) : name_(name)
    {
        // Null means the variable was not set, and old_ then stays empty. The text is copied at
        // once because a later setenv() may invalidate what getenv() returned.
        if (const char* old = std::getenv(name))
            old_ = QString::fromLocal8Bit(old);
        set(value);
    }
    // With no old value an empty string goes to set(), which removes the variable again.
    ~ScopedEnv() { set(old_.value_or(QString())); }
    // A copy would restore the variable a second time, at the end of its own scope.
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    void set(const QString& value)
    {
        if (value.isEmpty())
            unsetenv(name_);
        else
            setenv(name_, value.toLocal8Bit().constData(), 1);
    }
    const char* name_;
    std::optional<QString> old_;
};

// A file that cannot be opened reads as empty instead of failing here, so it is left to the checks
// on the decoded contents to notice.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Model 401 as a transducer could report it: a few listed and hidden rows off their defaults.
ConfigFileContents reported401()
{
    RegisterMap map = defaultRegisterMap(*findDeviceModel(401));
    // Rows 1, 40 and 45 now differ from the defaults in coefficient, address or size, so an image
    // that took its values from the default map would not compare equal.
    map.registerRows[1].coefficient = "4000";
    map.registerRows[40].address = "0xFE10";
    map.registerRows[40].size = "4";
    map.registerRows[45].coefficient = "2500";
    // The 17 is the device address, seen as "addr017" in the file names below.
    return makeConfigFileContents(401, map, {17, 0xD5, 2, NetworkMode::ThreeWire});
}

// File names stop at whole seconds, so the 456 ms must leave no trace in them. They also leave
// room for a second backup within the same second.
const QDateTime kTime(QDate(2026, 3, 14), QTime(10, 20, 30, 456));

TEST(BackupFolder, FollowsXdgDataHomeOrTheDefaultUnderHome)
{
    // Fixes the home folder, so the default path does not depend on who runs the tests.
    const ScopedEnv home("HOME", QStringLiteral("/home/engineer"));
    struct Case {
        const char* shows;
        const char* dataHome;
        const char* folder;
    };
    const Case cases[] = {{"set", "/srv/data", "/srv/data/qzv/backups"},
                          {"set with a trailing slash", "/srv/data/", "/srv/data/qzv/backups"},
                          {"unset", "", "/home/engineer/.local/share/qzv/backups"},
                          {"relative, which does not count", "data", "/home/engineer/.local/share/qzv/backups"}};
    for (const Case& c : cases) {
        // Lives for one turn of the loop, so each case starts from the outer value. The empty text
        // of the "unset" case removes the variable.
        const ScopedEnv dataHome("XDG_DATA_HOME", QString::fromUtf8(c.dataHome));
        EXPECT_EQ(backupFolder(), QString::fromUtf8(c.folder)) << c.shows;
    }
}

TEST(BackupFileName, IsTheIdentifierTheAddressAndTheTime)
{
    ConfigFileContents image;
    struct Case {
        std::uint32_t id;
        std::uint8_t address;
        QDateTime time;
        const char* name;
    };
    // The identifier is written without padding, the address with three digits. The last case
    // takes the largest 32-bit and 8-bit values, and its 59.999 seconds must stay 59 rather than
    // round up into the next year.
    const Case cases[] = {{401, 17, kTime, "QZV401-addr017-20260314-102030.dat"},
                          {0, 0, QDateTime(QDate(2027, 1, 2), QTime(0, 0)), "QZV0-addr000-20270102-000000.dat"},
                          {4294967295u, 255, QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59, 999)),
                           "QZV4294967295-addr255-20261231-235959.dat"}};
    for (const Case& c : cases) {
        image.deviceId = c.id;
        image.settings.address = c.address;
        EXPECT_EQ(backupFileName(image, c.time), QString::fromUtf8(c.name)) << c.name;
    }
}

TEST(TransducerImage, TakesTheValuesFromTheBlockAndTheNamesFromTheMap)
{
    // The transducer reports rows (hidden ones too) that differ from the map the window holds.
    const ConfigFileContents reported = reported401();
    const RegisterMap held = defaultRegisterMap(*findDeviceModel(401));
    // Stands for the bytes read from the transducer: built from the reported values, then decoded
    // against a map that still holds the defaults.
    const Bytes block = buildDeviceBlock({401, reported.settings}, registerMapFromFile(reported));
    const std::optional<ConfigFileContents> image = transducerImageContents(block, held);
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(*image, reported);
    // A direct row keeps its factor: "Частота (f)" at 1.234.
    RegisterMap direct = held;
    direct.registerRows[30].coefficient = "1.234";
    // Makes sure row 30 really is a direct row; otherwise the check below would not show what it
    // is meant to.
    ASSERT_TRUE(isDirectScale(direct.registerRows[30].name));
    const auto withDirect = transducerImageContents(buildDeviceBlock({401, reported.settings}, direct), held);
    ASSERT_TRUE(withDirect.has_value());
    EXPECT_EQ(withDirect->rows[30].coefficient, "1.234");

    // A block too short for the map is no image.
    EXPECT_FALSE(transducerImageContents(Bytes(block.begin(), block.end() - 1), held).has_value());
}

class WriteBackup : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    // Nothing below the temporary folder exists at first, so writeBackup() has to create all three
    // levels unless a test makes them beforehand.
    QString folder() const { return dir.filePath(QStringLiteral("data/qzv/backups")); }
    QTemporaryDir dir;
};

TEST_F(WriteBackup, WritesASavedFileIntoANewFolderAndNeverReplacesOne)
{
    const ConfigFileContents image = reported401();
    const BackupResult first = writeBackup(image, folder(), kTime);
    ASSERT_TRUE(first.written) << first.reason.toStdString();
    EXPECT_EQ(first.path, folder() + "/QZV401-addr017-20260314-102030.dat");
    // Read back from the disk and decoded, so the file itself is checked and not just the result's
    // word for it.
    const ConfigFileReadResult read = decodeConfigFile(readFile(first.path));
    ASSERT_TRUE(read.complete);
    EXPECT_EQ(read.contents, image);

    // Two writes within one second: the second backup gets a name of its own.
    ConfigFileContents later = image;
    later.settings.linkSettings = 0x15;
    // 456 ms plus 100 is still second 30, so the plain name is already taken and "-2" is added.
    // The changed link settings let the two files be told apart.
    const BackupResult second = writeBackup(later, folder(), kTime.addMSecs(100));
    ASSERT_TRUE(second.written);
    EXPECT_EQ(second.path, folder() + "/QZV401-addr017-20260314-102030-2.dat");
    EXPECT_EQ(decodeConfigFile(readFile(second.path)).contents, later);
    // The first file is read again after the second write, which shows it was not overwritten.
    EXPECT_EQ(decodeConfigFile(readFile(first.path)).contents, image);
    EXPECT_EQ(QDir(folder()).entryList(QDir::Files).size(), 2);
}

TEST_F(WriteBackup, AFileWhereTheFolderShouldBeIsReported)
{
    // A plain file named "data" takes the place of the first folder level, so the path below it
    // cannot be made.
    QFile blocker(dir.filePath(QStringLiteral("data")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const BackupResult result = writeBackup(reported401(), folder(), kTime);
    EXPECT_FALSE(result.written);
    // With no folder there is no file name to report, so the path is the folder; when the write
    // itself fails, it is the file.
    EXPECT_EQ(result.path, folder());
    EXPECT_EQ(result.reason, "на месте папки находится файл");
}

TEST_F(WriteBackup, ADiskThatFillsUpLeavesNoBackupBehind)
{
    // The folder is made beforehand, so the failure comes from writing the file and not from
    // creating its folder.
    ASSERT_TRUE(QDir().mkpath(folder()));
    // Writes beyond 100 bytes fail, as on a full disk.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    // Going over the file size limit raises SIGXFSZ, which by default ends the process. With the
    // signal ignored, the write returns an error the code can report.
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    // Lowers just the soft limit; the hard one stays, so the process may raise it again
    // afterwards.
    small.rlim_cur = 100;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const BackupResult result = writeBackup(reported401(), folder(), kTime);
    // Put back before the checks, because the limit holds for the whole process and would also cut
    // short a report the test program writes to a file.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_FALSE(result.written);
    EXPECT_EQ(result.path, folder() + "/QZV401-addr017-20260314-102030.dat");
    EXPECT_EQ(result.reason, "превышен допустимый размер файла");
    // Hidden files are listed too, so a partly written file under a dotted name would count as
    // left behind.
    EXPECT_TRUE(QDir(folder()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

}  // namespace
