#pragma once

#include <QList>
#include <QString>

#include <cstdint>

// One register row, held as the four texts the register list shows and the file stores.
struct RegisterEntry {
    QString name;         // the Russian parameter name, never changed after loading
    QString address;      // "0x%.4X", or "0x%.4X " (one trailing blank) once edited or re-laid out
    QString size;         // decimal bytes
    QString coefficient;  // "%.0f" of factor * 5000, or "%.3f" of the factor for direct rows

    bool operator==(const RegisterEntry&) const = default;
};

// The rows of a configuration: the listed rows in list order, then the hidden setup rows.
struct RegisterMap {
    QList<RegisterEntry> registerRows;
    QList<std::uint8_t> rowHidden;  // one per row: 0 listed, 1 hidden

    int listedCount() const;  // rows whose hidden flag is 0
    void clear();
    void append(const RegisterEntry& entry, std::uint8_t hidden);
    bool operator==(const RegisterMap&) const = default;
};

// The register address text, as the list shows it and the file stores it.
// "0x%.4X" of the low 16 bits; `trailingBlank` adds the blank of an edited address.
QString formatAddress(unsigned address, bool trailingBlank = false);
