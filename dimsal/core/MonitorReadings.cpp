#include "MonitorReadings.h"

#include "ConfigFile.h"
#include "FunctionCodes.h"
#include "ModbusMaster.h"

#include <QFile>

void MonitorReadings::begin()
{
    physicalUnits_ = false;
    factors_ = ConversionFactors{};
    values_.resetValues();
    refreshDisplay();
    paramPresent_ = allParamsPresent();
}

MonitorReadings::ConfigLoadResult MonitorReadings::loadConfigFile(const QString& fileName, const QString& path)
{
    const QString previousName = configName_;
    // Deliberate: a file that cannot be opened still becomes the configuration's name (its plan
    // stays the old one).
    configName_ = fileName;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {ConfigLoad::CannotOpen, {}};
    const ConfigFileReadResult read = decodeConfigFile(file.readAll());
    file.close();
    if (!read.complete) {
        // Half a configuration would poll the wrong registers: nothing of it is applied, and the
        // monitor keeps the configuration it had.
        configName_ = previousName;
        return {ConfigLoad::Incomplete, read.incompleteField};
    }
    plan_ = makePollPlan(read.contents);
    return {ConfigLoad::Loaded, {}};
}

void MonitorReadings::settlePlan()
{
    paramPresent_ = plan_.paramPresent();
}

void MonitorReadings::updateMinPollPeriod(const QString& baudText, bool rtu)
{
    minPollPeriod_ = plan_.minPollPeriod(baudText, rtu);
}

Bytes MonitorReadings::pollRequest(std::uint8_t address, bool rtu) const
{
    const std::uint8_t data[2] = {0x00, static_cast<std::uint8_t>(plan_.rowCount() % 256)};
    return rtu ? buildRtuRequest(address, kReadInputRegisters, plan_.startRegister, data)
               : buildAsciiRequest(address, kReadInputRegisters, plan_.startRegister, data);
}

std::size_t MonitorReadings::replyLength(bool rtu) const
{
    return expectedReplyLength(plan_.replyDataBytes(), rtu);
}

// Deliberate: the texts stay as they are shown until the next formatting (the units toggle, the
// next reply), so a window's Enter after a nominal change keeps showing the old values.
void MonitorReadings::setNominalVoltage(double volts)
{
    values_.resetValues();
    factors_.setNominalVoltage(volts);
}

void MonitorReadings::setNominalCurrent(double amperes)
{
    values_.resetValues();
    factors_.setNominalCurrent(amperes);
}

void MonitorReadings::takeReply(const Bytes& replyData)
{
    decodeValues(replyData);
    computeDerived();
    refreshDisplay();
}

void MonitorReadings::decodeValues(const Bytes& replyData)
{
    values_.decodeValues(plan_.pollList, replyData);
}

void MonitorReadings::computeDerived()
{
    values_.computeDerived(factors_.kCurrent);
}

void MonitorReadings::refreshDisplay()
{
    values_.formatTexts(physicalUnits_, factors_);
}
