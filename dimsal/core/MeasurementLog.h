#pragma once

#include "Values.h"

#include <QDateTime>
#include <QString>

#include <array>
#include <memory>

class QFile;

// One measurement log file: created new (never replacing an older log), its title and header
// written at once, then one row per good reply, each flushed as it is written so that a crash
// loses at most the row in hand. Lines are Windows-1251 with CR LF (see LogFormat.h).
class MeasurementLog {
public:
    MeasurementLog();
    ~MeasurementLog();
    MeasurementLog(const MeasurementLog&) = delete;
    MeasurementLog& operator=(const MeasurementLog&) = delete;

    // Creates the log of `localTime` in `folder` (a name already taken gets a suffix, see
    // uniqueLogName) with the columns of `paramPresent`. false when the file cannot be created;
    // path() names the file tried either way. A log still open is closed first.
    bool open(const QString& folder, const QDateTime& localTime, const ParamPresent& paramPresent);
    // The same at a path of the caller's choice (the suffix rule applies to it as well).
    bool openAt(const QString& path, const ParamPresent& paramPresent);
    // A data row; nothing when no log is open.
    void writeRow(const QDateTime& localTime, const QDateTime& utcTime, const ParamPresent& paramPresent,
                  const std::array<QString, kValueBoxCount>& valueTexts, bool physicalUnits);
    void close();

    bool isOpen() const { return file_ != nullptr; }
    const QString& path() const { return path_; }

private:
    std::unique_ptr<QFile> file_;
    QString path_;
};
