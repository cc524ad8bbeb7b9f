#pragma once

#include <QString>

#include <cstdint>
#include <string>
#include <string_view>

namespace sim {

// The symbol a parameter name ends with, inside its last parentheses: "Ua", "Q'a", "f", "Wp+".
// Empty when the name has none.
std::string parameterSymbol(const QString& name);

// What a parameter symbol stands for among the values a transducer measures: read from the
// symbol once, when a register row gets its name, rather than at every value.
struct Quantity {
    enum class Kind : std::uint8_t {
        None,  // not measured: its code is 0
        Voltage,
        Current,
        ZeroSequenceVoltage,
        ZeroSequenceCurrent,
        LineVoltage,  // between `phase` and the phase after it
        ActivePower,
        ReactivePower,
        ApparentPower,
        DerivedReactivePower,  // Q'
        DerivedApparentPower,  // S'
        TotalActivePower,
        TotalReactivePower,
        TotalApparentPower,
        TotalDerivedReactivePower,
        Frequency,
        IntegrationTime,
        Energy,  // counter `phase`: Wp+, Wp-, Wq+, Wq-
    };
    Kind kind = Kind::None;
    std::uint8_t phase = 0;  // a, b, c as 0, 1, 2; or the counter

    bool operator==(const Quantity&) const = default;
};

Quantity quantityOf(std::string_view symbol);

// The measured values of a running transducer, as register codes on the scale where 5000 is the
// nominal value. A pure function of the seed and the time since start, so that a test or a
// replay with the same seed sees the same numbers: slow sines around nominal, a little noise
// that changes every 100 ms, quantities derived from them the way the meter derives them.
class LiveValues {
public:
    // Everything measured at one moment, worked out once: a reply reads many registers of the
    // same moment, and the waves and noise behind them cost far more than reading one of them.
    class Moment {
    public:
        std::int64_t value(Quantity quantity) const;

    private:
        friend class LiveValues;
        Moment(const LiveValues& values, double seconds);

        // Q' is the reactive power the meter derives from S and P, S' the apparent power from P and Q'.
        double derivedReactive(int k) const;
        double derivedApparent(int k) const;
        std::int64_t energy(int counter) const;

        std::uint64_t seed_;
        double seconds_;
        double u_[3], i_[3], angle_[3];
        double frequency_;
        double apparent_[3], active_[3], reactive_[3];  // per phase: S, P, Q
    };

    explicit LiveValues(std::uint64_t seed);

    Moment at(double seconds) const { return Moment(*this, seconds); }
    // Code of the parameter `symbol` at `seconds` after start; 0 for a symbol it does not measure.
    std::int64_t value(std::string_view symbol, double seconds) const { return at(seconds).value(quantityOf(symbol)); }

    // Energy counters start from seed-dependent readings that need all five bytes.
    static constexpr std::int64_t kEnergyBase = 0x0100000000LL;

private:
    double phaseOffset(int channel) const;
    double noise(int channel, double seconds, double amplitude) const;

    std::uint64_t seed_;
};

}  // namespace sim
