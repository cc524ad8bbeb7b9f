#include "SimLine.h"

#include "LineSettings.h"
#include "SimOptions.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace sim {

namespace {

void makeRaw(int fd)
{
    termios t{};
    if (tcgetattr(fd, &t) == 0) {
        cfmakeraw(&t);
        tcsetattr(fd, TCSANOW, &t);
    }
}

}  // namespace

SimLine::~SimLine()
{
    if (slaveKeepAlive_ >= 0)
        ::close(slaveKeepAlive_);
    if (master_ >= 0)
        ::close(master_);
}

bool SimLine::openPty(std::string& path)
{
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0)
        return false;
    const char* name = ptsname(master_);
    if (!name)
        return false;
    path = name;
    makeRaw(master_);
    // Holding the slave open ourselves keeps the pty alive (no hang-up, no busy poll) while
    // a client closes and reopens it; raw mode so that nothing is echoed back to us.
    slaveKeepAlive_ = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (slaveKeepAlive_ < 0)
        return false;
    makeRaw(slaveKeepAlive_);
    return true;
}

bool SimLine::openDevice(const std::string& path, std::uint8_t settings)
{
    if (!port_.open(path)) {
        errno = port_.lastOpenError();
        return false;
    }
    configure(settings);
    return true;
}

void SimLine::configure(std::uint8_t settings)
{
    const std::string text = lineSettingsText(settings);
    const auto parsed = parseSettingsText(text);
    if (port_.isOpen() && (!parsed || !port_.configure(*parsed)))
        std::fprintf(stderr, "qzv-sim: the device refused the line settings %s\n", text.c_str());
}

std::optional<LineSettings> SimLine::clientLine() const
{
    return isPty() ? lineSettingsOf(master_) : std::nullopt;
}

std::size_t SimLine::read(std::uint8_t* buffer, std::size_t capacity)
{
    if (!isPty()) {
        const Bytes bytes = port_.readAvailable(capacity);
        std::copy(bytes.begin(), bytes.end(), buffer);
        return bytes.size();
    }
    const ssize_t n = ::read(master_, buffer, capacity);
    return n > 0 ? static_cast<std::size_t>(n) : 0;
}

std::size_t SimLine::write(const std::uint8_t* bytes, std::size_t count)
{
    if (!isPty()) {
        port_.write({bytes, count});
        return count;
    }
    const ssize_t n = ::write(master_, bytes, count);
    if (n < 0)
        return (errno == EAGAIN || errno == EINTR) ? 0 : count;  // a dead line swallows them
    return static_cast<std::size_t>(n);
}

}  // namespace sim
