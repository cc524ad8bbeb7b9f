#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Where a port's name leads once COMn is mapped: a device file, or a host on the network that
// passes the line's bytes as they are (a serial device server) or speaks Modbus TCP (a gateway).

struct HostPort {
    std::string host;  // a name or an address; an IPv6 address without its brackets
    std::uint16_t port = 0;

    bool operator==(const HostPort&) const = default;
};

struct LineAddress {
    enum class Kind { Device, RawTcp, ModbusTcp };
    Kind kind = Kind::Device;
    std::string device;  // Device: the path as given
    HostPort endpoint;   // RawTcp and ModbusTcp

    bool isNetwork() const { return kind != Kind::Device; }
};

inline constexpr std::string_view kRawTcpScheme = "tcp://";
inline constexpr std::string_view kModbusTcpScheme = "modbus-tcp://";

// "HOST:PORT" or "[IPV6]:PORT": a host of letters, digits, '.', '-', '_' (or ':' inside
// brackets), a port 1..65535 (0 too when `zeroPortAllowed`: a listener takes any free one).
std::optional<HostPort> parseHostPort(std::string_view text, bool zeroPortAllowed = false);

// "tcp://HOST:PORT" and "modbus-tcp://HOST:PORT" (an optional '/' after the port) are network
// lines; any other name is a device. None for a network name that is malformed.
std::optional<LineAddress> parseLineAddress(std::string_view name);
