#include "MeasurementLog.h"

#include "LogFormat.h"
#include "TextCodec.h"

#include <QFile>
#include <QFileInfo>

MeasurementLog::MeasurementLog() = default;

MeasurementLog::~MeasurementLog()
{
    close();
}

bool MeasurementLog::open(const QString& folder, const QDateTime& localTime, const ParamPresent& paramPresent)
{
    return openAt(folder + QLatin1Char('/') + logFileName(localTime), paramPresent);
}

bool MeasurementLog::openAt(const QString& path, const ParamPresent& paramPresent)
{
    close();
    // A name already taken (two starts in one second, or the same date and time a year apart)
    // gets a suffix: an older log is never replaced.
    path_ = uniqueLogName(path, [](const QString& p) { return QFileInfo::exists(p); });
    auto file = std::make_unique<QFile>(path_);
    if (!file->open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    file->write(toCp1251(logTitleLines(logFileTitle(path_)) + logHeaderLine(paramPresent)));
    file->flush();
    file_ = std::move(file);
    return true;
}

void MeasurementLog::writeRow(const QDateTime& localTime, const QDateTime& utcTime, const ParamPresent& paramPresent,
                              const std::array<QString, kValueBoxCount>& valueTexts, bool physicalUnits)
{
    if (!file_)
        return;
    file_->write(toCp1251(logRow(localTime, utcTime, paramPresent, valueTexts, physicalUnits)));
    file_->flush();
}

void MeasurementLog::close()
{
    if (!file_)
        return;
    file_->close();
    file_.reset();
}
