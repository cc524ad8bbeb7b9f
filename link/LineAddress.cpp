/*
 * Splits a port name into a kind and either a device path or a host and port. The scheme prefix
 * picks the branch: a name with neither prefix is kept whole as a device and cannot fail, while
 * the rest of a network name goes through parseHostPort. A piece that does not fit gives nullopt,
 * so a caller never sees a half-filled address.
 */
#include "LineAddress.h"

#include <algorithm>
#include <charconv>

namespace {

bool hostCharacter(char c, bool bracketed)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-'
        || c == '_' || (bracketed && c == ':');
}

}  // namespace

std::optional<HostPort> parseHostPort(std::string_view text, bool zeroPortAllowed)
{
    std::string_view host;
    std::string_view rest;
    const bool bracketed = !text.empty() && text.front() == '[';
    if (bracketed) {
        const std::size_t close = text.find(']');
        // "[::1]:502" has its ']' at index 4: the host is the 3 characters "::1", the rest ":502".
        if (close == std::string_view::npos)
            return std::nullopt;
        host = text.substr(1, close - 1);
        rest = text.substr(close + 1);
    } else {
        // Splitting at the last colon leaves any earlier one in the host, where hostCharacter
        // refuses it: "::1:502" without brackets is no address.
        const std::size_t colon = text.rfind(':');
        if (colon == std::string_view::npos)
            return std::nullopt;
        host = text.substr(0, colon);
        rest = text.substr(colon);
    }
    if (host.empty() || rest.size() < 2 || rest.front() != ':'
        || !std::all_of(host.begin(), host.end(), [&](char c) { return hostCharacter(c, bracketed); }))
        return std::nullopt;
    const std::string_view digits = rest.substr(1);
    if (digits.size() > 5 || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    // At most five digits get here, so the value is 99999 at worst and from_chars cannot overflow.
    unsigned port = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), port);
    if (port > 65535 || (port == 0 && !zeroPortAllowed))
        return std::nullopt;
    return HostPort{std::string(host), static_cast<std::uint16_t>(port)};
}

std::optional<LineAddress> parseLineAddress(std::string_view name)
{
    LineAddress address;
    std::string_view rest;
    if (name.starts_with(kRawTcpScheme)) {
        address.kind = LineAddress::Kind::RawTcp;
        rest = name.substr(kRawTcpScheme.size());
    } else if (name.starts_with(kModbusTcpScheme)) {
        address.kind = LineAddress::Kind::ModbusTcp;
        rest = name.substr(kModbusTcpScheme.size());
    } else {
        address.device = std::string(name);
        return address;
    }
    // Just one slash goes; a second would stay in the port and fail the digit check.
    if (rest.ends_with('/'))
        rest.remove_suffix(1);
    const auto endpoint = parseHostPort(rest);
    if (!endpoint)
        return std::nullopt;
    address.endpoint = *endpoint;
    return address;
}
