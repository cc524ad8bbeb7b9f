/*
 * Chooses the log's path and forwards rows to it, with one flag, raised by startRun and dropped by
 * writeRow, marking when a file is due.
 */
#include "RunLog.h"

#include "Clock.h"
#include "LogFormat.h"

#include <QDir>

QString RunLog::logFolder()
{
    return QDir::homePath() + QStringLiteral("/PlorinTXT");
}

void RunLog::startRun()
{
    log_.close();
    firstReplyPending_ = true;
}

bool RunLog::open(const ParamPresent& paramPresent)
{
    QString path = logFile_.isEmpty() ? logFolder() + u'/' + logFileName(clock_.localNow()) : logFile_;
    if (addressInName_)
        path = logFileNameForAddress(path, *addressInName_);
    return log_.openAt(path, paramPresent);
}

void RunLog::writeRow(const ParamPresent& paramPresent, const MonitorValues& values, bool physicalUnits)
{
    // Cleared even with no file open, so isDue() stays false until the next startRun.
    firstReplyPending_ = false;
    if (log_.isOpen())
        log_.writeRow(clock_.localNow(), clock_.utcNow(), paramPresent, values.valueTexts, physicalUnits);
}
