#include "SimLine.h"

#include "LineSettings.h"
#include "SimOptions.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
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
    if (listener_ >= 0)
        ::close(listener_);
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

bool SimLine::listenTcp(const HostPort& at, std::string_view scheme, std::string& name)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV | AI_PASSIVE;
    addrinfo* found = nullptr;
    if (const int resolved = ::getaddrinfo(at.host.c_str(), std::to_string(at.port).c_str(), &hints, &found);
        resolved != 0) {
        errno = resolved == EAI_SYSTEM ? errno : EADDRNOTAVAIL;
        return false;
    }
    for (const addrinfo* a = found; a && listener_ < 0; a = a->ai_next) {
        const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0)
            continue;
        // A simulator restarted at once must get its port back while the old connection waits out
        // its TIME_WAIT.
        const int on = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        if (::bind(fd, a->ai_addr, a->ai_addrlen) == 0 && ::listen(fd, 4) == 0) {
            listener_ = fd;
        } else {
            const int error = errno;
            ::close(fd);
            errno = error;
        }
    }
    ::freeaddrinfo(found);
    if (listener_ < 0)
        return false;

    sockaddr_storage bound{};
    socklen_t length = sizeof bound;
    char host[NI_MAXHOST];
    char port[NI_MAXSERV];
    if (::getsockname(listener_, reinterpret_cast<sockaddr*>(&bound), &length) != 0
        || ::getnameinfo(reinterpret_cast<sockaddr*>(&bound), length, host, sizeof host, port, sizeof port,
                         NI_NUMERICHOST | NI_NUMERICSERV) != 0)
        return false;
    const bool v6 = bound.ss_family == AF_INET6;
    name = std::string(scheme) + (v6 ? "[" : "") + host + (v6 ? "]" : "") + ":" + port;
    return true;
}

bool SimLine::acceptClient()
{
    const int client = ::accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (client < 0)
        return false;
    if (master_ >= 0)
        ::close(master_);
    master_ = client;
    // Replies go out as the line gives them, not held back to be joined.
    const int on = 1;
    ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return true;
}

void SimLine::dropClient()
{
    if (master_ >= 0)
        ::close(master_);
    master_ = -1;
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
    // A network client sets no line: its server owns the line, set as the transducer is.
    return isPty() ? lineSettingsOf(master_) : std::nullopt;
}

std::size_t SimLine::read(std::uint8_t* buffer, std::size_t capacity)
{
    if (isNetwork()) {
        if (master_ < 0)
            return 0;
        const ssize_t n = ::recv(master_, buffer, capacity, MSG_DONTWAIT);
        // The client went away: the line waits for the next one.
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR))
            dropClient();
        return n > 0 ? static_cast<std::size_t>(n) : 0;
    }
    if (master_ < 0) {
        const Bytes bytes = port_.readAvailable(capacity);
        std::copy(bytes.begin(), bytes.end(), buffer);
        return bytes.size();
    }
    const ssize_t n = ::read(master_, buffer, capacity);
    return n > 0 ? static_cast<std::size_t>(n) : 0;
}

std::size_t SimLine::write(const std::uint8_t* bytes, std::size_t count)
{
    if (isNetwork()) {
        // Nobody connected: the bytes go nowhere, as on a line without a listener.
        if (master_ < 0)
            return count;
        const ssize_t n = ::send(master_, bytes, count, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n >= 0)
            return static_cast<std::size_t>(n);
        if (errno == EAGAIN || errno == EINTR)
            return 0;
        dropClient();
        return count;
    }
    if (master_ < 0) {
        port_.write({bytes, count});
        return count;
    }
    const ssize_t n = ::write(master_, bytes, count);
    if (n < 0)
        return (errno == EAGAIN || errno == EINTR) ? 0 : count;  // a dead line swallows them
    return static_cast<std::size_t>(n);
}

}  // namespace sim
