#pragma once

#include "Bytes.h"
#include "LineAddress.h"
#include "LineSettings.h"
#include "LineTransport.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

// The one gateway to the RS-485 line: open by name, configure from parsed settings, write, read
// only what is already there, close. The name chooses what carries the bytes (a serial device,
// a serial device server, a Modbus TCP gateway); everything above sees the same port. Never
// paces an exchange: callers send, let a timer run, and collect the reply later.
class LinePort {
public:
    enum class Use {
        Polling,
        // The configuration exchange: the unchanged line state is written back before it is
        // changed (some adapters only latch a new state after a full write), and a Modbus TCP
        // gateway is refused (EPROTONOSUPPORT): the vendor's frames are not Modbus TCP.
        Configuration,
    };
    static constexpr std::chrono::milliseconds kDefaultConnectTimeout{3000};

    explicit LinePort(Use use = Use::Polling);
    ~LinePort();
    LinePort(const LinePort&) = delete;
    LinePort& operator=(const LinePort&) = delete;

    // "COM1".."COM8" are resolved first (see ComPorts.h). Then "tcp://HOST:PORT" connects to a
    // serial device server, "modbus-tcp://HOST:PORT" to a Modbus TCP gateway, each within the
    // connect timeout; a name starting with '/' opens that device exclusively, non-blocking, raw.
    // Closes a port opened earlier.
    bool open(const std::string& portName);
    // Speed, data bits, parity and stop bits (then DTR off, RTS on, on a serial device). false
    // when no port is open or the driver refuses them; a network line takes them as given.
    bool configure(const LineSettings& settings);
    // Sends all bytes, waiting at most 1000 ms for the line to take them. Outcome not reported.
    void write(std::span<const std::uint8_t> bytes);
    // Takes at most `maxBytes` of the bytes already there; never waits. Empty on nothing or error.
    Bytes readAvailable(std::size_t maxBytes);
    // How many bytes a read would take now (0 with no port or on error); takes none.
    std::size_t queuedBytes() const;
    void close();

    bool isOpen() const { return transport_ != nullptr; }
    // Why the last open failed (0 after a successful one): an errno, or a negative getaddrinfo
    // code for a host name that did not resolve. ComPorts tells either in words.
    int lastOpenError() const { return lastOpenError_; }
    // The device file or network line behind the open port, empty when none.
    const std::string& openedName() const { return openedName_; }
    // An event loop watching the descriptor need not hear of arriving bytes before this many
    // (1..255) are there: a reply of known length wakes its reader once, not once per character.
    // Reads are not affected; they still take whatever is there at once.
    void setReadThreshold(std::size_t bytes);
    // The open descriptor (-1 when none), for an event loop to watch for arriving bytes.
    int nativeHandle() const;
    // The line has gone: a USB adapter pulled out, the far end of a pseudo-terminal closed, a
    // network connection closed. Nothing will arrive again; the port must be opened anew.
    bool hungUp() const;
    // Part of a reply has arrived that no read can give yet: the rest is worth watching for.
    bool holdsPartOfAReply() const { return transport_ && transport_->holdsPartOfAReply(); }
    // How long opening a network line may wait for its connection.
    void setConnectTimeout(std::chrono::milliseconds timeout) { connectTimeout_ = timeout; }

private:
    std::unique_ptr<LineTransport> openTransport(const LineAddress& address, int& error) const;

    Use use_;
    std::chrono::milliseconds connectTimeout_ = kDefaultConnectTimeout;
    std::unique_ptr<LineTransport> transport_;
    int lastOpenError_ = 0;
    std::string openedName_;
};
