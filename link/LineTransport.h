#pragma once

#include "Bytes.h"
#include "LineSettings.h"

#include <cstddef>
#include <cstdint>
#include <span>

// What carries a line's bytes: a serial device, a TCP connection to a serial device server, or a
// Modbus TCP connection to a gateway. `LinePort` picks one from the port's name; nobody above it
// knows which.
class LineTransport {
public:
    virtual ~LineTransport() = default;

    // The line's speed, parity and stop bits; true when the line now has them (a network line
    // whose server owns them takes them as given).
    virtual bool configure(const LineSettings& settings) = 0;
    // Sends all bytes, waiting at most a second for room. Outcome not reported.
    virtual void write(std::span<const std::uint8_t> bytes) = 0;
    // At most `maxBytes` of the bytes already there; never waits.
    virtual Bytes readAvailable(std::size_t maxBytes) = 0;
    // How many bytes a read would take now.
    virtual std::size_t queuedBytes() const = 0;
    // A watcher of the descriptor need not be woken before this many bytes are there.
    virtual void setReadThreshold(std::size_t bytes) = 0;
    // The descriptor an event loop watches for arriving bytes.
    virtual int nativeHandle() const = 0;
    // Nothing will arrive again: the device went away or the connection closed.
    virtual bool hungUp() const = 0;
    // Part of a reply has arrived that a read cannot give yet (it comes whole or not at all):
    // whoever watches the descriptor keeps watching for the rest.
    virtual bool holdsPartOfAReply() const { return false; }
};
