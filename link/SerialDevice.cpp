#include "SerialDevice.h"

#include "DescriptorIo.h"

// The kernel's termios2 (BOTHER rates, CMSPAR); <termios.h> would clash with it.
#include <asm/termbits.h>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

constexpr int kWriteWaitMs = 1000;

bool getState(int fd, termios2& state)
{
    return ::ioctl(fd, TCGETS2, &state) == 0;
}
bool setState(int fd, const termios2& state)
{
    return ::ioctl(fd, TCSETS2, &state) == 0;
}

}  // namespace

std::unique_ptr<SerialDevice> SerialDevice::open(const std::string& path, bool writeStateBack, int& error)
{
    // A bare name never reaches open(): it would be taken relative to the working folder.
    if (path.empty() || path.front() != '/') {
        error = ENOENT;
        return nullptr;
    }
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = errno;
        return nullptr;
    }
    auto refuse = [&](int reason) {
        ::close(fd);
        error = reason;
        return nullptr;
    };

    termios2 state{};
    if (!getState(fd, state))
        return refuse(errno);  // not a terminal: ENOTTY

    // Not shared: another holder's TIOCEXCL stops ordinary users in the kernel but not root, so
    // look at the flag as well before taking the line.
    int exclusive = 0;
    if (::ioctl(fd, TIOCGEXCL, &exclusive) == 0 && exclusive != 0)
        return refuse(EBUSY);
    if (::ioctl(fd, TIOCEXCL) != 0)
        return refuse(errno);

    // Raw at once: a line left in the tty defaults echoes and rewrites bytes, so even a port
    // whose settings the driver refuses must carry binary frames unchanged.
    makeRaw(state);
    setState(fd, state);
    error = 0;
    return std::unique_ptr<SerialDevice>(new SerialDevice(fd, writeStateBack));
}

SerialDevice::~SerialDevice()
{
    // The exclusive flag belongs to the tty, not to this descriptor: if another descriptor
    // keeps the tty alive, the flag would outlive us and lock our own next open out.
    ::ioctl(fd_, TIOCNXCL);
    ::close(fd_);
}

bool SerialDevice::configure(const LineSettings& settings)
{
    termios2 state{};
    if (!getState(fd_, state))
        return false;
    if (writeStateBack_)
        setState(fd_, state);

    applyLineSettings(settings, state);
    if (!setState(fd_, state))
        return false;

    // DTR off, RTS on: RS-485 adapters take RTS as "drive the line". Ptys have no modem lines.
    int dtr = TIOCM_DTR;
    int rts = TIOCM_RTS;
    ::ioctl(fd_, TIOCMBIC, &dtr);
    ::ioctl(fd_, TIOCMBIS, &rts);
    return true;
}

void SerialDevice::write(std::span<const std::uint8_t> bytes)
{
    writeWithin(fd_, bytes, kWriteWaitMs, false);
}

std::size_t SerialDevice::queuedBytes() const
{
    return queuedOn(fd_);
}

Bytes SerialDevice::readAvailable(std::size_t maxBytes)
{
    if (maxBytes == 0)
        return {};
    const std::size_t queued = queuedBytes();
    if (queued == 0)
        return {};
    // Only what is queued, at most maxBytes: the rest stays queued for the next read.
    Bytes buffer(std::min(queued, maxBytes));
    // The line discipline may hand over a queue in pieces (with a read threshold set it stops at
    // 64 bytes): read on until all that was queued is taken.
    std::size_t taken = 0;
    while (taken < buffer.size()) {
        const ssize_t n = ::read(fd_, buffer.data() + taken, buffer.size() - taken);
        if (n > 0) {
            taken += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        break;
    }
    buffer.resize(taken);
    return buffer;
}

void SerialDevice::setReadThreshold(std::size_t bytes)
{
    const auto threshold = static_cast<std::uint8_t>(std::clamp<std::size_t>(bytes, 1, 255));
    if (threshold == readThreshold_)
        return;
    termios2 state{};
    if (!getState(fd_, state))
        return;
    // With VTIME 0, poll() on a non-canonical tty reports it readable from VMIN bytes on.
    state.c_cc[VMIN] = threshold;
    if (setState(fd_, state))
        readThreshold_ = threshold;
}

bool SerialDevice::hungUp() const
{
    return descriptorHungUp(fd_);
}
