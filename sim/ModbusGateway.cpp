#include "ModbusGateway.h"

#include "MbapCodec.h"

namespace sim {

std::vector<ModbusGateway::Request> ModbusGateway::receive(std::span<const std::uint8_t> bytes,
                                                           const std::function<bool(std::uint8_t)>& rtuAt)
{
    pending_.insert(pending_.end(), bytes.begin(), bytes.end());
    std::vector<Request> requests;
    // What stays pending is a frame begun, at most a header and a PDU.
    for (;;) {
        const MbapScan scan = scanMbap(pending_);
        if (scan.status == MbapScan::Status::Invalid) {
            pending_.clear();
            break;
        }
        if (scan.status == MbapScan::Status::NeedMore)
            break;
        pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(scan.length));
        requests.push_back(
            Request{scan.frame.transaction, lineFrameOf(scan.frame.unit, scan.frame.pdu, rtuAt(scan.frame.unit))});
    }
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
