/*
 * Gives tests two kinds of serial partner: a pseudo-terminal whose master side the test drives
 * itself, and a simulator child process that prints the path of its own. Either path can be handed
 * to the program under test through the QZV_COMn environment variables. Setup failures throw
 * std::runtime_error, and the deadlines for sending, receiving and waiting for the path come from
 * a steady clock, so a change of wall-clock time does not move them.
 */
#include "PtyPeer.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Without raw mode the line discipline would echo input, translate CR and LF and act on control
// characters, so binary frames would arrive changed.
void makeRaw(int fd)
{
    termios t{};
    if (tcgetattr(fd, &t) == 0) {
        cfmakeraw(&t);
        tcsetattr(fd, TCSANOW, &t);
    }
}

long long nowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

PtyPeer::PtyPeer()
{
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0)
        throw std::runtime_error("cannot open a pseudo-terminal");
    const char* name = ptsname(master_);
    if (!name)
        throw std::runtime_error("pseudo-terminal has no slave name");
    // ptsname returns static storage that a later call may overwrite, hence the copy.
    slavePath_ = name;
    makeRaw(master_);
    // Raw mode on the slave too, and one descriptor kept open so that the master does not see a
    // hang-up between the program's Close and its next Open.
    slaveKeepAlive_ = open(name, O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (slaveKeepAlive_ >= 0)
        makeRaw(slaveKeepAlive_);
}

PtyPeer::~PtyPeer()
{
    if (slaveKeepAlive_ >= 0)
        close(slaveKeepAlive_);
    if (master_ >= 0)
        close(master_);
}

// The master is non-blocking, so a full buffer shows as EAGAIN: the loop pauses 1 ms and goes on
// from `done`, retrying for about 2 seconds at most.
void PtyPeer::send(const Bytes& bytes)
{
    std::size_t done = 0;
    const long long deadline = nowMs() + 2000;
    while (done < bytes.size() && nowMs() < deadline) {
        const ssize_t n = write(master_, bytes.data() + done, bytes.size() - done);
        if (n > 0)
            done += static_cast<std::size_t>(n);
        else if (n < 0 && errno != EAGAIN && errno != EINTR)
            throw std::runtime_error("write to pseudo-terminal failed");
        else
            usleep(1000);
    }
    tcdrain(master_);
}

void PtyPeer::send(const std::string& text)
{
    send(Bytes(text.begin(), text.end()));
}

Bytes PtyPeer::receive(int quietMs, int maxMs)
{
    Bytes out;
    const long long end = nowMs() + maxMs;
    for (;;) {
        const long long left = end - nowMs();
        if (left <= 0)
            break;
        pollfd p{master_, POLLIN, 0};
        // The first byte may take the whole time left; after that a gap of quietMs ends the reply.
        // With 50 and 2000, bytes arriving at 300 ms are returned at about 350 ms, and a first
        // byte at 1980 ms is followed by a wait of 20 ms, not 50.
        const int wait = out.empty() ? static_cast<int>(left) : std::min<int>(quietMs, static_cast<int>(left));
        const int r = poll(&p, 1, wait);
        if (r <= 0) {
            if (r < 0 && errno == EINTR)
                continue;
            if (!out.empty() || r == 0)
                break;
        }
        if (!(p.revents & POLLIN))
            break;
        std::uint8_t buf[4096];
        const ssize_t n = read(master_, buf, sizeof buf);
        if (n <= 0)
            break;
        out.insert(out.end(), buf, buf + n);
    }
    return out;
}

std::string PtyPeer::receiveText(int quietMs, int maxMs)
{
    const Bytes b = receive(quietMs, maxMs);
    return std::string(b.begin(), b.end());
}

SimProcess::SimProcess(const std::vector<std::string>& args)
{
    const char* program = std::getenv("QZV_SIM");
    if (!program || !*program)
        throw std::runtime_error("QZV_SIM does not name the simulator");
    int out[2];
    if (pipe(out) != 0)
        throw std::runtime_error("pipe failed");
    pid_ = fork();
    if (pid_ < 0)
        throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program));
        for (const auto& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(program, argv.data());
        // _exit leaves out the exit handlers and stdio buffers that the child inherited from the
        // test program.
        _exit(127);
    }
    // If the parent kept this write end, a child that died early would not show as a hang-up on
    // the read end.
    close(out[1]);
    // The first line of the simulator's output is the path of its pty.
    char c;
    pollfd p{out[0], POLLIN, 0};
    const long long deadline = nowMs() + 10000;
    while (nowMs() < deadline && poll(&p, 1, 100) >= 0) {
        if (!(p.revents & (POLLIN | POLLHUP)))
            continue;
        if (read(out[0], &c, 1) != 1 || c == '\n')
            break;
        path_ += c;
    }
    close(out[0]);
    // A constructor that throws gets no destructor call, so the child is ended and reaped here.
    if (path_.empty()) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        throw std::runtime_error("the simulator did not print its device path");
    }
}

SimProcess::~SimProcess()
{
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
}

void mapComPort(int n, const std::string& path)
{
    const std::string name = "QZV_COM" + std::to_string(n);
    if (path.empty())
        unsetenv(name.c_str());
    else
        setenv(name.c_str(), path.c_str(), 1);
}

void clearComPorts()
{
    for (int n = 1; n <= 8; ++n)
        mapComPort(n, "/nonexistent/qzv-test-no-port");
}
