#pragma once

#include "Bytes.h"

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace sim {

// The simulator as a Modbus TCP gateway in front of its line: requests come in behind the MBAP
// header and go to the transducers as the line's frames; their replies go back under the
// request's transaction id.
class ModbusGateway {
public:
    struct Request {
        std::uint16_t transaction = 0;
        Bytes lineFrame;  // in the framing of the transducer at the unit id
    };

    // The whole requests among the bytes from the network so far; `rtuAt(unit)` tells the
    // framing of the line frame each is turned into. A broken header throws away what came, as
    // no later boundary can be trusted.
    std::vector<Request> receive(std::span<const std::uint8_t> bytes, const std::function<bool(std::uint8_t)>& rtuAt);
    // A new connection starts afresh.
    void reset() { pending_.clear(); }

    // The reply to `transaction` for a transducer's reply frame; empty when the gateway cannot
    // read that frame (a fault spoilt it): the client then hears nothing, as from a gateway that
    // got no good reply on its line.
    static Bytes reply(std::uint16_t transaction, std::span<const std::uint8_t> lineFrame, bool rtu);

private:
    Bytes pending_;
};

}  // namespace sim
