#pragma once

#include "LineTransport.h"

#include <memory>
#include <string>

// A serial device file (a USB adapter, a UART, a pseudo-terminal) through termios: opened
// exclusively, non-blocking, raw.
class SerialDevice final : public LineTransport {
public:
    // `writeStateBack`: write the unchanged line state back before changing it (some adapters
    // only latch a new state after a full write).
    static std::unique_ptr<SerialDevice> open(const std::string& path, bool writeStateBack, int& error);
    ~SerialDevice() override;
    SerialDevice(const SerialDevice&) = delete;
    SerialDevice& operator=(const SerialDevice&) = delete;

    // Speed, data bits, parity and stop bits, then DTR off and RTS on. false when the driver
    // refuses the settings (a pty refuses 7 data bits).
    bool configure(const LineSettings& settings) override;
    void write(std::span<const std::uint8_t> bytes) override;
    Bytes readAvailable(std::size_t maxBytes) override;
    std::size_t queuedBytes() const override;
    // The device's read threshold (VMIN), 1..255: poll() wakes once that many are queued.
    void setReadThreshold(std::size_t bytes) override;
    int nativeHandle() const override { return fd_; }
    bool hungUp() const override;

private:
    SerialDevice(int fd, bool writeStateBack) : fd_(fd), writeStateBack_(writeStateBack) { }

    int fd_;
    bool writeStateBack_;
    std::uint8_t readThreshold_ = 0;  // VMIN as last set; 0 after open
};
