#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

// The program's end of a pty, watched without taking anything from it: a test that sent a reply
// waits until the bytes have reached the line before it fires the program's reply deadline. (The
// kernel hands pty bytes over asynchronously; on a busy machine a fixed pause is not enough.)
class LineWatch {
public:
    // Open it before the program opens the line: the program then keeps everyone else out.
    explicit LineWatch(const std::string& slavePath)
        : fd_(::open(slavePath.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC))
    { }
    ~LineWatch()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    LineWatch(const LineWatch&) = delete;
    LineWatch& operator=(const LineWatch&) = delete;

    // Waits until at least `count` bytes are there to be read, at most `maxMs`; false when they
    // did not all come.
    bool waitQueued(std::size_t count, int maxMs = 5000) const
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(maxMs);
        for (;;) {
            int queued = 0;
            if (fd_ < 0 || ::ioctl(fd_, FIONREAD, &queued) != 0)
                return false;
            if (queued >= 0 && static_cast<std::size_t>(queued) >= count)
                return true;
            if (std::chrono::steady_clock::now() >= end)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

private:
    int fd_ = -1;
};
