/*
 * Turns a decoded configuration file into the flat list the poll cycle uses, and derives the reply
 * size, the parameters present and the shortest period from it.
 */
#include "PollPlan.h"

#include "ConfigFile.h"
#include "PollTiming.h"
#include "TextRules.h"

unsigned PollPlan::replyDataBytes() const
{
    unsigned bytes = 0;
    // Sizes sit at the odd indexes: the list a, 2, b, 4 adds up to 6. Each size is cut to its low
    // byte before it is added.
    for (qsizetype i = 0; i + 1 < pollList.size(); i += 2)
        bytes += static_cast<std::uint8_t>(parseDecimalText(pollList[i + 1]));
    return bytes;
}

ParamPresent PollPlan::paramPresent() const
{
    return computeParamPresent(pollList, networkMode);
}

std::uint32_t PollPlan::minPollPeriod(const QString& baudText, bool rtuMode) const
{
    return computeMinPollPeriod(rowCount(), baudText, rtuMode);
}

PollPlan makePollPlan(const ConfigFileContents& contents)
{
    PollPlan plan;
    for (const ConfigFileRow& row : contents.rows) {
        if (row.hiddenFlag != 0)
            continue;
        if (plan.startRegister == 0xFFFF)
            plan.startRegister = static_cast<std::uint16_t>(parseHexText(row.address) & 0xFFFF);
        plan.pollList << row.name << row.size;
    }
    plan.deviceId = contents.deviceId;
    plan.slaveAddress = contents.settings.address;
    plan.linkSettings = contents.settings.linkSettings;
    plan.networkMode = contents.settings.networkMode;
    return plan;
}
