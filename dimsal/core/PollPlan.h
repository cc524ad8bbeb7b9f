#pragma once

#include "DeviceSettings.h"
#include "Values.h"

#include <QString>
#include <QStringList>

#include <cstdint>

struct ConfigFileContents;

// What a loaded configuration file asks the monitor to poll: the shown rows in file order, the
// register the request starts at, the transducer's address, link settings and network mode.
// Worked out once when a file loads; the poll cycle only reads it.
struct PollPlan {
    QStringList pollList;                  // name, size, name, size, ... of the shown rows
    std::uint16_t startRegister = 0xFFFF;  // 0xFFFF: no listed row gave one
    std::uint32_t deviceId = 0;            // the transducer's model, as its file names it
    std::uint8_t slaveAddress = 1;
    std::uint8_t linkSettings = 0x15;
    // Before any file is read the monitor shows four-wire values (the S box black).
    NetworkMode networkMode = NetworkMode::FourWire;

    // The rows listed; the request asks for this many registers (its low byte).
    unsigned rowCount() const { return static_cast<unsigned>(pollList.size() / 2); }
    // The data bytes of a good reply: the listed rows' sizes, each read as the values are
    // decoded (a size byte).
    unsigned replyDataBytes() const;
    // Parameters polled and meaningful in this network mode (see computeParamPresent).
    ParamPresent paramPresent() const;
    // The shortest period that leaves the transducer time to answer this plan's request.
    std::uint32_t minPollPeriod(const QString& baudText, bool rtuMode) const;
};

// Rows whose hidden flag has any bit set (any of its four bytes) are left out. The start register
// is the address of the first listed row, read as hexadecimal up to the first other character
// and kept in 16 bits; 0xFFFF stands for "not yet taken", so a listed row whose address reads as
// 0xFFFF leaves the start to the next listed row.
PollPlan makePollPlan(const ConfigFileContents& contents);
