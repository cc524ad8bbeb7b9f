/*
 * Pushes bytes into a descriptor under one overall deadline, and asks the kernel about a
 * descriptor's state without reading from it. The functions share no state and treat a negative
 * descriptor as nothing to do. Failures are not reported: a write just stops early, and a failed
 * query answers zero or false.
 */
#include "DescriptorIo.h"

#include <cerrno>
#include <chrono>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

void writeWithin(int fd, std::span<const std::uint8_t> bytes, int waitMs, bool socket)
{
    if (fd < 0 || bytes.empty())
        return;
    using Clock = std::chrono::steady_clock;
    // Fixed once, so partial writes and interrupted waits share one budget instead of restarting
    // it.
    const auto deadline = Clock::now() + std::chrono::milliseconds(waitMs);
    std::size_t done = 0;
    while (done < bytes.size()) {
        const std::size_t left = bytes.size() - done;
        const ssize_t n = socket ? ::send(fd, bytes.data() + done, left, MSG_NOSIGNAL)
                                 : ::write(fd, bytes.data() + done, left);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            return;
        // The output queue is full: wait for room, but never past the deadline.
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (wait <= 0)
            return;
        pollfd p{fd, POLLOUT, 0};
        const int r = ::poll(&p, 1, static_cast<int>(wait));
        if (r < 0 && errno != EINTR)
            return;
        if (r > 0 && (p.revents & (POLLERR | POLLHUP | POLLNVAL)))
            return;
    }
}

std::size_t queuedOn(int fd)
{
    int queued = 0;
    if (fd < 0 || ::ioctl(fd, FIONREAD, &queued) != 0 || queued <= 0)
        return 0;
    return static_cast<std::size_t>(queued);
}

bool descriptorHungUp(int fd)
{
    if (fd < 0)
        return false;
    pollfd p{fd, POLLIN | POLLRDHUP, 0};
    // The zero timeout makes this a snapshot. Readable data alone does not count, but a far end
    // that closed does, even with its last bytes still unread.
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL | POLLRDHUP)) != 0;
}
