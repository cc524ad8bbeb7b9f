#pragma once

#include "ConfigFile.h"

#include <QList>
#include <QString>

// What differs between two configurations (what a window holds, and a file), field by field, in
// the order a person reads them: the identifier and the device settings, then the rows.
struct ConfigDifference {
    enum class Field {
        DeviceId,
        DeviceAddress,
        LinkSettings,
        CellSize,
        NetworkMode,
        RowCount,
        RowName,
        RowAddress,
        RowSize,
        RowCoefficient,
    };
    Field field = Field::DeviceId;
    int row = -1;            // row fields: the row's place in the configuration, hidden rows included
    bool hiddenRow = false;  // the row is hidden in either configuration
    QString left;            // the value in the first configuration, as a person reads it
    QString right;           // the value in the second

    bool operator==(const ConfigDifference&) const = default;
};

// Rows are compared place by place over the rows both have; a different number of rows is one
// difference of its own. Values are compared, not their texts: "0x0005 " (an edited address) is
// the address 0x0005, and a coefficient "1.0" is "1.000". An empty list: the two are the same.
QList<ConfigDifference> compareConfigurations(const ConfigFileContents& left, const ConfigFileContents& right);
