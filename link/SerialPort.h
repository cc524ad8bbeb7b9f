#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The one gateway to the RS-485 line: open by name, configure from a settings text, write,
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
    bool Open(const std::string& portName);
    // Settings text "baud,parity,data,stop", blanks ignored (e.g. "9600,N,7,2", "9600,НЕТ,7,2").
    bool Configure(const std::string& settingsText);
    // Sends all bytes, waiting at most 1000 ms for the line to take them. Outcome not reported.
    void Write(const std::uint8_t* bytes, std::size_t count);
    // Takes at most `capacity` of the bytes already queued; never waits. 0 on nothing or error.
    std::size_t Read(std::uint8_t* buffer, std::size_t capacity);
    void Close();

    bool isOpen() const { return fd_ >= 0; }
    // errno of the last failed Open (0 after a successful one): the port help explains it.
    int lastOpenError() const { return lastOpenError_; }
    // The device file behind the open port, empty when none.
    const std::string& devicePath() const { return devicePath_; }

private:
    bool writeStateBack_;
    int fd_ = -1;
    int lastOpenError_ = 0;
    std::string devicePath_;
};
