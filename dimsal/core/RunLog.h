#pragma once

#include "MeasurementLog.h"
#include "Values.h"

#include <QString>

#include <cstdint>
#include <optional>

class Clock;

// The measurement log of one run: whether a person asked for it, where it goes, and the file
// itself, opened at the run's first good reply and closed when the run ends.
class RunLog {
public:
    explicit RunLog(Clock& clock) : clock_(clock) { }

    // The folder new logs go to: $HOME/PlorinTXT.
    static QString logFolder();

    void setSaveLog(bool save) { saveLog_ = save; }
    bool saveLog() const { return saveLog_; }
    // The log goes to this file instead of a new one named by the time in logFolder(); empty
    // for the folder.
    void setLogFile(const QString& path) { logFile_ = path; }
    const QString& logFile() const { return logFile_; }
    // One transducer's log among several on a line: its file name carries the address.
    void setAddressInName(std::optional<std::uint8_t> address) { addressInName_ = address; }

    // A run starts: the log of the run before it is finished first, so that none of its rows is
    // lost and the two never interleave; this run's opens at its first good reply.
    void startRun();
    // A good reply is in hand and this run's log is due: open() comes first.
    bool isDue() const { return firstReplyPending_ && saveLog_; }
    // false when the log cannot be created; path() names the file tried.
    bool open(const ParamPresent& paramPresent);
    // One row of the values shown, flushed; nothing while no log is open. The log is no longer due.
    void writeRow(const ParamPresent& paramPresent, const MonitorValues& values, bool physicalUnits);
    void close() { log_.close(); }
    bool isOpen() const { return log_.isOpen(); }
    const QString& path() const { return log_.path(); }

private:
    Clock& clock_;
    bool saveLog_ = false;
    QString logFile_;
    std::optional<std::uint8_t> addressInName_;
    bool firstReplyPending_ = true;
    MeasurementLog log_;
};
