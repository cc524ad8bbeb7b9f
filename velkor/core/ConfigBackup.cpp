#include "ConfigBackup.h"

#include "ConfigBlock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstring>

namespace {

// Taken names get a number; a folder holding this many backups of one second is not a folder.
constexpr int kMaxNameTries = 1000;

// What a failed call's errno means for the person; `fallback` for anything else.
QString failureReason(int error, const QString& fallback)
{
    switch (error) {
    case EACCES:
    case EPERM:
        return QCoreApplication::translate("ConfigBackup", "нет прав на запись");
    case ENOSPC:
    case EDQUOT:
        return QCoreApplication::translate("ConfigBackup", "нет места на диске");
    case EFBIG:
        return QCoreApplication::translate("ConfigBackup", "превышен допустимый размер файла");
    case EROFS:
        return QCoreApplication::translate("ConfigBackup", "диск доступен только для чтения");
    case ENOTDIR:
    case EEXIST:
        return QCoreApplication::translate("ConfigBackup", "на месте папки находится файл");
    case 0:
        return fallback;
    default:
        return QString::fromLocal8Bit(std::strerror(error));
    }
}

}  // namespace

std::optional<ConfigFileContents> transducerImageContents(std::span<const std::uint8_t> block, const RegisterMap& map)
{
    const int rowCount = static_cast<int>(map.registerRows.size());
    const std::optional<DecodedBlock> decoded = decodeDeviceBlock(block, rowCount, rowCount);
    if (!decoded)
        return std::nullopt;
    ConfigFileContents contents;
    contents.deviceId = static_cast<std::uint32_t>(block[1]) << 8 | block[2];
    contents.settings = decoded->settings;
    for (int i = 0; i < rowCount; ++i) {
        const QString& name = map.registerRows[i].name;
        const BlockRowTexts& row = decoded->listedRows[i];
        ConfigFileRow fileRow;
        fileRow.name = name;
        fileRow.address = row.address;
        fileRow.size = row.size;
        fileRow.hiddenFlag = i < map.rowHidden.size() ? map.rowHidden[i] : 0;
        // Through the text the list shows, as a save right after a read stores it.
        fileRow.coefficient = fileCoefficient(coefficientText(row.coefficientRaw, name), name);
        contents.rows.append(fileRow);
    }
    return contents;
}

QString backupFolder()
{
    QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    // A relative path is to be ignored, as the desktop's data folder rules say.
    if (dataHome.isEmpty() || QDir::isRelativePath(dataHome))
        dataHome = QDir::homePath() + QStringLiteral("/.local/share");
    return QDir::cleanPath(dataHome + QStringLiteral("/qzv/backups"));
}

QString backupFileName(const ConfigFileContents& image, const QDateTime& time)
{
    return QStringLiteral("QZV%1-addr%2-%3.dat")
        .arg(image.deviceId)
        .arg(image.settings.address, 3, 10, QLatin1Char('0'))
        .arg(time.toString(QStringLiteral("yyyyMMdd-HHmmss")));
}

BackupResult writeBackup(const ConfigFileContents& image, const QString& folder, const QDateTime& time)
{
    BackupResult result;
    errno = 0;
    if (!QDir().mkpath(folder)) {
        result.path = folder;
        result.reason = failureReason(errno, QCoreApplication::translate("ConfigBackup", "не удалось создать папку"));
        return result;
    }
    const QString name = backupFileName(image, time);
    const QDir dir(folder);
    result.path = dir.filePath(name);
    for (int n = 2; QFileInfo::exists(result.path); ++n) {
        if (n > kMaxNameTries) {
            result.reason = QCoreApplication::translate("ConfigBackup", "все имена файлов этой секунды заняты");
            return result;
        }
        result.path = dir.filePath(name.chopped(4) + QStringLiteral("-%1.dat").arg(n));
    }

    const QByteArray bytes = encodeConfigFile(image);
    // Written beside its name and renamed onto it only when complete: a backup is whole or absent.
    QSaveFile file(result.path);
    errno = 0;
    bool ok = file.open(QIODevice::WriteOnly);
    if (ok)
        ok = file.write(bytes) == bytes.size() && file.flush();
    if (ok)
        ok = file.commit();
    const int error = errno;
    if (!ok) {
        const QString fallback = file.errorString();
        file.cancelWriting();
        result.reason = failureReason(error, fallback);
        return result;
    }
    result.written = true;
    return result;
}
