#pragma once

#include "LineAddress.h"
#include "LineTransport.h"

#include <chrono>
#include <memory>

// A line behind a serial device server: its bytes as they are, over one TCP connection. The
// server owns the real port's speed and parity, so the line takes any settings as given.
class TcpLine final : public LineTransport {
public:
    // Connects without blocking past `timeout`, the name lookup included; TCP_NODELAY on. On
    // failure `error` is the errno (ECONNREFUSED, ETIMEDOUT, ...) or, when the host name did not
    // resolve, a getaddrinfo code (negative; see openErrorText).
    static std::unique_ptr<TcpLine> connect(const HostPort& endpoint, std::chrono::milliseconds timeout, int& error);
    ~TcpLine() override;
    TcpLine(const TcpLine&) = delete;
    TcpLine& operator=(const TcpLine&) = delete;

    bool configure(const LineSettings&) override { return true; }
    void write(std::span<const std::uint8_t> bytes) override;
    Bytes readAvailable(std::size_t maxBytes) override;
    std::size_t queuedBytes() const override;
    // The socket's low-water mark: poll() reports it readable from that many bytes on.
    void setReadThreshold(std::size_t bytes) override;
    int nativeHandle() const override { return fd_; }
    // The server closed the connection or it broke.
    bool hungUp() const override;

private:
    explicit TcpLine(int fd) : fd_(fd) { }

    int fd_;
    bool closedByPeer_ = false;
    int readThreshold_ = 1;
};
