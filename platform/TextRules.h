#pragma once

#include <QString>

// How numbers are read from and written to the texts of the windows and the files: as the C
// library reads them (blanks, signs, saturation), but never in the user's locale.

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
