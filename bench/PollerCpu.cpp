// qzv-poller-cpu: the CPU time qzv-poll spends per poll beside mbpoll's, on the same paced RTU line
// (a qzv-sim with model 300: 26 input registers from 0, 9600 baud, 8N2), at the same period.
//
// Each poller runs twice, for a short and a long time, and is stopped with SIGINT; the CPU time of
// the extra polls of the long run is divided by their number, so that the start-up (Qt, the
// configuration file, mbpoll's banner) does not count. mbpoll waits its period after each reply
// rather than keeping a schedule, so it polls less often in the same time; per poll the two
// compare fairly.
//
//   qzv-poller-cpu [--period MS] [--seconds S] [--mbpoll PATH]
// Prints one line of key=value figures and the ratio qzv-poll / mbpoll.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct Run {
    double cpuSeconds = 0;
    long polls = 0;
};

[[noreturn]] void fail(const std::string& why)
{
    std::fprintf(stderr, "qzv-poller-cpu: %s\n", why.c_str());
    std::exit(1);
}

std::string slurp(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

long occurrences(const std::string& text, const std::string& what)
{
    long n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++n;
    return n;
}

// Runs `argv` with its output in files, stops it with SIGINT after `seconds`, and returns its CPU
// time; `out` and `err` receive what it printed.
double runFor(const std::vector<std::string>& argv, double seconds, std::string& out, std::string& err)
{
    char outPath[] = "/tmp/qzv-poller-cpu-out-XXXXXX";
    char errPath[] = "/tmp/qzv-poller-cpu-err-XXXXXX";
    const int outFd = mkstemp(outPath);
    const int errFd = mkstemp(errPath);
    if (outFd < 0 || errFd < 0)
        fail("cannot make temporary files");
    const pid_t pid = fork();
    if (pid < 0)
        fail("fork failed");
    if (pid == 0) {
        dup2(outFd, STDOUT_FILENO);
        dup2(errFd, STDERR_FILENO);
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    kill(pid, SIGINT);
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) < 0)
        fail("wait failed");
    if (WIFEXITED(status) && WEXITSTATUS(status) == 127)
        fail("cannot run " + argv[0]);
    out = slurp(outPath);
    err = slurp(errPath);
    close(outFd);
    close(errFd);
    unlink(outPath);
    unlink(errPath);
    auto secondsOf = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return secondsOf(usage.ru_utime) + secondsOf(usage.ru_stime);
}

Run runQzvPoll(const std::string& program, const std::string& config, const std::string& port, int periodMs,
               double seconds)
{
    std::string out, err;
    Run r;
    r.cpuSeconds =
        runFor({program, config, "--port", port, "--period", std::to_string(periodMs), "--quiet"}, seconds, out, err);
    const auto at = err.find("requests: ");
    if (at == std::string::npos)
        fail("qzv-poll printed no summary: " + err);
    r.polls = std::atol(err.c_str() + at + 10);
    return r;
}

Run runMbpoll(const std::string& program, const std::string& port, int periodMs, double seconds)
{
    std::string out, err;
    Run r;
    r.cpuSeconds = runFor({program, "-m", "rtu", "-b", "9600", "-P", "none", "-s", "2",  "-d", "8",
                           "-a",    "1",  "-t",  "3",  "-0",   "-r", "0",    "-c", "26", "-l", std::to_string(periodMs),
                           "-o",    "1",  port},
                          seconds, out, err);
    r.polls = occurrences(out, "[25]:");
    if (r.polls == 0)
        fail("mbpoll read nothing: " + err);
    return r;
}

// A fresh simulator for each run: a reply to a poller stopped mid-exchange must not reach the
// next one (mbpoll does not recover from a stale frame).
class Simulator {
public:
    Simulator(const std::string& link, const std::string& config)
    {
        pid_ = fork();
        if (pid_ == 0) {
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, STDOUT_FILENO);
            execl(QZV_SIM_PATH, QZV_SIM_PATH, "--model", "300", "--settings", "0x95", "--pace", "--link", link.c_str(),
                  "--save-config", config.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        for (int i = 0; i < 200 && access(link.c_str(), F_OK) != 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ~Simulator()
    {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }

private:
    pid_t pid_ = -1;
};

// CPU per poll over the polls the long run made beyond the short one.
double cpuPerPollMs(const Run& shortRun, const Run& longRun)
{
    const long polls = longRun.polls - shortRun.polls;
    if (polls <= 0)
        fail("the long run made no more polls than the short one");
    return (longRun.cpuSeconds - shortRun.cpuSeconds) * 1000.0 / static_cast<double>(polls);
}

}  // namespace

int main(int argc, char* argv[])
{
    int periodMs = 100;
    double seconds = 20;
    std::string mbpoll = "mbpoll";
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        if (name == "--period")
            periodMs = std::atoi(argv[i + 1]);
        else if (name == "--seconds")
            seconds = std::atof(argv[i + 1]);
        else if (name == "--mbpoll")
            mbpoll = argv[i + 1];
        else
            fail("unknown option " + name);
    }
    if (periodMs <= 0 || seconds < 4)
        fail("--period must be positive and --seconds at least 4");

    char dir[] = "/tmp/qzv-poller-cpu-XXXXXX";
    if (!mkdtemp(dir))
        fail("cannot make a folder");
    const std::string link = std::string(dir) + "/line";
    const std::string config = std::string(dir) + "/line.dat";
    const double shortSeconds = seconds / 4;
    auto qzvRun = [&](double s) {
        const Simulator sim(link, config);
        return runQzvPoll(QZV_POLL_PATH, config, link, periodMs, s);
    };
    auto mbRun = [&](double s) {
        const Simulator sim(link, config);
        return runMbpoll(mbpoll, link, periodMs, s);
    };
    const Run qzvShort = qzvRun(shortSeconds);
    const Run qzvLong = qzvRun(seconds);
    const Run mbShort = mbRun(shortSeconds);
    const Run mbLong = mbRun(seconds);
    unlink(config.c_str());
    rmdir(dir);

    const double qzv = cpuPerPollMs(qzvShort, qzvLong);
    const double mb = cpuPerPollMs(mbShort, mbLong);
    std::printf("period_ms=%d seconds=%.0f qzv_poll_polls=%ld qzv_poll_cpu_ms_per_poll=%.4f mbpoll_polls=%ld "
                "mbpoll_cpu_ms_per_poll=%.4f ratio=%.2f\n",
                periodMs, seconds, qzvLong.polls, qzv, mbLong.polls, mb, mb > 0 ? qzv / mb : 0.0);
    return 0;
}
