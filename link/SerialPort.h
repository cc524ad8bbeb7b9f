#pragma once

#include "Bytes.h"
#include "LineSettings.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

// The one gateway to the RS-485 line: open by name, configure from parsed settings, write,
// read only what is already queued, close. Never paces an exchange: callers send, let a timer
// run, and collect the reply on a later tick.
class SerialPort {
public:
    // `writeStateBack`: the configuration tool writes the unchanged line state back before
    // changing it (some adapters only latch a new state after a full write).
    explicit SerialPort(bool writeStateBack = false);
    ~SerialPort();
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    // "COM1".."COM8" are resolved to a device file (see ComPorts.h); a name starting with '/'
    // is taken as a device path. Opens exclusively, non-blocking, in raw mode. Does not close
    // a port opened earlier.
    bool open(const std::string& portName);
    // Speed, data bits, parity and stop bits, then DTR off and RTS on. false when no port is open
    // or the driver refuses the settings (a pty refuses 7 data bits).
    bool configure(const LineSettings& settings);
    // Sends all bytes, waiting at most 1000 ms for the line to take them. Outcome not reported.
    void write(std::span<const std::uint8_t> bytes);
    // Takes at most `maxBytes` of the bytes already queued; never waits. Empty on nothing or error.
    Bytes readAvailable(std::size_t maxBytes);
    // How many bytes are queued to be read now (0 with no port or on error); takes none.
    std::size_t queuedBytes() const;
    void close();

    bool isOpen() const { return fd_ >= 0; }
    // errno of the last failed open (0 after a successful one): the port help explains it.
    int lastOpenError() const { return lastOpenError_; }
    // The device file behind the open port, empty when none.
    const std::string& devicePath() const { return devicePath_; }
    // An event loop watching the descriptor hears of arriving bytes only once this many (1..255)
    // are queued: a reply of known length wakes its reader once, not once per character. Reads
    // are not affected; they still take whatever is queued at once.
    void setReadThreshold(std::size_t bytes);
    // The open descriptor (-1 when none), for an event loop to watch for arriving bytes.
    int nativeHandle() const { return fd_; }
    // The device has gone: a USB adapter pulled out, the far end of a pseudo-terminal closed.
    // Nothing will arrive on this descriptor again; the port must be opened anew.
    bool hungUp() const;

private:
    bool writeStateBack_;
    int fd_ = -1;
    int lastOpenError_ = 0;
    std::uint8_t readThreshold_ = 0;  // VMIN as last set; 0 after open
    std::string devicePath_;
};
