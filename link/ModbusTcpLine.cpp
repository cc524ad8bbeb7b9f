/*
 * Carries serial line frames over a Modbus TCP connection. A write unwraps the frame, sends its
 * PDU under a fresh transaction id and keeps that id and the framing in asked_. Both readAvailable
 * and queuedBytes first run takeArrivals, which turns the matching reply back into a line frame.
 * Only one request is awaited: a newer write replaces asked_, so a late reply to the older one is
 * dropped.
 */
#include "ModbusTcpLine.h"

#include "MbapCodec.h"

#include <algorithm>

namespace {

// Far more than the replies a request can draw; the rest of a flood waits in the socket.
constexpr std::size_t kReadChunk = 4096;
// Bounds one call to 16 * 4096 = 65536 bytes, so a peer that keeps sending cannot hold the caller
// in the loop.
constexpr int kChunksPerRead = 16;

}  // namespace

std::unique_ptr<ModbusTcpLine> ModbusTcpLine::connect(const HostPort& endpoint, std::chrono::milliseconds timeout,
                                                      int& error)
{
    auto tcp = TcpLine::connect(endpoint, timeout, error);
    if (!tcp)
        return nullptr;
    return std::unique_ptr<ModbusTcpLine>(new ModbusTcpLine(std::move(tcp)));
}

void ModbusTcpLine::write(std::span<const std::uint8_t> bytes)
{
    // ':' starts every ASCII frame but also an RTU frame to address 58: the checksum decides.
    bool rtu = bytes.empty() || bytes.front() != ':';
    auto request = linePduOf(bytes, rtu);
    if (!request && !rtu) {
        rtu = true;
        request = linePduOf(bytes, rtu);
    }
    if (!request)
        return;
    // Wraps from 65535 to 0, which is harmless because ids are only compared for equality.
    const std::uint16_t transaction = nextTransaction_++;
    asked_ = Asked{transaction, rtu};
    tcp_->write(encodeMbap(transaction, request->address, request->pdu));
}

void ModbusTcpLine::takeArrivals() const
{
    for (int i = 0; i < kChunksPerRead; ++i) {
        const Bytes chunk = tcp_->readAvailable(kReadChunk);
        if (chunk.empty())
            break;
        network_.insert(network_.end(), chunk.begin(), chunk.end());
    }
    for (const MbapFrame& reply : takeMbapFrames(network_)) {
        if (!asked_ || reply.transaction != asked_->transaction)
            continue;
        const Bytes frame = lineFrameOf(reply.unit, reply.pdu, asked_->rtu);
        line_.insert(line_.end(), frame.begin(), frame.end());
        // One reply answers a request: a duplicate later in this batch finds asked_ empty and is
        // skipped.
        asked_.reset();
    }
}

Bytes ModbusTcpLine::readAvailable(std::size_t maxBytes)
{
    takeArrivals();
    const std::size_t count = std::min(maxBytes, line_.size());
    Bytes taken(line_.begin(), line_.begin() + static_cast<std::ptrdiff_t>(count));
    line_.erase(line_.begin(), line_.begin() + static_cast<std::ptrdiff_t>(count));
    return taken;
}

std::size_t ModbusTcpLine::queuedBytes() const
{
    takeArrivals();
    return line_.size();
}
