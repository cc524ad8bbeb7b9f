#include "SerialPort.h"

#include "ComPorts.h"

// The kernel's termios2 (BOTHER rates, CMSPAR); <termios.h> would clash with it.
#include <asm/termbits.h>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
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

SerialPort::SerialPort(bool writeStateBack) : writeStateBack_(writeStateBack)
{ }

SerialPort::~SerialPort()
{
    close();
}

bool SerialPort::open(const std::string& portName)
{
    // A descriptor still open here would leak and keep its device locked for the rest of the
    // program; the callers close first, this only guards against a slip.
    close();

    const std::string path = portName.rfind('/', 0) == 0 ? portName : ComPorts::devicePath(portName);
    // "НЕТ", an unmapped COMn or any other bare name never reaches open(): it would be taken
    // relative to the working folder.
    if (path.empty() || path.front() != '/') {
        lastOpenError_ = ENOENT;
        return false;
    }

    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        lastOpenError_ = errno;
        return false;
    }
    auto refuse = [&](int error) {
        ::close(fd);
        lastOpenError_ = error;
        return false;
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

    fd_ = fd;
    readThreshold_ = 0;
    lastOpenError_ = 0;
    devicePath_ = path;
    return true;
}

bool SerialPort::configure(const LineSettings& settings)
{
    if (fd_ < 0)
        return false;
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

void SerialPort::write(std::span<const std::uint8_t> bytes)
{
    if (fd_ < 0 || bytes.empty())
        return;
    const std::size_t count = bytes.size();
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(kWriteWaitMs);
    std::size_t done = 0;
    while (done < count) {
        const ssize_t n = ::write(fd_, bytes.data() + done, count - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            return;
        // The output queue is full: wait for room, but never past the deadline. What the driver
        // has not taken by then is dropped; the caller's reply deadline reports the silence.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return;
        pollfd p{fd_, POLLOUT, 0};
        const int r = ::poll(&p, 1, static_cast<int>(left));
        if (r < 0 && errno != EINTR)
            return;
        if (r > 0 && (p.revents & (POLLERR | POLLHUP | POLLNVAL)))
            return;
    }
}

std::size_t SerialPort::queuedBytes() const
{
    int queued = 0;
    if (fd_ < 0 || ::ioctl(fd_, FIONREAD, &queued) != 0 || queued <= 0)
        return 0;
    return static_cast<std::size_t>(queued);
}

Bytes SerialPort::readAvailable(std::size_t maxBytes)
{
    if (fd_ < 0 || maxBytes == 0)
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

void SerialPort::setReadThreshold(std::size_t bytes)
{
    const auto threshold = static_cast<std::uint8_t>(std::clamp<std::size_t>(bytes, 1, 255));
    if (fd_ < 0 || threshold == readThreshold_)
        return;
    termios2 state{};
    if (!getState(fd_, state))
        return;
    // With VTIME 0, poll() on a non-canonical tty reports it readable from VMIN bytes on.
    state.c_cc[VMIN] = threshold;
    if (setState(fd_, state))
        readThreshold_ = threshold;
}

bool SerialPort::hungUp() const
{
    if (fd_ < 0)
        return false;
    pollfd p{fd_, POLLIN, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

void SerialPort::close()
{
    if (fd_ < 0)
        return;
    // The exclusive flag belongs to the tty, not to this descriptor: if another descriptor
    // keeps the tty alive, the flag would outlive us and lock our own next open out.
    ::ioctl(fd_, TIOCNXCL);
    ::close(fd_);
    fd_ = -1;
    devicePath_.clear();
}
