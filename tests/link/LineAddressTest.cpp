/*
 * Checks how typed text becomes the address of a line: a local device, a raw TCP endpoint or a
 * Modbus TCP endpoint. The scheme prefix picks the kind, and a name without one is kept whole as a
 * device path. What follows a network scheme must be a host and port, judged strictly, and failure
 * is an empty optional, not a partly filled address. The second test calls parseHostPort directly,
 * since its flag for port 0 cannot be reached through the text of a line.
 */
#include "LineAddress.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using Kind = LineAddress::Kind;

// Leaves kind and endpoint at their defaults, so comparing with it also demands that a device name
// fills in no endpoint.
std::optional<LineAddress> device(const std::string& path)
{
    LineAddress a;
    a.device = path;
    return a;
}

// Leaves device at its default, so a network address that also stored its text there would fail
// the comparison.
std::optional<LineAddress> network(Kind kind, const std::string& host, std::uint16_t port)
{
    LineAddress a;
    a.kind = kind;
    a.endpoint = HostPort{host, port};
    return a;
}

} // namespace

TEST(LineAddress, NamesOfLines)
{
    struct Case {
        const char* name;
        std::optional<LineAddress> expected;
    };
    // One slash may follow the port, but a second slash or a path is refused. Ports run from 1 to
    // 65535 in plain digits, without sign or space. An IPv6 host needs brackets, as in "::1:502"
    // the port could not be told from the address, and the brackets are stripped from the stored
    // host.
    const Case cases[] = {
        {"/dev/ttyUSB0", device("/dev/ttyUSB0")},
        {"/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A1-if00-port0",
         device("/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A1-if00-port0")},
        // A relative name with a colon in it is still a file.
        {"ttyS0:1", device("ttyS0:1")},

        {"tcp://127.0.0.1:4001", network(Kind::RawTcp, "127.0.0.1", 4001)},
        {"tcp://moxa-1.plant_net:950/", network(Kind::RawTcp, "moxa-1.plant_net", 950)},
        {"tcp://localhost:65535", network(Kind::RawTcp, "localhost", 65535)},
        {"tcp://host:1", network(Kind::RawTcp, "host", 1)},
        {"modbus-tcp://gateway.local:502", network(Kind::ModbusTcp, "gateway.local", 502)},
        {"modbus-tcp://127.0.0.1:502/", network(Kind::ModbusTcp, "127.0.0.1", 502)},
        {"tcp://[::1]:4001", network(Kind::RawTcp, "::1", 4001)},
        {"modbus-tcp://[::1]:502/", network(Kind::ModbusTcp, "::1", 502)},

        {"tcp://", std::nullopt},
        {"modbus-tcp://", std::nullopt},
        {"tcp://host", std::nullopt},
        {"tcp://host:", std::nullopt},
        {"tcp://host:/", std::nullopt},
        {"tcp://host:502//", std::nullopt},
        {"tcp://host:502/path", std::nullopt},
        {"tcp://host:0", std::nullopt},
        {"tcp://host:65536", std::nullopt},
        {"tcp://host:99999", std::nullopt},
        {"tcp://host:100000", std::nullopt},
        {"tcp://host:5o2", std::nullopt},
        {"tcp://host:+502", std::nullopt},
        {"tcp://host:-1", std::nullopt},
        {"tcp://host: 502", std::nullopt},
        {"tcp://:502", std::nullopt},
        {"tcp://[]:502", std::nullopt},
        {"tcp://ho st:502", std::nullopt},
        {"tcp://user@host:502", std::nullopt},
        {"tcp://host/x:502", std::nullopt},
        {"tcp://::1:502", std::nullopt},
        {"tcp://[::1]502", std::nullopt},
        {"tcp://[::1:502", std::nullopt},
        {"tcp://[::1]:", std::nullopt},
        {"tcp://[::1]:0", std::nullopt},
        {"tcp://[::1/64]:502", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto parsed = parseLineAddress(c.name);
        // Has to be an ASSERT: the lines below dereference both optionals, which is valid only
        // when both hold a value. Rows where both are empty are finished here.
        ASSERT_EQ(parsed.has_value(), c.expected.has_value()) << c.name;
        if (!parsed)
            continue;
        EXPECT_EQ(parsed->kind, c.expected->kind) << c.name;
        // isNetwork must agree with kind for each accepted name, so a new kind of network line
        // needs no change here.
        EXPECT_EQ(parsed->isNetwork(), c.expected->kind != Kind::Device) << c.name;
        EXPECT_EQ(parsed->device, c.expected->device) << c.name;
        EXPECT_EQ(parsed->endpoint, c.expected->endpoint) << c.name;
    }
}

// Port 0 only for a listener, which asks for it: a line always connects to a real port.
TEST(LineAddress, ZeroPortOnlyWhenAllowed)
{
    struct Case {
        const char* text;
        bool zeroPortAllowed;
        std::optional<HostPort> expected;
    };
    // The flag affects port 0 alone: 5020 passes either way, and a missing port or host fails even
    // when zero is allowed. 4294967296 is 2 to the power 32, which wraps to 0 in 32 bits, and the
    // twenty nines overflow 64 bits too. "000502" is refused although its value is in range, so
    // leading zeros cannot stretch the port text to six digits.
    const Case cases[] = {
        {"127.0.0.1:0", true, HostPort{"127.0.0.1", 0}},
        {"127.0.0.1:0", false, std::nullopt},
        {"[::]:0", true, HostPort{"::", 0}},
        {"[::]:0", false, std::nullopt},
        {"0.0.0.0:5020", true, HostPort{"0.0.0.0", 5020}},
        {"0.0.0.0:5020", false, HostPort{"0.0.0.0", 5020}},
        {"127.0.0.1:", true, std::nullopt},
        {":0", true, std::nullopt},
        {"127.0.0.1:65536", true, std::nullopt},
        // Too many digits to be read as a number must not pass as port 0.
        {"127.0.0.1:4294967296", true, std::nullopt},
        {"127.0.0.1:99999999999999999999", true, std::nullopt},
        {"127.0.0.1:000502", false, std::nullopt},
    };
    // Comparing optionals checks presence and value together, so no separate test for an empty
    // result is needed.
    for (const auto& c : cases)
        EXPECT_EQ(parseHostPort(c.text, c.zeroPortAllowed), c.expected)
            << c.text << (c.zeroPortAllowed ? " (zero allowed)" : "");
}
