/*
 * Turns reply bytes into codes, derived values and display texts. decodeValues walks a cached row
 * plan built from the poll list and fills the raw codes and the frequency; computeDerived reads
 * those codes for power factors and sequence currents; formatTexts then writes texts from both, so
 * the three run in that order. The nominal setters keep the conversion factors in step, and
 * factorFor picks one by parameter index. That index, a position in the name table, ties matching,
 * masking, decoding and scaling together.
 */
#include "Values.h"

#include "RegisterMap.h"
#include "TextRules.h"

#include <climits>
#include <cmath>

// The position is the parameter index, so the order must agree with the numbers in
// kThreeWireHidden, factorFor and computeDerived.
const std::array<QString, kParameterCount> kShortNames = {
    QStringLiteral("Ua"),  QStringLiteral("Ub"), QStringLiteral("Uc"), QStringLiteral("Uo"),  QStringLiteral("Ia"),
    QStringLiteral("Ib"),  QStringLiteral("Ic"), QStringLiteral("Io"), QStringLiteral("Uab"), QStringLiteral("Ubc"),
    QStringLiteral("Uca"), QStringLiteral("Pa"), QStringLiteral("Pb"), QStringLiteral("Pc"),  QStringLiteral("P"),
    QStringLiteral("Qa"),  QStringLiteral("Qb"), QStringLiteral("Qc"), QStringLiteral("Q"),   QStringLiteral("Sa"),
    QStringLiteral("Sb"),  QStringLiteral("Sc"), QStringLiteral("S"),  QStringLiteral("Q'a"), QStringLiteral("Q'b"),
    QStringLiteral("Q'c"), QStringLiteral("f"),  QStringLiteral("f"),  QStringLiteral("f"),   QStringLiteral("f"),
    QStringLiteral("f"),   QStringLiteral("f"),
};

const std::array<int, 17> kThreeWireHidden = {0, 1, 2, 3, 7, 11, 12, 13, 15, 16, 17, 19, 20, 21, 23, 24, 25};

const std::array<QString, 2> kNominalVoltageItems = {QStringLiteral("100"), QStringLiteral("380")};
const std::array<QString, 4> kNominalCurrentItems = {QStringLiteral("0.5"), QStringLiteral("1.0"),
                                                     QStringLiteral("2.5"), QStringLiteral("5.0")};

std::optional<int> matchShortName(const QString& rowName)
{
    for (int j = 0; j < kParameterCount; ++j) {
        const QString& name = kShortNames[static_cast<std::size_t>(j)];
        // Only the first occurrence counts: in "(Uab)" the "Ua" is followed by 'b', so Uab wins.
        const qsizetype at = rowName.indexOf(name, 0, Qt::CaseSensitive);
        if (at < 0)
            continue;
        const qsizetype after = at + name.size();
        if (after < rowName.size() && rowName[after] == u')')
            return j;
    }
    return std::nullopt;
}

ParamPresent allParamsPresent()
{
    ParamPresent flags;
    flags.fill(1);
    return flags;
}

ParamPresent computeParamPresent(const QStringList& pollList, NetworkMode networkMode)
{
    ParamPresent flags{};
    for (qsizetype i = 0; i < pollList.size(); i += 2) {
        if (const auto j = matchShortName(pollList[i]))
            flags[static_cast<std::size_t>(*j)] = 1;
    }
    // The mask comes after the list, so a polled name that the network hides still ends at 0.
    if (networkMode == NetworkMode::ThreeWire) {
        // A three-wire network has no neutral: phase quantities are not meaningful.
        for (int j : kThreeWireHidden)
            flags[static_cast<std::size_t>(j)] = 0;
    } else {
        flags[kFourWireHidden] = 0;
    }
    return flags;
}

std::uint32_t readBigEndian(std::uint8_t size, std::uint8_t position, std::span<const std::uint8_t> bytes)
{
    std::uint32_t result = 0;
    for (unsigned k = 0; k < size; ++k) {
        const std::uint8_t byte = position < bytes.size() ? bytes[position] : 0;
        // The bytes 0x01 0x2C give 1, then 1 * 256 + 44 = 300.
        result = result * 256u + byte;
        position = static_cast<std::uint8_t>(position + 1);
    }
    return result;
}

long long roundToInteger(double x)
{
    if (std::isnan(x))
        return 0;
    // Anything beyond the 64-bit range cannot be converted; such values never come from codes.
    if (x >= 9.2e18)
        return LLONG_MAX;
    if (x <= -9.2e18)
        return LLONG_MIN;
    // By now |x| is under 9.2e18, inside the 64-bit limit of about 9.22e18; casting a double
    // beyond that limit would be undefined behaviour.
    const long long i = static_cast<long long>(x);
    // For 2.49 the remainder times ten is about 4.9, cut to 4, so the result stays 2.
    const auto firstDecimal = static_cast<int>(std::fabs(x - static_cast<double>(i)) * 10.0);
    if (firstDecimal >= 5)
        return x > 0 ? i + 1 : i - 1;
    return i;
}

double frequencyValue(double r)
{
    double v = r / 1000;
    if (r > 1000 && r < 10000)
        v = r / 100;
    if (r > 100 && r < 1000)
        v = r / 10;
    if (r < 100)
        v = r;
    return v;
}

void ConversionFactors::setNominalVoltage(double volts)
{
    nominalVoltage = volts;
    const double root3 = std::sqrt(3.0);
    // A code of 5000 times 0.0002 is 1, so the nominal code gives the nominal value: at 100 V the
    // factor is 0.011547, and 5000 gives 57.735 V per phase.
    kPhaseVoltage = nominalVoltage / root3 * 0.0002;
    kLineVoltage = nominalVoltage * 0.0002;
    kPhasePower = nominalVoltage / root3 * nominalCurrent * 0.0002;
    // Uses the phase power just computed, so it has to come after it.
    kTotalPower = kPhasePower * 3;
}

void ConversionFactors::setNominalCurrent(double amperes)
{
    nominalCurrent = amperes;
    kCurrent = nominalCurrent * 0.0002;
    // Power depends on both nominals. Each setter uses the other's stored value, so they can be
    // called in either order.
    kPhasePower = nominalVoltage / std::sqrt(3.0) * nominalCurrent * 0.0002;
    kTotalPower = kPhasePower * 3;
}

double ConversionFactors::factorFor(int j) const
{
    switch (j) {
    case 0:
    case 1:
    case 2:
    case 3:
        return kPhaseVoltage;
    case 4:
    case 5:
    case 6:
    case 7:
        return kCurrent;
    case 8:
    case 9:
    case 10:
        return kLineVoltage;
    case 14:
    case 18:
    case 22:
        return kTotalPower;
    // Takes 11 to 13, 15 to 17, 19 to 21 and 23 to 25, the per-phase powers.
    default:
        return kPhasePower;
    }
}

void MonitorValues::resetValues()
{
    rawCodes.fill(0);
    frequencyCode = 0.0;
    spareCodes.fill(0);
    powerFactors.fill(0.0);
    positiveSequenceCurrent = 0.0;
    negativeSequenceCurrent = 0.0;
    valueTexts[kFrequencyIndex] = QStringLiteral("0.000");
}

void MonitorValues::decodeValues(const QStringList& pollList, std::span<const std::uint8_t> replyData)
{
    std::uint8_t position = 2;  // after slave address and function code
    for (const RowPlan& row : rowPlan(pollList)) {
        if (row.parameter >= 0) {
            const std::uint32_t value = readBigEndian(row.size, position, replyData);
            // A code keeps the low 16 bits as a signed number, so 0xFFFF becomes -1. The frequency
            // is signed over 32 bits instead, so the same two bytes there read as 65535.
            if (row.parameter < kCodeCount)
                rawCodes[static_cast<std::size_t>(row.parameter)] = static_cast<std::int16_t>(value & 0xFFFF);
            else if (row.parameter == kFrequencyIndex)
                frequencyCode = static_cast<std::int32_t>(value);
        }
        // Unmatched rows move the position too; otherwise every later row would read the wrong
        // bytes.
        position = static_cast<std::uint8_t>(position + row.size);
    }
}

// Returns the cached plan, rebuilt only when the list differs from the one last planned. The
// reference is to a member that the next rebuild overwrites.
const std::vector<MonitorValues::RowPlan>& MonitorValues::rowPlan(const QStringList& pollList)
{
    // Equal lists that share their data compare at once, so an unchanged poll list costs nothing.
    if (pollList == plannedList_)
        return rowPlan_;
    plannedList_ = pollList;
    rowPlan_.clear();
    // A trailing name with no size after it gets no row, which keeps pollList[i + 1] within
    // bounds.
    for (qsizetype i = 0; i + 1 < pollList.size(); i += 2) {
        const auto size = static_cast<std::uint8_t>(parseDecimalText(pollList[i + 1]));
        const auto j = matchShortName(pollList[i]);
        rowPlan_.push_back({j ? *j : -1, size});
    }
    return rowPlan_;
}

void MonitorValues::computeDerived(double kCurrent)
{
    // P / S per phase: Pa 11, Pb 12, Pc 13 over Sa 19, Sb 20, Sc 21.
    for (std::size_t phase = 0; phase < 3; ++phase) {
        // P and S share one conversion factor, so the ratio of raw codes equals that of the
        // physical values: 2500 over 5000 gives 0.5.
        const double p = rawCodes[11 + phase];
        const double s = rawCodes[19 + phase];
        double factor = s == 0 ? 0.0 : p / s;
        if (factor > 1)
            factor = 1;
        if (factor < -1)
            factor = -1;
        powerFactors[phase] = factor;
    }

    // Sequence currents from the three phase magnitudes alone (the triangle they form).
    const double a = rawCodes[4] * kCurrent;
    const double b = rawCodes[5] * kCurrent;
    const double c = rawCodes[6] * kCurrent;
    // Heron's formula: h is 16 times the squared area of the triangle with sides a, b and c. It
    // goes negative when the sides cannot close, as with 5, 1, 1, and the clamp below then keeps
    // the square root from giving NaN.
    double h = (a + b + c) * (a + b - c) * (a + c - b) * (b + c - a);
    if (h < 0)
        h = 0;
    // a divides both x and y, so a zero leaves early with both currents at 0.
    if (a == 0) {
        positiveSequenceCurrent = 0;
        negativeSequenceCurrent = 0;
        return;
    }
    const double root3 = std::sqrt(3.0);
    const double x = root3 * (b * b - c * c) / (6 * a);
    // Balanced currents of 5 A give h = 15 * 5 * 5 * 5 = 1875, x = 0 and y = 2.5, hence a positive
    // sequence of 2.5 + 2.5 = 5 and a negative one of 0.
    const double y = root3 * std::sqrt(h) / (6 * a);
    positiveSequenceCurrent = std::sqrt((a / 2 + y) * (a / 2 + y) + x * x);
    negativeSequenceCurrent = std::sqrt((a / 2 - y) * (a / 2 - y) + x * x);
}

namespace {

QString fixed3(double value)
{
    return QString::asprintf("%.3f", value);
}

QString whole(double value)
{
    return QString::asprintf("%.0f", value);
}

// Rounded to 0.001 the way the boxes show it.
double physical(double code, double factor)
{
    // Code 1234 with factor 0.011547 gives 14248.998, rounded to 14249 and shown as 14.249.
    return static_cast<double>(roundToInteger(code * factor * 1000)) * 0.001;
}

}  // namespace

void MonitorValues::formatTexts(bool physicalUnits, const ConversionFactors& factors)
{
    // Power factors are plain ratios with no unit, so they are written before the two displays
    // part.
    for (int k = 0; k < 3; ++k)
        powerFactorTexts[static_cast<std::size_t>(k)] = fixed3(powerFactors[static_cast<std::size_t>(k)]);

    if (!physicalUnits) {
        for (std::size_t j = 0; j < kCodeCount; ++j)
            valueTexts[j] = whole(rawCodes[j]);
        valueTexts[kFrequencyIndex] = whole(frequencyCode);
        for (std::size_t k = 0; k < spareCodes.size(); ++k)
            spareTexts[k] = whole(spareCodes[k]);
        positiveSequenceText = whole(positiveSequenceCurrent);
        negativeSequenceText = whole(negativeSequenceCurrent);
        return;
    }

    for (std::size_t j = 0; j < kCodeCount; ++j)
        valueTexts[j] = fixed3(physical(rawCodes[j], factors.factorFor(static_cast<int>(j))));
    // Hidden boxes: the first and last spare are three-phase powers, the middle three per phase.
    spareTexts[0] = fixed3(physical(spareCodes[0], factors.kTotalPower));
    for (std::size_t k = 1; k <= 3; ++k)
        spareTexts[k] = fixed3(physical(spareCodes[k], factors.kPhasePower));
    spareTexts[4] = fixed3(physical(spareCodes[4], factors.kTotalPower));

    // Both numbers are replaced by their rounded values, so the stored currents match the texts.
    // The factor is 1.0 because computeDerived has already applied kCurrent.
    positiveSequenceCurrent = physical(positiveSequenceCurrent, 1.0);
    negativeSequenceCurrent = physical(negativeSequenceCurrent, 1.0);
    positiveSequenceText = fixed3(positiveSequenceCurrent);
    negativeSequenceText = fixed3(negativeSequenceCurrent);

    // The frequency skips factorFor and scales by its own size: a code of 5000 shows as 50.000.
    valueTexts[kFrequencyIndex] = fixed3(frequencyValue(frequencyCode));
}
