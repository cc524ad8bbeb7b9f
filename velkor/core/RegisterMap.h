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

// Text rules shared by the tool, the monitor and the simulator.
// "0x%.4X" of the low 16 bits; `trailingBlank` adds the blank of an edited address.
QString formatAddress(unsigned address, bool trailingBlank = false);
// Optional "0x"/"0X", then hex digits up to the first non-digit; 0 when none.
// Like a 32-bit strtoul: leading blanks skipped, a sign accepted ("-1" is 0xFFFFFFFF), saturates.
unsigned parseHexText(const QString& text);
// Optional sign, then decimal digits up to the first non-digit; 0 when none.
long parseDecimalText(const QString& text);
// "%.Nf" independent of the user's locale (the point is always a point); rounds the exact binary
// value to nearest, ties to even, as printf does. Empty for a value that has no such text.
QString formatFixed(double value, int decimals);
// A decimal real as C's atof reads it (leading blanks, sign, digits, point, exponent); 0.0 when none.
double parseRealText(const QString& text);
