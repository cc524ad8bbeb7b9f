#pragma once

#include "PtyPeer.h"

#include <chrono>
#include <cstdint>
#include <string>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

// Reading what the program sent, at the far end of a pty, without waiting for the line to fall
// silent: a test waits for the very bytes it needs, so it is as quick as the line and still
// patient on a busy machine.

namespace peer_reads {

// Takes what the peer's end holds into `out` until `done(out)`, at most `maxMs`; false when it
// never was.
template <typename Done>
bool readUntil(PtyPeer& peer, std::string& out, Done done, int maxMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(maxMs);
    while (!done(out)) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
        if (left <= 0)
            return false;
        pollfd p{peer.masterFd(), POLLIN, 0};
        const int r = ::poll(&p, 1, static_cast<int>(left));
        if (r < 0 && errno != EINTR)
            return false;
        if (r <= 0 || !(p.revents & POLLIN))
            continue;
        char buf[4096];
        const ssize_t n = ::read(peer.masterFd(), buf, sizeof buf);
        if (n > 0)
            out.append(buf, static_cast<std::size_t>(n));
    }
    return true;
}

}  // namespace peer_reads

// The next frame the program sent: everything up to its CR LF, and whatever came with it (so a
// second frame sent at once shows too). What arrived when none ends within `maxMs`.
inline std::string receiveFrame(PtyPeer& peer, int maxMs = 5000)
{
    std::string text;
    peer_reads::readUntil(peer, text, [](const std::string& t) { return t.find("\r\n") != std::string::npos; }, maxMs);
    return text;
}

// The program's side of one line, opened before the program opens it (the program then keeps
// everyone else out), to tell what the program has sent so far: a mark written on this side goes
// out after everything written there before it, so once the mark has come through nothing the
// program sent earlier is still on its way.
class LineMark {
public:
    explicit LineMark(const std::string& slavePath)
        : fd_(::open(slavePath.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC))
    { }
    ~LineMark()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    LineMark(const LineMark&) = delete;
    LineMark& operator=(const LineMark&) = delete;

    // What the program sent on this line and `peer` has not read yet; "<no mark>" when the mark
    // could not be written or did not come through within `maxMs`.
    std::string sentSoFar(PtyPeer& peer, int maxMs = 5000) const
    {
        static const std::string kMark = "\x01line mark\x02";
        if (fd_ < 0 || ::write(fd_, kMark.data(), kMark.size()) != static_cast<ssize_t>(kMark.size()))
            return "<no mark>";
        std::string text;
        const auto marked = [](const std::string& t) { return t.find(kMark) != std::string::npos; };
        if (!peer_reads::readUntil(peer, text, marked, maxMs))
            return "<no mark>";
        text.erase(text.find(kMark), kMark.size());
        return text;
    }

private:
    int fd_ = -1;
};
