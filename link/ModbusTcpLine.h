#pragma once

#include "LineTransport.h"
#include "TcpLine.h"

#include <chrono>
#include <memory>
#include <optional>

// A line behind a Modbus TCP gateway. The programs still speak the line's own frames: each
// request written (one whole ASCII or RTU frame) goes out as its PDU under the next transaction
// id to the unit of its address, and the reply comes back as the line frame the gateway took it
// from, in the request's framing. Only the reply to the transaction asked is passed on: a reply
// to another transaction is dropped, never taken for a value; one from another unit keeps that
// unit as its address, so the judgement sees a reply from another address.
class ModbusTcpLine final : public LineTransport {
public:
    static std::unique_ptr<ModbusTcpLine> connect(const HostPort& endpoint, std::chrono::milliseconds timeout,
                                                  int& error);

    // The gateway owns the line's settings.
    bool configure(const LineSettings&) override { return true; }
    // A write that is not one whole, good line frame has nothing Modbus TCP could carry: dropped.
    void write(std::span<const std::uint8_t> bytes) override;
    Bytes readAvailable(std::size_t maxBytes) override;
    // The line bytes of the replies that have arrived whole.
    std::size_t queuedBytes() const override;
    // The replies are read whole to be converted, so any arrival is worth waking for.
    void setReadThreshold(std::size_t) override { }
    int nativeHandle() const override { return tcp_->nativeHandle(); }
    bool hungUp() const override { return tcp_->hungUp(); }
    bool holdsPartOfAReply() const override { return !network_.empty(); }

private:
    explicit ModbusTcpLine(std::unique_ptr<TcpLine> tcp) : tcp_(std::move(tcp)) { }
    // Takes what the connection holds and turns whole frames into line bytes. Const because it
    // changes only what has arrived, not what the line is: counting queued bytes reads it too.
    void takeArrivals() const;

    std::unique_ptr<TcpLine> tcp_;
    std::uint16_t nextTransaction_ = 1;
    struct Asked {
        std::uint16_t transaction;
        bool rtu;
    };
    mutable std::optional<Asked> asked_;
    mutable Bytes network_;  // arrived bytes not yet a whole frame
    mutable Bytes line_;     // replies as line frames, waiting to be read
};
