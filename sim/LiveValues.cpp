/*
 * Computes register codes for a simulated meter from a seed and a time, with no stored history. A
 * parameter name is cut down to its symbol, the symbol becomes a Quantity, and a Moment turns that
 * Quantity into a code. The Moment's constructor works out voltages, currents, angles and powers
 * first; line, zero-sequence, derived and total values are then computed from those on request.
 * Hashing the seed with a channel number gives each wave its own shift and noise.
 */
#include "LiveValues.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <complex>
#include <numbers>

namespace sim {

namespace {

// Each step is reversible, so different inputs never share an output.
std::uint64_t mix(std::uint64_t x)
{
    // splitmix64: cheap, well spread, and the same on every machine.
    x += 0x9E3779B97F4A7C15ULL;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
    return x ^ (x >> 31);
}

// `period` is in seconds and `offset` in radians; the result lies between -1 and 1.
double wave(double seconds, double period, double offset)
{
    return std::sin(2.0 * std::numbers::pi * seconds / period + offset);
}

std::complex<double> phasor(double magnitude, double degrees)
{
    return std::polar(magnitude, degrees * std::numbers::pi / 180.0);
}

// Lower case only; -1 for any other character, which quantityOf turns into Kind::None.
int phaseIndex(char c)
{
    return c == 'a' ? 0 : c == 'b' ? 1 : c == 'c' ? 2 : -1;
}

// The phases' angles in degrees.
constexpr double kPhaseAngles[3] = {0, -120, 120};

struct Counter {
    std::string_view symbol;
    double perSecond;
};
// The position here is the counter number kept in Quantity::phase, and it also enters the hash of
// the starting reading, so reordering changes the readings.
constexpr Counter kCounters[] = {{"Wp+", 25.0}, {"Wp-", 0.5}, {"Wq+", 8.0}, {"Wq-", 0.2}};

}  // namespace

std::string parameterSymbol(const QString& name)
{
    const qsizetype close = name.lastIndexOf(QLatin1Char(')'));
    if (close < 0)
        return {};
    // Searching backwards from the last ')' skips earlier parentheses: "Current (phase a) (Ia)"
    // gives "Ia".
    const qsizetype open = name.lastIndexOf(QLatin1Char('('), close);
    if (open < 0)
        return {};
    return name.mid(open + 1, close - open - 1).toStdString();
}

// The order of the tests matters: "Q'" is two characters long and must be matched as a total
// before the per-phase branch, which would take the prime for a phase letter and return None.
Quantity quantityOf(std::string_view symbol)
{
    using Kind = Quantity::Kind;
    auto ofPhase = [](Kind kind, int k) { return k < 0 ? Quantity{} : Quantity{kind, static_cast<std::uint8_t>(k)}; };

    if (symbol.size() == 2 && (symbol[0] == 'U' || symbol[0] == 'I')) {
        const bool voltage = symbol[0] == 'U';
        if (symbol[1] == 'o')
            return {voltage ? Kind::ZeroSequenceVoltage : Kind::ZeroSequenceCurrent};
        // Voltages and currents accept either case, so "UA" is "Ua"; the powers below take
        // lower-case phase letters only.
        return ofPhase(voltage ? Kind::Voltage : Kind::Current, phaseIndex(static_cast<char>(std::tolower(symbol[1]))));
    }
    // The second letter names the first phase of the pair: "Ubc" gives 1, and "Uca" gives 2, whose
    // next phase wraps round to a.
    if (symbol == "Uab" || symbol == "Ubc" || symbol == "Uca")
        return ofPhase(Kind::LineVoltage, phaseIndex(symbol[1]));
    if (symbol == "P")
        return {Kind::TotalActivePower};
    if (symbol == "Q")
        return {Kind::TotalReactivePower};
    if (symbol == "S")
        return {Kind::TotalApparentPower};
    if (symbol == "Q'")
        return {Kind::TotalDerivedReactivePower};
    if (symbol.size() == 2 || (symbol.size() == 3 && symbol[1] == '\'')) {
        const int k = phaseIndex(symbol.back());
        // The last character is the phase and the rest the kind: "Q'a" splits into "Q'" and 0.
        // "te" also enters here, matches no kind and falls through to its own test.
        const std::string_view kind = symbol.substr(0, symbol.size() - 1);
        if (kind == "P")
            return ofPhase(Kind::ActivePower, k);
        if (kind == "Q")
            return ofPhase(Kind::ReactivePower, k);
        if (kind == "S")
            return ofPhase(Kind::ApparentPower, k);
        if (kind == "Q'")
            return ofPhase(Kind::DerivedReactivePower, k);
        if (kind == "S'")
            return ofPhase(Kind::DerivedApparentPower, k);
    }
    if (symbol == "f")
        return {Kind::Frequency};
    if (symbol == "te")
        return {Kind::IntegrationTime};
    for (std::size_t c = 0; c < std::size(kCounters); ++c) {
        if (symbol == kCounters[c].symbol)
            return {Kind::Energy, static_cast<std::uint8_t>(c)};
    }
    return {};  // "Wrst" too: the reset register reads 0
}

LiveValues::LiveValues(std::uint64_t seed) : seed_(seed)
{ }

double LiveValues::phaseOffset(int channel) const
{
    // Multiplying by 131 keeps the few channels of neighbouring seeds from overlapping: seed 0
    // uses 0 to 9, seed 1 starts at 131.
    const std::uint64_t h = mix(seed_ * 131 + static_cast<std::uint64_t>(channel));
    // Gives 0 to 6.283 radians in steps of 0.001, about one full turn.
    return static_cast<double>(h % 6284) / 1000.0;
}

double LiveValues::noise(int channel, double seconds, double amplitude) const
{
    // Times within the same tenth of a second share a tick, so 0.31 and 0.37 both give 3 and the
    // same noise; negative times count as 0.
    const auto tick = static_cast<std::uint64_t>(std::floor(std::max(seconds, 0.0) * 10.0));
    const std::uint64_t h = mix(mix(seed_ ^ (static_cast<std::uint64_t>(channel) << 48)) + tick);
    // The top 53 bits fit a double exactly, so the quotient never rounds up to 1.
    const double unit = static_cast<double>(h >> 11) / static_cast<double>(1ULL << 53);  // [0, 1)
    return (unit * 2.0 - 1.0) * amplitude;
}

// Channels 0-2 drive the voltages, 3-5 the currents, 6-8 the angles and 9 the frequency; a shared
// number would make two waves start alike. Voltages stay within 44 of 5000, currents within 156,
// and angles between 0.24 and 0.40 radians.
LiveValues::Moment::Moment(const LiveValues& values, double seconds) : seed_(values.seed_), seconds_(seconds)
{
    for (int k = 0; k < 3; ++k) {
        u_[k] = 5000 + 40 * wave(seconds, 47, values.phaseOffset(k)) + values.noise(k, seconds, 4);
        i_[k] = 5000 + 150 * wave(seconds, 61, values.phaseOffset(3 + k)) + values.noise(3 + k, seconds, 6);
        angle_[k] = 0.32 + 0.08 * wave(seconds, 83, values.phaseOffset(6 + k));
    }
    frequency_ = 5000 + 3 * wave(seconds, 37, values.phaseOffset(9)) + values.noise(9, seconds, 1);
    for (int k = 0; k < 3; ++k) {
        // Dividing by the nominal code keeps power on the same scale: 5000 * 5000 / 5000 is 5000.
        // At an angle of 0.32 that gives P of about 4746 and Q of about 1573.
        apparent_[k] = u_[k] * i_[k] / 5000.0;
        active_[k] = apparent_[k] * std::cos(angle_[k]);
        reactive_[k] = apparent_[k] * std::sin(angle_[k]);
    }
}

double LiveValues::Moment::derivedReactive(int k) const
{
    // Rounding could push the difference just below zero, and the square root would then be NaN.
    return std::sqrt(std::max(0.0, apparent_[k] * apparent_[k] - active_[k] * active_[k]));
}

double LiveValues::Moment::derivedApparent(int k) const
{
    return std::hypot(active_[k], derivedReactive(k));
}

std::int64_t LiveValues::Moment::energy(int counter) const
{
    // A start between 0 and 999999999 that depends on seed and counter but not on time, so
    // readings never fall as time advances. At 25 per second, "Wp+" gains 1500 in a minute.
    const auto start =
        static_cast<std::int64_t>(mix(seed_ + 1000 + static_cast<std::uint64_t>(counter)) % 1000000000ULL);
    return kEnergyBase + start
        + static_cast<std::int64_t>(std::floor(std::max(seconds_, 0.0) * kCounters[counter].perSecond));
}

std::int64_t LiveValues::Moment::value(Quantity quantity) const
{
    using Kind = Quantity::Kind;
    auto code = [](double v) { return static_cast<std::int64_t>(std::llround(v)); };
    // Three-phase totals are on a scale three times the phase scale: nominal is still 5000.
    auto total = [](double phase0, double phase1, double phase2) { return (phase0 + phase1 + phase2) / 3.0; };
    // Adds the three phases as vectors and takes a third of the length. Equal, evenly spaced
    // phases cancel to 0; voltages of 5030, 5000 and 5000 leave 10. `lag` is in radians, and null
    // means no shift.
    auto zeroSequence = [](const double* m, const double* lag) {
        std::complex<double> sum;
        for (int k = 0; k < 3; ++k)
            sum += phasor(m[k], kPhaseAngles[k] - (lag ? lag[k] * 180.0 / std::numbers::pi : 0.0));
        return std::abs(sum) / 3.0;
    };

    // For Kind::Energy this is the counter number, not a phase.
    const int k = quantity.phase;
    switch (quantity.kind) {
    case Kind::None:
        return 0;
    case Kind::Voltage:
        return code(u_[k]);
    case Kind::Current:
        return code(i_[k]);
    case Kind::ZeroSequenceVoltage:
        return code(zeroSequence(u_, nullptr));
    case Kind::ZeroSequenceCurrent:
        return code(zeroSequence(i_, angle_));
    case Kind::LineVoltage: {
        // Phase c pairs with a. With both phases at 5000 the difference is about 8660, which the
        // division brings back to 5000.
        const int next = (k + 1) % 3;
        // The line scale is √3 times the phase scale.
        return code(std::abs(phasor(u_[k], kPhaseAngles[k]) - phasor(u_[next], kPhaseAngles[next])) / std::sqrt(3.0));
    }
    case Kind::ActivePower:
        return code(active_[k]);
    case Kind::ReactivePower:
        return code(reactive_[k]);
    case Kind::ApparentPower:
        return code(apparent_[k]);
    case Kind::DerivedReactivePower:
        return code(derivedReactive(k));
    case Kind::DerivedApparentPower:
        return code(derivedApparent(k));
    case Kind::TotalActivePower:
        return code(total(active_[0], active_[1], active_[2]));
    case Kind::TotalReactivePower:
        return code(total(reactive_[0], reactive_[1], reactive_[2]));
    case Kind::TotalApparentPower:
        return code(total(apparent_[0], apparent_[1], apparent_[2]));
    case Kind::TotalDerivedReactivePower:
        return code(total(derivedReactive(0), derivedReactive(1), derivedReactive(2)));
    case Kind::Frequency:
        return code(frequency_);
    case Kind::IntegrationTime:
        return 1800;  // seconds of one integration period
    case Kind::Energy:
        return energy(k);
    }
    return 0;
}

}  // namespace sim
