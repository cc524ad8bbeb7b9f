/*
 * Keeps network bytes until whole MBAP requests can be taken from them, rewraps each as a line
 * frame, and wraps the line's answers for the client; the caller must hand each Request's
 * transaction back to reply().
 */
#include "ModbusGateway.h"

#include "MbapCodec.h"

namespace sim {

std::vector<ModbusGateway::Request> ModbusGateway::receive(std::span<const std::uint8_t> bytes,
                                                           const std::function<bool(std::uint8_t)>& rtuAt)
{
    pending_.insert(pending_.end(), bytes.begin(), bytes.end());
    std::vector<Request> requests;
    // Framing is asked per request, since units may differ.
    for (const MbapFrame& frame : takeMbapFrames(pending_))
        requests.push_back(Request{frame.transaction, lineFrameOf(frame.unit, frame.pdu, rtuAt(frame.unit))});
    return requests;
}

Bytes ModbusGateway::reply(std::uint16_t transaction, std::span<const std::uint8_t> lineFrame, bool rtu)
{
    const auto reply = linePduOf(lineFrame, rtu);
    if (!reply)
        return {};
    return encodeMbap(transaction, reply->address, reply->pdu);
}

}  // namespace sim
