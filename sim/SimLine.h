#pragma once

#include "LineSettings.h"
#include "LinePort.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace sim {

// The line the transducer sits on: the master side of a pseudo-terminal of its own, or a serial
// device opened through the programs' own LinePort.
class SimLine {
public:
    SimLine() = default;
    ~SimLine();
    SimLine(const SimLine&) = delete;
    SimLine& operator=(const SimLine&) = delete;

    // A new pty; `path` receives the slave's path, the one clients open.
    bool openPty(std::string& path);
    // A serial device set to the transducer's link settings byte; errno tells why it failed.
    bool openDevice(const std::string& path, std::uint8_t settings);
    // The line settings of the link settings byte (a serial device only; a pty has none).
    void configure(std::uint8_t settings);

    bool isPty() const { return master_ >= 0; }
    // The settings the client gave the pty's slave side (speed and stop bits: a pty keeps no
    // parity and always 8 bits); none on a serial device, whose line is the transducer's own.
    std::optional<LineSettings> clientLine() const;
    int fd() const { return master_; }

    // What the line holds now, at most `capacity` bytes; 0 when nothing.
    std::size_t read(std::uint8_t* buffer, std::size_t capacity);
    // Bytes taken by the line; the rest waits for the next chance.
    std::size_t write(const std::uint8_t* bytes, std::size_t count);

private:
    int master_ = -1;
    int slaveKeepAlive_ = -1;
    LinePort port_;
};

}  // namespace sim
