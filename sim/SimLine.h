#pragma once

#include "LineAddress.h"
#include "LinePort.h"
#include "LineSettings.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sim {

// The line the transducer sits on: the master side of a pseudo-terminal of its own, a serial
// device opened through the programs' own LinePort, or a listening TCP socket whose client plays
// the line (a serial device server, or a Modbus TCP gateway when the runner speaks MBAP on it).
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
    // Listens at `at` (port 0: any free one); `name` receives the line's name as clients give
    // it, `scheme` and the address and port listened at ("tcp://127.0.0.1:15020").
    bool listenTcp(const HostPort& at, std::string_view scheme, std::string& name);
    // The line settings of the link settings byte (a serial device only; a pty has none).
    void configure(std::uint8_t settings);

    bool isPty() const { return master_ >= 0 && listener_ < 0; }
    bool isNetwork() const { return listener_ >= 0; }
    // The listening socket, to be watched for clients; -1 unless a network line.
    int listenerFd() const { return listener_; }
    // A client knocked: the newest connection takes the line (a stale one would keep it
    // forever), an older one is closed. true when a client was taken.
    bool acceptClient();
    // The settings the client gave the pty's slave side (speed and stop bits: a pty keeps no
    // parity and always 8 bits); none on a serial device, whose line is the transducer's own.
    std::optional<LineSettings> clientLine() const;
    // The descriptor bytes arrive on: the pty's master side, or the network client (-1 while
    // none is connected).
    int fd() const { return master_; }

    // What the line holds now, at most `capacity` bytes; 0 when nothing.
    std::size_t read(std::uint8_t* buffer, std::size_t capacity);
    // Bytes taken by the line; the rest waits for the next chance.
    std::size_t write(const std::uint8_t* bytes, std::size_t count);

private:
    void dropClient();

    int master_ = -1;  // the pty's master side, or the network client
    int slaveKeepAlive_ = -1;
    int listener_ = -1;
    LinePort port_;
};

}  // namespace sim
