#pragma once

#include "Bytes.h"
#include "PollPlan.h"
#include "Values.h"

#include <QString>

#include <cstdint>

// What the monitor reads and shows: the configuration's poll plan and the parameters it shows,
// the values of the last good reply with their derived quantities and texts, the conversion
// factors, and the shortest period the plan allows at the line's speed.
class MonitorReadings {
public:
    enum class ConfigLoad { Loaded, CannotOpen, Incomplete };
    struct ConfigLoadResult {
        ConfigLoad outcome = ConfigLoad::Loaded;
        QString incompleteField;  // Incomplete: the field reading stopped at
    };

    // The readings the monitor opens with: codes, nominal values and units reset, every
    // parameter shown.
    void begin();

    // Reads a configuration file: `fileName` is the name shown, `path` where it is. Only a
    // complete file changes the plan.
    ConfigLoadResult loadConfigFile(const QString& fileName, const QString& path);
    // The parameters present follow the plan in effect.
    void settlePlan();
    // The shortest period for the plan's request at `baudText` in the given framing.
    void updateMinPollPeriod(const QString& baudText, bool rtu);
    const QString& configName() const { return configName_; }
    const PollPlan& plan() const { return plan_; }
    const ParamPresent& paramPresent() const { return paramPresent_; }
    unsigned minPollPeriod() const { return minPollPeriod_; }

    // The request for the plan's registers, and the length of a good reply to it.
    Bytes pollRequest(std::uint8_t address, bool rtu) const;
    std::size_t replyLength(bool rtu) const;

    void setPhysicalUnits(bool physical) { physicalUnits_ = physical; }
    bool physicalUnits() const { return physicalUnits_; }
    // A nominal value clears the codes (they were read for the old factors); the texts follow at
    // the next formatting.
    void setNominalVoltage(double volts);
    void setNominalCurrent(double amperes);
    const ConversionFactors& factors() const { return factors_; }
    const MonitorValues& values() const { return values_; }

    // A good reply's data: decoded, derived quantities computed, texts rewritten.
    void takeReply(const Bytes& replyData);
    // Codes only, as a reply would give them (derived quantities and texts as they were).
    void decodeValues(const Bytes& replyData);
    // Every text written again from the codes (the units or the factors changed).
    void refreshDisplay();

private:
    void computeDerived();

    QString configName_;
    PollPlan plan_;
    ParamPresent paramPresent_ = allParamsPresent();
    unsigned minPollPeriod_ = 0;
    MonitorValues values_;
    ConversionFactors factors_;
    bool physicalUnits_ = false;
};
