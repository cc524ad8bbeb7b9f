#include "TcpLine.h"

#include "DescriptorIo.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kWriteWaitMs = 1000;

using SteadyClock = std::chrono::steady_clock;

// One address tried until `deadline`: the connected descriptor, or -1 with `error` set.
int connectTo(const addrinfo& address, SteadyClock::time_point deadline, int& error)
{
    const int fd = ::socket(address.ai_family, address.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, address.ai_protocol);
    if (fd < 0) {
        error = errno;
        return -1;
    }
    auto fail = [&](int reason) {
        ::close(fd);
        error = reason;
        return -1;
    };
    if (::connect(fd, address.ai_addr, address.ai_addrlen) != 0) {
        if (errno != EINPROGRESS)
            return fail(errno);
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now());
            if (left.count() <= 0)
                return fail(ETIMEDOUT);
            pollfd p{fd, POLLOUT, 0};
            const int r = ::poll(&p, 1, static_cast<int>(left.count()));
            if (r < 0 && errno == EINTR)
                continue;
            if (r < 0)
                return fail(errno);
            if (r > 0)
                break;
        }
        int result = 0;
        socklen_t length = sizeof result;
        if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &result, &length) != 0)
            return fail(errno);
        if (result != 0)
            return fail(result);
    }
    // A request is one small write: sent at once, not held back to be joined with the next.
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return fd;
}

// What the system's resolver is asked, kept where the resolver's own thread can use it as long
// as it works on it.
struct Lookup {
    std::string host;
    std::string service;
    addrinfo hints{};
    gaicb request{};
};

// Lookups given up at their deadline that the resolver would not cancel: it still writes into
// them, so they stay (a few bytes for each DNS server that never answered).
void abandon(std::unique_ptr<Lookup> lookup)
{
    static std::mutex guard;
    static std::vector<std::unique_ptr<Lookup>> lookups;
    const std::lock_guard lock(guard);
    lookups.push_back(std::move(lookup));
}

// The addresses of `endpoint` by `deadline`: 0 and `found` to be freed, an errno (ETIMEDOUT when a
// DNS server did not answer in time, which would otherwise hold the open for many seconds) or a
// negative getaddrinfo code.
int resolve(const HostPort& endpoint, SteadyClock::time_point deadline, addrinfo*& found)
{
    auto lookup = std::make_unique<Lookup>();
    lookup->host = endpoint.host;
    lookup->service = std::to_string(endpoint.port);
    lookup->hints.ai_family = AF_UNSPEC;
    lookup->hints.ai_socktype = SOCK_STREAM;
    // Not AI_ADDRCONFIG: on a machine whose only interface is the loopback it refuses the loopback
    // too; each address given is tried in turn anyway.
    lookup->hints.ai_flags = AI_NUMERICSERV;
    auto status = [](int code) { return code == EAI_SYSTEM ? errno : code; };

    // An address needs no resolver: answered at once, without a thread.
    addrinfo numeric = lookup->hints;
    numeric.ai_flags |= AI_NUMERICHOST;
    const int direct = ::getaddrinfo(lookup->host.c_str(), lookup->service.c_str(), &numeric, &found);
    if (direct != EAI_NONAME)
        return status(direct);

    lookup->request.ar_name = lookup->host.c_str();
    lookup->request.ar_service = lookup->service.c_str();
    lookup->request.ar_request = &lookup->hints;
    gaicb* requests[] = {&lookup->request};
    if (const int started = ::getaddrinfo_a(GAI_NOWAIT, requests, 1, nullptr); started != 0)
        return status(started);
    for (;;) {
        const auto left = std::max(std::chrono::nanoseconds(0), deadline - SteadyClock::now());
        const timespec wait{static_cast<time_t>(left.count() / 1000000000), static_cast<long>(left.count() % 1000000000)};
        const int waited = ::gai_suspend(requests, 1, &wait);
        if (waited == EAI_INTR)
            continue;
        if (waited == EAI_AGAIN && ::gai_error(&lookup->request) == EAI_INPROGRESS) {
            if (::gai_cancel(&lookup->request) != EAI_CANCELED)
                abandon(std::move(lookup));
            return ETIMEDOUT;
        }
        break;
    }
    if (const int result = ::gai_error(&lookup->request); result != 0)
        return status(result);
    found = lookup->request.ar_result;
    return 0;
}

}  // namespace

std::unique_ptr<TcpLine> TcpLine::connect(const HostPort& endpoint, std::chrono::milliseconds timeout, int& error)
{
    const auto deadline = SteadyClock::now() + timeout;
    addrinfo* found = nullptr;
    if (const int resolved = resolve(endpoint, deadline, found); resolved != 0) {
        error = resolved;
        return nullptr;
    }
    error = ETIMEDOUT;
    int fd = -1;
    for (const addrinfo* a = found; a && fd < 0 && SteadyClock::now() < deadline; a = a->ai_next)
        fd = connectTo(*a, deadline, error);
    ::freeaddrinfo(found);
    if (fd < 0)
        return nullptr;
    error = 0;
    return std::unique_ptr<TcpLine>(new TcpLine(fd));
}

TcpLine::~TcpLine()
{
    ::close(fd_);
}

void TcpLine::write(std::span<const std::uint8_t> bytes)
{
    writeWithin(fd_, bytes, kWriteWaitMs, true);
}

std::size_t TcpLine::queuedBytes() const
{
    return queuedOn(fd_);
}

Bytes TcpLine::readAvailable(std::size_t maxBytes)
{
    Bytes buffer(std::min(maxBytes, std::max<std::size_t>(queuedBytes(), 1)));
    std::size_t taken = 0;
    while (taken < buffer.size()) {
        const ssize_t n = ::recv(fd_, buffer.data() + taken, buffer.size() - taken, MSG_DONTWAIT);
        if (n > 0) {
            taken += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // End of stream, or a connection reset: nothing will come again.
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
            closedByPeer_ = true;
        break;
    }
    buffer.resize(taken);
    return buffer;
}

void TcpLine::setReadThreshold(std::size_t bytes)
{
    const int threshold = static_cast<int>(std::clamp<std::size_t>(bytes, 1, 255));
    if (threshold == readThreshold_)
        return;
    if (::setsockopt(fd_, SOL_SOCKET, SO_RCVLOWAT, &threshold, sizeof threshold) == 0)
        readThreshold_ = threshold;
}

bool TcpLine::hungUp() const
{
    return closedByPeer_ || descriptorHungUp(fd_);
}
