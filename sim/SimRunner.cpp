#include "SimRunner.h"

#include "FramesLog.h"
#include "ModbusGateway.h"
#include "SimEngine.h"
#include "SimLine.h"

#include <QSaveFile>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace sim {

namespace {

using Micros = long long;

Micros nowMicros()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<Micros>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

// One piece of a reply waiting for its time on the line.
struct Outgoing {
    Micros due = 0;
    Bytes bytes;
    long characterMicros = 0;
    std::string logLine;                      // first piece of a frame: its log line
    std::optional<std::uint8_t> newSettings;  // last piece of a write echo
    // Progress once started.
    bool started = false;
    Micros startedAt = 0;
    std::size_t sent = 0;
};

bool saveConfiguration(const Transducer& transducer, const std::string& path)
{
    QSaveFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = configurationFile(transducer);
    return file.write(bytes) == bytes.size() && file.commit();
}

constexpr Micros kIdleGapMicros = 50000;    // quiet time after which a partial RTU frame is noise
constexpr Micros kDevicePollMicros = 5000;  // a serial device is read through LinePort, polled
constexpr Micros kHangUpPauseMicros = 100000;
constexpr std::size_t kMaxQueuedPieces = 64;

}  // namespace

int runSimulator(const SimOptions& options, const volatile std::sig_atomic_t& stopRequested)
{
    SimLine line;
    std::string path;
    if (options.listen) {
        const std::string_view scheme = options.listen->modbusTcp ? kModbusTcpScheme : kRawTcpScheme;
        if (!line.listenTcp(options.listen->at, scheme, path)) {
            std::fprintf(stderr, "qzv-sim: cannot listen at %s:%u: %s\n", options.listen->at.host.c_str(),
                         options.listen->at.port, std::strerror(errno));
            return 1;
        }
    } else if (options.device.empty()) {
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
        struct stat st { };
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

    SimEngine engine(options);
    // Written before the path is printed, so whoever waits for the path finds the files complete.
    // Several transducers need a file each, told apart by address.
    for (std::size_t index = 0; !options.saveConfigFile.empty() && index < engine.transducerCount(); ++index) {
        const Transducer& transducer = engine.transducer(index);
        const std::string file = engine.transducerCount() > 1
            ? configFilePath(options.saveConfigFile, transducer.address())
            : options.saveConfigFile;
        if (!saveConfiguration(transducer, file)) {
            std::fprintf(stderr, "qzv-sim: cannot write %s\n", file.c_str());
            if (linked)
                unlink(options.link.c_str());
            return 1;
        }
    }

    std::printf("%s\n", path.c_str());
    std::fflush(stdout);

    std::deque<Outgoing> queue;
    const Micros start = nowMicros();
    Micros lastReceived = start;
    std::optional<std::pair<Micros, std::uint8_t>> reconfigure;

    auto seconds = [&](Micros at) { return static_cast<double>(at - start) / 1e6; };
    // `transaction`: the request came through the gateway, and so goes its reply.
    auto take = [&](const EngineOutput& out, Micros at, std::optional<std::uint16_t> transaction = std::nullopt) {
        for (const Request& r : out.received)
            log.line('>', frameLogText(r.framing, r.wire));
        for (const Transmission& t : out.replies) {
            // A client that sends without ever reading cannot make us hoard its replies.
            if (queue.size() >= kMaxQueuedPieces)
                break;
            if (transaction) {
                // The gateway passes a reply on once the whole of it has crossed its line.
                Outgoing o;
                o.bytes = ModbusGateway::reply(*transaction, t.frame, t.framing == Framing::Rtu);
                if (o.bytes.empty() || t.pieces.empty())
                    continue;
                o.due = at + t.requestWireMicros + static_cast<Micros>(t.pieces.back().afterMs) * 1000
                    + static_cast<Micros>(t.frame.size()) * t.characterMicros;
                o.logLine = frameLogText(t.framing, t.frame);
                o.newSettings = t.newSettings;
                queue.push_back(std::move(o));
                continue;
            }
            for (std::size_t p = 0; p < t.pieces.size(); ++p) {
                Outgoing o;
                o.due = at + t.requestWireMicros + static_cast<Micros>(t.pieces[p].afterMs) * 1000;
                o.bytes = t.pieces[p].bytes;
                o.characterMicros = t.characterMicros;
                if (p == 0)
                    o.logLine = frameLogText(t.framing, t.frame);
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

    ModbusGateway gateway;
    const bool throughGateway = options.listen && options.listen->modbusTcp;
    auto receive = [&](std::span<const std::uint8_t> bytes, Micros at) {
        if (!throughGateway) {
            take(engine.receive(bytes, seconds(at), line.clientLine()), at);
            return;
        }
        const auto rtuAt = [&](std::uint8_t unit) { return engine.speaksRtu(unit); };
        for (const ModbusGateway::Request& request : gateway.receive(bytes, rtuAt))
            take(engine.receive(request.lineFrame, seconds(at), line.clientLine()), at, request.transaction);
    };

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
                wake = std::min(wake, o.startedAt + static_cast<Micros>(o.sent + 1) * o.characterMicros);
            else
                wake = now;
        }
        if (engine.pendingBytes() > 0)
            wake = std::min(wake, lastReceived + kIdleGapMicros);
        if (reconfigure)
            wake = std::min(wake, reconfigure->first);
        if (!line.isPty() && !line.isNetwork())
            wake = std::min(wake, now + kDevicePollMicros);

        // A hung-up line is looked at again after a pause rather than in a busy loop.
        const bool watchLine = (line.isPty() && now >= hangUpPauseUntil) || (line.isNetwork() && line.fd() >= 0);
        if (line.isPty() && !watchLine)
            wake = std::min(wake, hangUpPauseUntil);
        const Micros wait = std::max<Micros>(0, wake - now);
        timespec timeout{static_cast<time_t>(wait / 1000000), static_cast<long>(wait % 1000000) * 1000};
        pollfd fds[2] = {{line.fd(), static_cast<short>(POLLIN | (outputBlocked ? POLLOUT : 0)), 0},
                         {line.listenerFd(), POLLIN, 0}};
        const pollfd& p = fds[0];
        // The listener, when there is one, is watched whether a client is connected or not.
        pollfd* watched = watchLine ? fds : fds + 1;
        const nfds_t count = (watchLine ? 1 : 0) + (line.isNetwork() ? 1 : 0);
        const int ready = ppoll(watched, count, &timeout, &waitMask);
        if (stopRequested)
            break;
        if (ready < 0 && errno != EINTR) {
            std::fprintf(stderr, "qzv-sim: poll failed: %s\n", std::strerror(errno));
            break;
        }
        if (ready > 0 && (fds[1].revents & POLLIN) && line.acceptClient()) {
            // A new client starts a new conversation: nothing meant for the one before reaches it.
            queue.clear();
            gateway.reset();
            outputBlocked = false;
        }

        // Everything the line holds now.
        bool gotBytes = false;
        for (;;) {
            const std::size_t n = line.read(buffer.data(), buffer.size());
            if (n == 0)
                break;
            gotBytes = true;
            lastReceived = nowMicros();
            receive(std::span<const std::uint8_t>(buffer.data(), n), lastReceived);
            if (n < buffer.size())
                break;
        }
        if (line.isPty() && watchLine && ready > 0 && (p.revents & (POLLHUP | POLLERR)) && !gotBytes)
            hangUpPauseUntil = nowMicros() + kHangUpPauseMicros;
        if (engine.pendingBytes() > 0 && nowMicros() - lastReceived >= kIdleGapMicros) {
            const Micros at = nowMicros();
            take(engine.lineIdle(seconds(at), line.clientLine()), at);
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
            // Paced, a character reaches the far end when its stop bit has gone: one character
            // time after it started.
            if (o.characterMicros > 0)
                allowed =
                    std::min<std::size_t>(allowed, static_cast<std::size_t>((t - o.startedAt) / o.characterMicros));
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
                const Micros wire = static_cast<Micros>(o.bytes.size()) * characterTimeMicros(9600, 7, false, 2);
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

}  // namespace sim
