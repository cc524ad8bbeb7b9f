#pragma once

#include "DeviceSettings.h"
#include "RegisterMap.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>

// The ".dat" configuration file: the one definition of its format, shared by the configuration
// tool (which writes and opens it) and the monitor (which loads it). No header, no version, no
// checksum; little-endian numbers, counted Windows-1251 texts:
//   u32 device id, u8 row count n, n rows, u8 address, u8 link settings, u8 cell size, u8 network.
//   row: name, address, size (texts), u32 hidden flag, coefficient text (the factor, "%.3f").

struct ConfigFileRow {
    QString name;
    QString address;  // stored unchanged, trailing blank included
    QString size;
    std::uint32_t hiddenFlag = 0;
    QString coefficient;  // as stored: the factor with three decimals

    bool operator==(const ConfigFileRow&) const = default;
};

struct ConfigFileContents {
    std::uint32_t deviceId = 0;
    QList<ConfigFileRow> rows;  // at most 255 are written
    DeviceSettings settings;

    bool operator==(const ConfigFileContents&) const = default;
};

QByteArray encodeConfigFile(const ConfigFileContents& contents);

// Reading stops at the first field that is not complete. `complete` is false then, and
// `incompleteField` names that field for the user (e.g. "строка 3: адрес"); `contents` holds what
// was read before it. Bytes after the last field are ignored.
struct ConfigFileReadResult {
    ConfigFileContents contents;
    bool complete = false;
    QString incompleteField;
};
ConfigFileReadResult decodeConfigFile(const QByteArray& bytes);

// Coefficient texts between the window (shown) and the file (the factor).
// shown -> file: "%.3f" of value * 0.0002 (* 5000 for direct rows).
QString fileCoefficient(const QString& shownText, const QString& name);
// file -> shown: "%.0f" of value * 5000, or "%.3f" of value * 5000 * 0.0002 for direct rows.
QString shownCoefficient(const QString& fileText, const QString& name);

// A register map and image <-> file contents.
ConfigFileContents makeConfigFileContents(std::uint32_t deviceId, const RegisterMap& map,
                                          const DeviceSettings& settings);
// The map as the tool shows it: hidden flag = the low byte of the stored flag, shown coefficients.
RegisterMap registerMapFromFile(const ConfigFileContents& contents);
