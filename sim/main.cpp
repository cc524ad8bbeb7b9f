// qzv-sim: one simulated QZV transducer on a pseudo-terminal or a serial device.
#include "SerialPort.h"
#include "SimEngine.h"

#include <QSaveFile>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace {

volatile std::sig_atomic_t stopRequested = 0;

void onStopSignal(int)
{
    stopRequested = 1;
}

using Micros = long long;

Micros nowMicros()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<Micros>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

void makeRaw(int fd)
{
    termios t{};
    if (tcgetattr(fd, &t) == 0) {
        cfmakeraw(&t);
        tcsetattr(fd, TCSANOW, &t);
    }
}

// Local time of day with milliseconds, as the frames log stamps its lines.
std::string timeStamp()
{
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    tm local{};
    localtime_r(&ts.tv_sec, &local);
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d.%03ld", local.tm_hour, local.tm_min, local.tm_sec,
                  ts.tv_nsec / 1000000);
    return text;
}

// The line the transducer sits on: the master side of its own pty, or a serial device.
class Line {
public:
    ~Line()
    {
        if (slaveKeepAlive_ >= 0)
            close(slaveKeepAlive_);
        if (master_ >= 0)
            close(master_);
    }

    bool openPty(std::string& path)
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
        slaveKeepAlive_ = open(name, O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (slaveKeepAlive_ < 0)
            return false;
        makeRaw(slaveKeepAlive_);
        return true;
    }

    bool openDevice(const std::string& path, std::uint8_t settings)
    {
        if (!port_.open(path)) {
            errno = port_.lastOpenError();
            return false;
        }
        configure(settings);
        return true;
    }

    void configure(std::uint8_t settings)
    {
        const auto parsed = parseSettingsText(sim::lineSettingsText(settings));
        if (port_.isOpen() && (!parsed || !port_.configure(*parsed)))
            std::fprintf(stderr, "qzv-sim: the device refused the line settings %s\n",
                         sim::lineSettingsText(settings).c_str());
    }

    bool isPty() const { return master_ >= 0; }
    int fd() const { return master_; }

    std::size_t read(std::uint8_t* buffer, std::size_t capacity)
    {
        if (!isPty()) {
            const Bytes bytes = port_.readAvailable(capacity);
            std::copy(bytes.begin(), bytes.end(), buffer);
            return bytes.size();
        }
        const ssize_t n = ::read(master_, buffer, capacity);
        return n > 0 ? static_cast<std::size_t>(n) : 0;
    }

    // Bytes taken by the line; the rest waits for the next chance.
    std::size_t write(const std::uint8_t* bytes, std::size_t count)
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

private:
    int master_ = -1;
    int slaveKeepAlive_ = -1;
    SerialPort port_;
};

// One piece of a reply waiting for its time on the line.
struct Outgoing {
    Micros due = 0;
    Bytes bytes;
    long characterMicros = 0;
    std::string logLine;                     // first piece of a frame: its log line
    std::optional<std::uint8_t> newSettings; // last piece of a write echo
    // Progress once started.
    bool started = false;
    Micros startedAt = 0;
    std::size_t sent = 0;
};

class FramesLog {
public:
    bool open(const std::string& path)
    {
        file_ = std::fopen(path.c_str(), "a");
        return file_ != nullptr;
    }
    ~FramesLog()
    {
        if (file_)
            std::fclose(file_);
    }
    void line(char direction, const std::string& text)
    {
        if (!file_)
            return;
        std::fprintf(file_, "%s %c %s\n", timeStamp().c_str(), direction, text.c_str());
        std::fflush(file_);
    }

private:
    std::FILE* file_ = nullptr;
};

bool saveConfiguration(const sim::Transducer& transducer, const std::string& path)
{
    QSaveFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = sim::configurationFile(transducer);
    return file.write(bytes) == bytes.size() && file.commit();
}

constexpr Micros kIdleGapMicros = 50000;   // quiet time after which a partial RTU frame is noise
constexpr Micros kDevicePollMicros = 5000; // a serial device is read through SerialPort, polled
constexpr Micros kHangUpPauseMicros = 100000;
constexpr std::size_t kMaxQueuedPieces = 64;

int run(const sim::SimOptions& options)
{
    Line line;
    std::string path;
    if (options.device.empty()) {
        if (!line.openPty(path)) {
            std::fprintf(stderr, "qzv-sim: cannot open a pseudo-terminal: %s\n", std::strerror(errno));
            return 1;
        }
    } else {
        path = options.device;
        if (!line.openDevice(path, options.setup.settings.linkSettings)) {
            std::fprintf(stderr, "qzv-sim: cannot open %s: %s\n", path.c_str(), std::strerror(errno));
            return 1;
        }
    }

    bool linked = false;
    if (!options.link.empty()) {
        struct stat st{};
        // A link left behind by an earlier run is replaced; anything else is not ours to remove.
        if (lstat(options.link.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
            unlink(options.link.c_str());
        if (symlink(path.c_str(), options.link.c_str()) != 0) {
            std::fprintf(stderr, "qzv-sim: cannot make the link %s: %s\n", options.link.c_str(), std::strerror(errno));
            return 1;
        }
        linked = true;
    }

    FramesLog log;
    if (!options.framesFile.empty() && !log.open(options.framesFile)) {
        std::fprintf(stderr, "qzv-sim: cannot open %s: %s\n", options.framesFile.c_str(), std::strerror(errno));
        if (linked)
            unlink(options.link.c_str());
        return 1;
    }

    sim::SimEngine engine(options);
    // Written before the path is printed, so whoever waits for the path finds the file complete.
    if (!options.saveConfigFile.empty() && !saveConfiguration(engine.transducer(), options.saveConfigFile)) {
        std::fprintf(stderr, "qzv-sim: cannot write %s\n", options.saveConfigFile.c_str());
        if (linked)
            unlink(options.link.c_str());
        return 1;
    }

    std::printf("%s\n", path.c_str());
    std::fflush(stdout);

    std::deque<Outgoing> queue;
    const Micros start = nowMicros();
    Micros lastReceived = start;
    std::optional<std::pair<Micros, std::uint8_t>> reconfigure;

    auto seconds = [&](Micros at) { return static_cast<double>(at - start) / 1e6; };
    auto take = [&](const sim::EngineOutput& out, Micros at) {
        for (const sim::Request& r : out.received)
            log.line('>', sim::frameLogText(r.framing, r.wire));
        for (const sim::Transmission& t : out.replies) {
            // A client that sends without ever reading cannot make us hoard its replies.
            if (queue.size() >= kMaxQueuedPieces)
                break;
            for (std::size_t p = 0; p < t.pieces.size(); ++p) {
                Outgoing o;
                o.due = at + static_cast<Micros>(t.pieces[p].afterMs) * 1000;
                o.bytes = t.pieces[p].bytes;
                o.characterMicros = t.characterMicros;
                if (p == 0)
                    o.logLine = sim::frameLogText(t.framing, t.frame);
                if (p + 1 == t.pieces.size())
                    o.newSettings = t.newSettings;
                queue.push_back(std::move(o));
            }
        }
    };

    sigset_t waitMask;
    sigprocmask(SIG_SETMASK, nullptr, &waitMask);
    sigdelset(&waitMask, SIGINT);
    sigdelset(&waitMask, SIGTERM);
    sigdelset(&waitMask, SIGHUP);

    std::vector<std::uint8_t> buffer(4096);
    bool outputBlocked = false;
    Micros hangUpPauseUntil = 0;
    while (!stopRequested) {
        const Micros now = nowMicros();
        Micros wake = now + 1000000;
        if (!queue.empty()) {
            const Outgoing& o = queue.front();
            if (!o.started)
                wake = std::min(wake, o.due);
            else if (o.characterMicros > 0)
                wake = std::min(wake, o.startedAt + static_cast<Micros>(o.sent) * o.characterMicros);
            else
                wake = now;
        }
        if (engine.pendingBytes() > 0)
            wake = std::min(wake, lastReceived + kIdleGapMicros);
        if (reconfigure)
            wake = std::min(wake, reconfigure->first);
        if (!line.isPty())
            wake = std::min(wake, now + kDevicePollMicros);

        // A hung-up line is looked at again after a pause rather than in a busy loop.
        const bool watchLine = line.isPty() && now >= hangUpPauseUntil;
        if (line.isPty() && !watchLine)
            wake = std::min(wake, hangUpPauseUntil);
        const Micros wait = std::max<Micros>(0, wake - now);
        timespec timeout{static_cast<time_t>(wait / 1000000), static_cast<long>(wait % 1000000) * 1000};
        pollfd p{line.fd(), static_cast<short>(POLLIN | (outputBlocked ? POLLOUT : 0)), 0};
        const int ready = ppoll(&p, watchLine ? 1 : 0, &timeout, &waitMask);
        if (stopRequested)
            break;
        if (ready < 0 && errno != EINTR) {
            std::fprintf(stderr, "qzv-sim: poll failed: %s\n", std::strerror(errno));
            break;
        }

        // Everything the line holds now.
        bool gotBytes = false;
        for (;;) {
            const std::size_t n = line.read(buffer.data(), buffer.size());
            if (n == 0)
                break;
            gotBytes = true;
            lastReceived = nowMicros();
            take(engine.receive(std::span<const std::uint8_t>(buffer.data(), n), seconds(lastReceived)), lastReceived);
            if (n < buffer.size())
                break;
        }
        if (watchLine && ready > 0 && (p.revents & (POLLHUP | POLLERR)) && !gotBytes)
            hangUpPauseUntil = nowMicros() + kHangUpPauseMicros;
        if (engine.pendingBytes() > 0 && nowMicros() - lastReceived >= kIdleGapMicros) {
            const Micros at = nowMicros();
            take(engine.lineIdle(seconds(at)), at);
        }

        // Replies whose time has come, byte by byte when paced.
        outputBlocked = false;
        while (!queue.empty() && !outputBlocked) {
            Outgoing& o = queue.front();
            const Micros t = nowMicros();
            if (!o.started) {
                if (t < o.due)
                    break;
                o.started = true;
                o.startedAt = t;
                if (!o.logLine.empty())
                    log.line('<', o.logLine);
            }
            std::size_t allowed = o.bytes.size();
            if (o.characterMicros > 0)
                allowed = std::min<std::size_t>(allowed, static_cast<std::size_t>((t - o.startedAt) / o.characterMicros) + 1);
            if (allowed > o.sent) {
                const std::size_t want = allowed - o.sent;
                const std::size_t n = line.write(o.bytes.data() + o.sent, want);
                o.sent += n;
                if (n < want)
                    outputBlocked = line.isPty();
            }
            if (o.sent < o.bytes.size())
                break;
            if (o.newSettings) {
                // The new line applies once the echo has left at the configuration line's speed
                // (9600 7N2), with room to spare.
                const Micros wire = static_cast<Micros>(o.bytes.size()) * sim::characterTimeMicros(9600, 7, false, 2);
                reconfigure = std::make_pair(nowMicros() + wire * 3 / 2, *o.newSettings);
            }
            queue.pop_front();
        }
        if (reconfigure && nowMicros() >= reconfigure->first) {
            line.configure(reconfigure->second);
            reconfigure.reset();
        }
    }

    if (linked)
        unlink(options.link.c_str());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const sim::ParseResult parsed = sim::parseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.options) {
        std::fprintf(stderr, "qzv-sim: %s\nTry 'qzv-sim --help'.\n", parsed.error.c_str());
        return 2;
    }
    if (parsed.options->help) {
        std::fputs(sim::helpText().c_str(), stdout);
        return 0;
    }

    // A reader of our standard output may go away after the first line; that is no reason to die.
    std::signal(SIGPIPE, SIG_IGN);
    struct sigaction stop{};
    stop.sa_handler = onStopSignal;
    sigemptyset(&stop.sa_mask);
    sigaction(SIGINT, &stop, nullptr);
    sigaction(SIGTERM, &stop, nullptr);
    sigaction(SIGHUP, &stop, nullptr);
    // The signals are let in only while the loop waits, so none is lost between checks.
    sigset_t blocked;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGINT);
    sigaddset(&blocked, SIGTERM);
    sigaddset(&blocked, SIGHUP);
    sigprocmask(SIG_BLOCK, &blocked, nullptr);

    return run(*parsed.options);
}
