#pragma once

#include <QString>

#include <cstdint>

// Timing rules of the poll cycle, kept apart so they can be checked by value.

// The shortest poll period (ms) that leaves the transducer time to answer `registerCount`
// registers at `baud`: t = ((n + 11) * 10000) / baud, doubled, doubled again for ASCII, then the
// next multiple of 50 strictly above t (200 becomes 250). Integer arithmetic throughout.
// A baud of 0 or below (a baud text outside the table) must not divide: it is computed as at
// 1200 baud, the slowest rate the line offers, so the period stays safe whatever the port runs.
std::uint32_t computeMinPollPeriod(unsigned registerCount, long baud, bool rtuMode);
// The same from a baud-rate text as a person picks it (leading decimal integer, 0 when none).
std::uint32_t computeMinPollPeriod(unsigned registerCount, const QString& baudText, bool rtuMode);

inline constexpr long kSlowestBaud = 1200;

// A record time "hh : mm : ss" (blanks allowed around the numbers, each field read like C's
// atoi: leading blanks, optional sign, digits up to the first other character, 0 when none).
// Valid when there are three non-empty fields, hours <= 24, minutes <= 60, seconds <= 60;
// negative numbers parse.
struct RecordTime {
    bool ok = false;
    int hours = 0;
    int minutes = 0;
    int seconds = 0;

    // Signed length in seconds; a negative total means the recording ends at the first tick.
    long long totalSeconds() const { return hours * 3600LL + minutes * 60LL + seconds; }
};
RecordTime parseRecordTime(const QString& text);

// "%.2d : %.2d : %.2d" of hours, minutes, seconds: the form of "Осталось" and of `recordTime`.
QString formatRecordTime(int hours, int minutes, int seconds);
// Seconds left of a timed recording as "hh : mm : ss"; zero or below gives "00 : 00 : 00".
QString formatRemainingTime(long long secondsLeft);
