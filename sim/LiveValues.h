#pragma once

#include <QString>

#include <cstdint>
#include <string>

namespace sim {

// The symbol a parameter name ends with, inside its last parentheses: "Ua", "Q'a", "f", "Wp+".
// Empty when the name has none.
std::string parameterSymbol(const QString& name);

// The measured values of a running transducer, as register codes on the scale where 5000 is the
// nominal value. A pure function of the seed and the time since start, so that a test or a
// replay with the same seed sees the same numbers: slow sines around nominal, a little noise
// that changes every 100 ms, quantities derived from them the way the meter derives them.
class LiveValues {
public:
    explicit LiveValues(std::uint64_t seed);

    // Code of the parameter `symbol` at `seconds` after start; 0 for a symbol it does not measure.
    std::int64_t value(const std::string& symbol, double seconds) const;

    // Energy counters start from seed-dependent readings that need all five bytes.
    static constexpr std::int64_t kEnergyBase = 0x0100000000LL;

private:
    double phaseOffset(int channel) const;
    double noise(int channel, double seconds, double amplitude) const;

    std::uint64_t seed_;
};

}  // namespace sim
