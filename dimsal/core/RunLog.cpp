#include "RunLog.h"

#include "Clock.h"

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
    return logFile_.isEmpty() ? log_.open(logFolder(), clock_.localNow(), paramPresent)
                              : log_.openAt(logFile_, paramPresent);
}

void RunLog::writeRow(const ParamPresent& paramPresent, const MonitorValues& values, bool physicalUnits)
{
    firstReplyPending_ = false;
    if (log_.isOpen())
        log_.writeRow(clock_.localNow(), clock_.utcNow(), paramPresent, values.valueTexts, physicalUnits);
}
