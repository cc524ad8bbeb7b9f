#include "LiveValues.h"

#include <cmath>
#include <complex>
#include <numbers>

namespace sim {

namespace {

std::uint64_t mix(std::uint64_t x)
{
    // splitmix64: cheap, well spread, and the same on every machine.
    x += 0x9E3779B97F4A7C15ULL;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
    return x ^ (x >> 31);
}

double wave(double seconds, double period, double offset)
{
    return std::sin(2.0 * std::numbers::pi * seconds / period + offset);
}

std::complex<double> phasor(double magnitude, double degrees)
{
    return std::polar(magnitude, degrees * std::numbers::pi / 180.0);
}

struct Snapshot {
    double u[3], i[3], angle[3];
    double frequency;
};

}  // namespace

std::string parameterSymbol(const QString& name)
{
    const qsizetype close = name.lastIndexOf(QLatin1Char(')'));
    if (close < 0)
        return {};
    const qsizetype open = name.lastIndexOf(QLatin1Char('('), close);
    if (open < 0)
        return {};
    return name.mid(open + 1, close - open - 1).toStdString();
}

LiveValues::LiveValues(std::uint64_t seed) : seed_(seed)
{ }

double LiveValues::phaseOffset(int channel) const
{
    const std::uint64_t h = mix(seed_ * 131 + static_cast<std::uint64_t>(channel));
    return static_cast<double>(h % 6284) / 1000.0;
}

double LiveValues::noise(int channel, double seconds, double amplitude) const
{
    const auto tick = static_cast<std::uint64_t>(std::floor(std::max(seconds, 0.0) * 10.0));
    const std::uint64_t h = mix(mix(seed_ ^ (static_cast<std::uint64_t>(channel) << 48)) + tick);
    const double unit = static_cast<double>(h >> 11) / static_cast<double>(1ULL << 53);  // [0, 1)
    return (unit * 2.0 - 1.0) * amplitude;
}

std::int64_t LiveValues::value(const std::string& symbol, double seconds) const
{
    Snapshot s{};
    for (int k = 0; k < 3; ++k) {
        s.u[k] = 5000 + 40 * wave(seconds, 47, phaseOffset(k)) + noise(k, seconds, 4);
        s.i[k] = 5000 + 150 * wave(seconds, 61, phaseOffset(3 + k)) + noise(3 + k, seconds, 6);
        s.angle[k] = 0.32 + 0.08 * wave(seconds, 83, phaseOffset(6 + k));
    }
    s.frequency = 5000 + 3 * wave(seconds, 37, phaseOffset(9)) + noise(9, seconds, 1);

    auto code = [](double v) { return static_cast<std::int64_t>(std::llround(v)); };
    auto phaseIndex = [](char c) { return c == 'a' ? 0 : c == 'b' ? 1 : c == 'c' ? 2 : -1; };
    const double angles[3] = {0, -120, 120};
    auto apparent = [&](int k) { return s.u[k] * s.i[k] / 5000.0; };
    auto active = [&](int k) { return apparent(k) * std::cos(s.angle[k]); };
    auto reactive = [&](int k) { return apparent(k) * std::sin(s.angle[k]); };
    // Q' is the reactive power the meter derives from S and P, S' the apparent power from P and Q'.
    auto reactive2 = [&](int k) { return std::sqrt(std::max(0.0, apparent(k) * apparent(k) - active(k) * active(k))); };
    auto apparent2 = [&](int k) { return std::hypot(active(k), reactive2(k)); };
    // Three-phase totals are on a scale three times the phase scale: nominal is still 5000.
    auto total = [](auto f) { return (f(0) + f(1) + f(2)) / 3.0; };

    if (symbol.size() == 2 && (symbol[0] == 'U' || symbol[0] == 'I')) {
        const bool voltage = symbol[0] == 'U';
        const double* m = voltage ? s.u : s.i;
        if (symbol[1] == 'o') {
            std::complex<double> sum;
            for (int k = 0; k < 3; ++k)
                sum += phasor(m[k], angles[k] - (voltage ? 0.0 : s.angle[k] * 180.0 / std::numbers::pi));
            return code(std::abs(sum) / 3.0);
        }
        const int k = phaseIndex(static_cast<char>(std::tolower(symbol[1])));
        return k < 0 ? 0 : code(m[k]);
    }
    if (symbol == "Uab" || symbol == "Ubc" || symbol == "Uca") {
        const int a = phaseIndex(symbol[1]);
        const int b = phaseIndex(symbol[2]);
        // The line scale is √3 times the phase scale.
        return code(std::abs(phasor(s.u[a], angles[a]) - phasor(s.u[b], angles[b])) / std::sqrt(3.0));
    }
    if (symbol == "P")
        return code(total(active));
    if (symbol == "Q")
        return code(total(reactive));
    if (symbol == "S")
        return code(total(apparent));
    if (symbol == "Q'")
        return code(total(reactive2));
    if (symbol.size() == 2 || (symbol.size() == 3 && symbol[1] == '\'')) {
        const int k = phaseIndex(symbol.back());
        if (k >= 0) {
            const std::string kind = symbol.substr(0, symbol.size() - 1);
            if (kind == "P")
                return code(active(k));
            if (kind == "Q")
                return code(reactive(k));
            if (kind == "S")
                return code(apparent(k));
            if (kind == "Q'")
                return code(reactive2(k));
            if (kind == "S'")
                return code(apparent2(k));
        }
    }
    if (symbol == "f")
        return code(s.frequency);
    if (symbol == "Wrst")
        return 0;
    if (symbol == "te")
        return 1800;  // seconds of one integration period

    struct Counter {
        const char* symbol;
        double perSecond;
    };
    static const Counter counters[] = {{"Wp+", 25.0}, {"Wp-", 0.5}, {"Wq+", 8.0}, {"Wq-", 0.2}};
    for (int c = 0; c < 4; ++c) {
        if (symbol == counters[c].symbol) {
            const auto start =
                static_cast<std::int64_t>(mix(seed_ + 1000 + static_cast<std::uint64_t>(c)) % 1000000000ULL);
            return kEnergyBase + start
                + static_cast<std::int64_t>(std::floor(std::max(seconds, 0.0) * counters[c].perSecond));
        }
    }
    return 0;
}

}  // namespace sim
