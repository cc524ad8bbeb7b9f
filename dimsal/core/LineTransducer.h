#pragma once

#include "LineStatistics.h"
#include "ModbusMaster.h"
#include "MonitorReadings.h"
#include "RunLog.h"

#include <QString>

#include <cstdint>
#include <optional>

class Clock;

// One transducer on the monitor's line: its configuration and readings, its address, its log, its
// own share of the line's statistics, and how its last exchanges went.
class LineTransducer {
public:
    // Failed turns in a row after which a transducer counts as not answering.
    static constexpr unsigned kDefaultSilentTurns = 3;

    explicit LineTransducer(Clock& clock) : log_(clock) { }

    MonitorReadings& readings() { return readings_; }
    const MonitorReadings& readings() const { return readings_; }
    RunLog& log() { return log_; }
    const RunLog& log() const { return log_; }
    // Where its configuration came from (empty for the monitor's opening state).
    const QString& configPath() const { return configPath_; }
    void setConfigPath(const QString& path) { configPath_ = path; }
    std::uint8_t address() const { return address_; }
    void setAddress(std::uint8_t address) { address_ = address; }

    // This transducer's exchanges over the current (or last) run.
    const LineStatistics& statistics() const { return statistics_; }
    void startRun();
    void countRequest() { statistics_.countRequest(); }
    // A judged reply: good ones end a run of failures, failed ones are remembered.
    void countReply(const ReplyVerdict& verdict, const ReplyJudgement& judgement,
                    std::optional<LineStatistics::Micros> responseTime);
    unsigned failuresInRow() const { return failuresInRow_; }
    // The judgement of its last failed exchange, if the last exchange failed.
    const std::optional<ReplyJudgement>& lastFailure() const { return lastFailure_; }
    bool notAnswering(unsigned silentTurns) const { return silentTurns > 0 && failuresInRow_ >= silentTurns; }

private:
    MonitorReadings readings_;
    RunLog log_;
    QString configPath_;
    std::uint8_t address_ = 1;
    LineStatistics statistics_;
    unsigned failuresInRow_ = 0;
    std::optional<ReplyJudgement> lastFailure_;
};

// Why a transducer's file cannot join a line: it names another line setting or framing than the
// line runs, or an address already polled there.
struct LineConflict {
    enum class Setting { None, Baud, Parity, StopBits, Framing, Address };
    Setting setting = Setting::None;
    QString lineText;  // the line's setting (the address: the one taken)
    QString fileText;  // the file's

    explicit operator bool() const { return setting != Setting::None; }
};

// The first difference between the line's settings (as its texts and framing stand) and a file's
// link settings byte, then whether the file's address is one of `takenAddresses`.
LineConflict lineConflict(const QString& lineBaud, const QString& lineParity, const QString& lineStopBits,
                          bool lineRtu, std::uint8_t fileLinkSettings, std::uint8_t fileAddress,
                          const std::vector<std::uint8_t>& takenAddresses);
