#pragma once

#include "Bytes.h"
#include "DeviceSettings.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// Conversion of reply data into the values the monitor shows and logs. A register code of 5000
// is the nominal value; the configuration file's coefficients are not used here.

// Parameter indexes j: 0..25 carry 16-bit codes (Ua ... Q'c), 26 is the frequency, 27..31 are
// spare copies of "f" that never match (26 matches first).
inline constexpr int kParameterCount = 32;
inline constexpr int kCodeCount = 26;
inline constexpr int kFrequencyIndex = 26;
inline constexpr int kValueBoxCount = 27;  // j 0..26 have a visible value box

// "Ua", "Ub", "Uc", "Uo", "Ia", "Ib", "Ic", "Io", "Uab", "Ubc", "Uca", "Pa", "Pb", "Pc", "P",
// "Qa", "Qb", "Qc", "Q", "Sa", "Sb", "Sc", "S", "Q'a", "Q'b", "Q'c", "f", then "f" five times.
extern const std::array<QString, kParameterCount> kShortNames;

// The index of the first short name whose first occurrence in `rowName` is followed by ')'
// (case-sensitive): "...(Uab)" gives 8, not Ua; energy rows and "(Q')" give none.
std::optional<int> matchShortName(const QString& rowName);

// One flag per short name: 1 = polled and shown, 0 = its value box is painted black.
using ParamPresent = std::array<std::uint8_t, kParameterCount>;
// All 1: the state before any configuration is loaded.
ParamPresent allParamsPresent();
// Flags of the names in `pollList` (name, size, name, size, ...), then the network mask:
// three-wire clears Ua, Ub, Uc, Uo, Io and every per-phase power; any other mode clears S.
ParamPresent computeParamPresent(const QStringList& pollList, NetworkMode networkMode);
// The indexes the three-wire mask clears (0, 1, 2, 3, 7, 11, 12, 13, 15, 16, 17, 19, 20, 21,
// 23, 24, 25); the four-wire mask clears only 22 (S).
extern const std::array<int, 17> kThreeWireHidden;
inline constexpr int kFourWireHidden = 22;

// `size` big-endian bytes from `bytes` starting at `position`; the position wraps at 256 like the
// 8-bit counter it is, and bytes beyond the fourth shift the first ones out of the 32-bit result.
// A byte that lies beyond the end of `bytes` reads as 0, so a reply shorter than the poll list
// needs gives 0 for the missing parts instead of whatever memory follows it.
std::uint32_t readBigEndian(std::uint8_t size, std::uint8_t position, std::span<const std::uint8_t> bytes);

// Truncates toward zero, then moves one step away from zero when the first decimal digit of |x|
// is 5 or more: 2.5 -> 3, 2.49 -> 2, -2.7 -> -3, -2.2 -> -2. Not-a-number gives 0; values beyond
// the 64-bit range are clamped.
long long roundToInteger(double x);

// The physical value of a frequency code: R/1000, but R/100 for 1000 < R < 10000, R/10 for
// 100 < R < 1000 and R itself below 100 (so 50, 500, 5000 and 50000 all read 50 Hz).
double frequencyValue(double frequencyCode);

// The five factors from the nominal line voltage and current. The window opens with the rounded
// values below; each setter recomputes only the factors that depend on what it changed.
struct ConversionFactors {
    double nominalVoltage = 100.0;
    double nominalCurrent = 5.0;
    double kPhaseVoltage = 0.011547;
    double kLineVoltage = 0.02;
    double kCurrent = 0.001;
    double kPhasePower = 0.057735;
    double kTotalPower = 0.173205;

    // kPhaseVoltage, kLineVoltage, kPhasePower, kTotalPower.
    void setNominalVoltage(double volts);
    // kCurrent, kPhasePower, kTotalPower.
    void setNominalCurrent(double amperes);
    // The factor of parameter j 0..25 (the frequency has its own rule): phase voltages
    // kPhaseVoltage, currents kCurrent, line voltages kLineVoltage, P, Q, S kTotalPower, every
    // per-phase power kPhasePower.
    double factorFor(int j) const;
};
// Items of the nominal-values lists, in the lists' sorted order.
extern const std::array<QString, 2> kNominalVoltageItems;  // "100", "380"
extern const std::array<QString, 4> kNominalCurrentItems;  // "0.5", "1.0", "2.5", "5.0"

// Codes, derived values and the texts the value boxes show (the log writes the same texts).
// The poll session keeps one and calls these in the order of a poll tick.
struct MonitorValues {
    std::array<std::int16_t, kCodeCount> rawCodes{};
    double frequencyCode = 0.0;                // signed 32-bit register value
    std::array<std::int16_t, 5> spareCodes{};  // never polled: Q', the three phase and the total sequence values
    std::array<double, 3> powerFactors{};      // phases A, B, C
    double positiveSequenceCurrent = 0.0;
    double negativeSequenceCurrent = 0.0;

    std::array<QString, kValueBoxCount> valueTexts;  // j 0..26, index 26 the frequency
    std::array<QString, 5> spareTexts;               // in the order of spareCodes
    std::array<QString, 3> powerFactorTexts;         // phases A, B, C
    QString positiveSequenceText;                    // "I1"
    QString negativeSequenceText;                    // "I2"

    // Every code, the frequency, both sequence currents and the power factors become 0; of the
    // texts only the frequency's changes ("0.000") until the next formatTexts.
    void resetValues();
    // Hands the data bytes after address and function code to the (name, size) pairs of
    // `pollList` in order, each taking `size` bytes; unmatched rows are skipped over, codes of
    // parameters not polled keep their values. Bytes beyond the reply read as 0.
    void decodeValues(const QStringList& pollList, std::span<const std::uint8_t> replyData);
    // Power factors P/S per phase (0 when S is 0, limited to -1..1) and the positive- and
    // negative-sequence currents from Ia, Ib, Ic.
    void computeDerived(double kCurrent);
    // Rewrites every text: "%.0f" of the codes (power factors "%.3f") in code display; in
    // physical display "%.3f" of the code times its factor rounded to 0.001, the frequency by its
    // rule, and the sequence currents rounded to 0.001 (the rounded values are kept).
    void formatTexts(bool physicalUnits, const ConversionFactors& factors);

private:
    // Which parameter (-1 none) and how many bytes each poll-list row is. Matching the names is
    // most of a tick's decoding, and the poll list changes only when a file is loaded.
    struct RowPlan {
        int parameter;
        std::uint8_t size;
    };
    const std::vector<RowPlan>& rowPlan(const QStringList& pollList);
    QStringList plannedList_;
    std::vector<RowPlan> rowPlan_;
};
