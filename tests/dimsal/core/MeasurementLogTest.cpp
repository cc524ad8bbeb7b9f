/*
 * Writes real log files into a temporary folder and reads them back to check their bytes, names
 * and lifetime. A log is opened with a folder, a time and the column flags, which writes title and
 * header at once; rows then follow until it is closed. The remaining tests cover opening where a
 * name is taken, where the folder is not a folder, and while a log is already open.
 */
#include "MeasurementLog.h"

#include "TextCodec.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <string>

namespace {

// Gives the name 14_03__10_20_30.txt throughout. The rows get the same instant in UTC, where the
// second is unchanged as long as the zone's offset is whole minutes.
const QDateTime kLocal(QDate(2026, 3, 14), QTime(10, 20, 30, 456));

ParamPresent present(std::initializer_list<int> indexes)
{
    ParamPresent flags{};
    for (int j : indexes)
        flags[static_cast<std::size_t>(j)] = 1;
    return flags;
}

// Decodes the file from CP1251 for comparison with UTF-8 literals. A file that cannot be opened
// gives a marker text, so the comparison fails visibly instead of matching an empty log.
std::string readAll(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return "<cannot read>";
    return fromCp1251(f.readAll()).toStdString();
}

// Each test gets a fresh folder, deleted with the fixture, so names taken in one test do not
// affect another.
class MeasurementLogFile : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(folder.isValid()); }
    QTemporaryDir folder;
};

TEST_F(MeasurementLogFile, TitleHeaderAndEachRowReachTheDiskAsWritten)
{
    MeasurementLog log;
    // These flags must be the ones passed with each row, or the cells would not stand under their
    // headers.
    ASSERT_TRUE(log.open(folder.path(), kLocal, present({0, 4, kFrequencyIndex})));
    EXPECT_TRUE(log.isOpen());
    EXPECT_EQ(log.path(), folder.path() + "/14_03__10_20_30.txt");
    EXPECT_EQ(readAll(log.path()), "14_03__10_20_30.txt\r\n\r\nВремя        \tUa\tIa\tF\r\n");

    std::array<QString, kValueBoxCount> texts;
    texts[0] = "57.735";
    texts[4] = "5.000";
    texts[kFrequencyIndex] = "50.000";
    log.writeRow(kLocal, kLocal.toUTC(), present({0, 4, kFrequencyIndex}), texts, true);
    // Flushed: readable before the log is closed.
    EXPECT_EQ(readAll(log.path()),
              "14_03__10_20_30.txt\r\n\r\nВремя        \tUa\tIa\tF\r\n10:20:30,4\t57,735\t5,000\t50,000\r\n");
    log.close();
    EXPECT_FALSE(log.isOpen());
    // A row without an open log goes nowhere.
    log.writeRow(kLocal, kLocal.toUTC(), present({0}), texts, false);
    // The length is enough here: the content was compared above, and a row written after closing
    // would make the file longer.
    EXPECT_EQ(
        readAll(folder.path() + "/14_03__10_20_30.txt").size(),
        std::string("14_03__10_20_30.txt\r\n\r\nВремя        \tUa\tIa\tF\r\n10:20:30,4\t57,735\t5,000\t50,000\r\n")
            .size());
}

TEST_F(MeasurementLogFile, ATakenNameGetsASuffixAndTheOlderLogStays)
{
    {
        // The inner scope ends the first log before the second opens; only its file is left to
        // hold the name.
        MeasurementLog first;
        ASSERT_TRUE(first.open(folder.path(), kLocal, present({0})));
    }
    MeasurementLog second;
    ASSERT_TRUE(second.open(folder.path(), kLocal, present({0})));
    EXPECT_EQ(second.path(), folder.path() + "/14_03__10_20_30_2.txt");
    EXPECT_EQ(readAll(second.path()), "14_03__10_20_30_2.txt\r\n\r\nВремя        \tUa\t\r\n");
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files, QDir::Name),
              (QStringList{"14_03__10_20_30.txt", "14_03__10_20_30_2.txt"}));
}

// A failed open leaves the log closed but keeps the path it tried, so the caller can name it in a
// message.
TEST_F(MeasurementLogFile, AFolderThatIsAFileIsReportedWithThePathTried)
{
    const QString notAFolder = folder.path() + "/PlorinTXT";
    // An ordinary file takes the folder's name, so no folder can be made there.
    QFile blocker(notAFolder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    MeasurementLog log;
    EXPECT_FALSE(log.open(notAFolder, kLocal, present({0})));
    EXPECT_FALSE(log.isOpen());
    EXPECT_EQ(log.path(), notAFolder + "/14_03__10_20_30.txt");
}

TEST_F(MeasurementLogFile, ReopeningClosesTheLogInHand)
{
    MeasurementLog log;
    ASSERT_TRUE(log.open(folder.path(), kLocal, present({0})));
    const QString first = log.path();
    // One second later gives another name without needing a suffix. The first file must keep its
    // title and header untouched.
    ASSERT_TRUE(log.open(folder.path(), kLocal.addSecs(1), present({0})));
    EXPECT_NE(log.path(), first);
    EXPECT_EQ(readAll(first), "14_03__10_20_30.txt\r\n\r\nВремя        \tUa\t\r\n");
}

} // namespace
