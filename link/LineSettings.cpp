#include "LineSettings.h"

// The kernel's termios2 and its BOTHER/CMSPAR flags; <termios.h> must stay out of this file,
// as its struct termios clashes with the kernel's.
#include <asm/termbits.h>

#include <cstdint>
#include <sys/ioctl.h>

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

std::optional<Parity> parseParity(const std::string& text)
{
    // The Russian words first: "НЕЧЕТ" and "НЕТ" both start with the Cyrillic Н, not N.
    if (text == "НЕТ")
        return Parity::None;
    if (text == "НЕЧЕТ")
        return Parity::Odd;
    if (text == "ЧЕТ")
        return Parity::Even;
    if (text.empty())
        return std::nullopt;
    switch (text.front()) {
    case 'E':
        return Parity::Even;
    case 'M':
        return Parity::Mark;
    case 'N':
        return Parity::None;
    case 'O':
        return Parity::Odd;
    case 'S':
        return Parity::Space;
    default:
        return std::nullopt;
    }
}

struct Rate {
    unsigned baud;
    unsigned code;
};

// The rates the kernel knows by code; every other rate is given as a number through BOTHER.
constexpr Rate kRates[] = {
    {50, B50},           {75, B75},           {110, B110},         {134, B134},         {150, B150},
    {200, B200},         {300, B300},         {600, B600},         {1200, B1200},       {1800, B1800},
    {2400, B2400},       {4800, B4800},       {9600, B9600},       {19200, B19200},     {38400, B38400},
    {57600, B57600},     {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000}, {1500000, B1500000},
    {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000}, {3500000, B3500000}, {4000000, B4000000},
};

}  // namespace

std::optional<LineSettings> parseSettingsText(const std::string& text)
{
    std::string s;
    s.reserve(text.size());
    for (char c : text) {
        if (c != ' ')
            s.push_back(c);
    }

    const auto comma1 = s.find(',');
    if (comma1 == std::string::npos)
        return std::nullopt;
    const auto comma2 = s.find(',', comma1 + 1);
    if (comma2 == std::string::npos)
        return std::nullopt;

    LineSettings out;

    // Baud: the leading digits of the first field.
    std::uint64_t baud = 0;
    std::size_t i = 0;
    for (; i < comma1 && isDigit(s[i]); ++i) {
        baud = baud * 10 + static_cast<unsigned>(s[i] - '0');
        if (baud > 0xFFFFFFFFu)
            return std::nullopt;
    }
    // No digits, or a rate of 0, which on a Linux line means "hang up".
    if (i == 0 || baud == 0)
        return std::nullopt;
    out.baud = static_cast<unsigned>(baud);

    const auto parity = parseParity(s.substr(comma1 + 1, comma2 - comma1 - 1));
    if (!parity)
        return std::nullopt;
    out.parity = *parity;

    // Data bits: the one character after the second comma, then the third comma.
    const std::size_t dataAt = comma2 + 1;
    if (dataAt + 1 >= s.size() || !isDigit(s[dataAt]) || s[dataAt + 1] != ',')
        return std::nullopt;
    out.dataBits = s[dataAt] - '0';
    if (out.dataBits < 5 || out.dataBits > 8)
        return std::nullopt;

    const std::string stop = s.substr(dataAt + 2);
    if (stop == "1")
        out.stopBits = StopBits::One;
    else if (stop == "1.5")
        out.stopBits = StopBits::OneAndHalf;
    else if (stop == "2")
        out.stopBits = StopBits::Two;
    else
        return std::nullopt;
    return out;
}

long characterTimeMicros(const LineSettings& settings)
{
    const long baud = settings.baud > 0 ? static_cast<long>(settings.baud) : 9600;
    // In half bits, so that 1.5 stop bits stay exact.
    const long stopHalfBits = settings.stopBits == StopBits::One ? 2
        : settings.stopBits == StopBits::OneAndHalf              ? 3
                                                                 : 4;
    const long halfBits = 2 * (1 + settings.dataBits + (settings.parity == Parity::None ? 0 : 1)) + stopHalfBits;
    return (halfBits * 500000L + baud / 2) / baud;
}

void applyLineSettings(const LineSettings& settings, termios2& state)
{
    state.c_cflag &= ~static_cast<tcflag_t>(CBAUD | CIBAUD | CSIZE | PARENB | PARODD | CMSPAR | CSTOPB);

    unsigned code = BOTHER;
    for (const Rate& r : kRates) {
        if (r.baud == settings.baud) {
            code = r.code;
            break;
        }
    }
    // CIBAUD stays 0: the input speed follows the output speed.
    state.c_cflag |= code;
    state.c_ispeed = settings.baud;
    state.c_ospeed = settings.baud;

    switch (settings.dataBits) {
    case 5:
        state.c_cflag |= CS5;
        break;
    case 6:
        state.c_cflag |= CS6;
        break;
    case 7:
        state.c_cflag |= CS7;
        break;
    default:
        state.c_cflag |= CS8;
        break;
    }

    switch (settings.parity) {
    case Parity::None:
        break;
    case Parity::Odd:
        state.c_cflag |= PARENB | PARODD;
        break;
    case Parity::Even:
        state.c_cflag |= PARENB;
        break;
    // With CMSPAR the parity bit is constant: PARODD makes it 1 (mark), without it 0 (space).
    case Parity::Mark:
        state.c_cflag |= PARENB | CMSPAR | PARODD;
        break;
    case Parity::Space:
        state.c_cflag |= PARENB | CMSPAR;
        break;
    }

    if (settings.stopBits != StopBits::One)
        state.c_cflag |= CSTOPB;
}

std::optional<LineSettings> lineSettingsOf(int fd)
{
    termios2 state{};
    if (::ioctl(fd, TCGETS2, &state) != 0)
        return std::nullopt;
    LineSettings settings;
    settings.baud = state.c_ospeed;
    switch (state.c_cflag & CSIZE) {
    case CS5:
        settings.dataBits = 5;
        break;
    case CS6:
        settings.dataBits = 6;
        break;
    case CS7:
        settings.dataBits = 7;
        break;
    default:
        settings.dataBits = 8;
        break;
    }
    if (state.c_cflag & PARENB) {
        const bool odd = state.c_cflag & PARODD;
        settings.parity = state.c_cflag & CMSPAR ? (odd ? Parity::Mark : Parity::Space) : (odd ? Parity::Odd : Parity::Even);
    }
    settings.stopBits = state.c_cflag & CSTOPB ? StopBits::Two : StopBits::One;
    return settings;
}

void makeRaw(termios2& state)
{
    state.c_iflag &=
        ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY);
    state.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    state.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    state.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CRTSCTS);
    state.c_cflag |= CS8 | CREAD | CLOCAL;
    state.c_cc[VMIN] = 0;
    state.c_cc[VTIME] = 0;
}
