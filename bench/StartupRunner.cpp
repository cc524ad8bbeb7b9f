// qzv-startup-runner RUNS PROGRAM [ARGS...]
// Spawns a start-up probe RUNS times (after one warm-up run whose figures are dropped, so every
// counted run finds the libraries in the page cache) and prints the median time from spawn to the
// probe's first painted window and the median resident memory at that moment:
//   runs=N startup_ms=MEDIAN rss_kib=MEDIAN min_ms=... max_ms=...
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

// Must read the same clock as the probe's shown_ns, CLOCK_MONOTONIC, since runOnce subtracts one
// from the other across two processes.
long long monotonicNanos()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

struct Run {
    bool ok = false;
    double startupMs = 0;
    long rssKiB = 0;
};

// Leaves ok false when the pipe, the spawn or the parsing of the report fails; argv must end in a
// null pointer, and argv[0] is a path, as posix_spawn does not search PATH.
Run runOnce(char** argv)
{
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The actions run in the child in this order: stdout must become the write end before both
    // original descriptors are closed.
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    posix_spawn_file_actions_addclose(&actions, pipeFds[1]);
    pid_t pid = 0;
    // Taken before the spawn so that process creation and library loading count as start-up.
    const long long spawnedAt = monotonicNanos();
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    // While the parent holds a write end, the read loop below would never see end of file.
    close(pipeFds[1]);
    if (rc != 0) {
        close(pipeFds[0]);
        std::fprintf(stderr, "qzv-startup-runner: cannot start %s: %s\n", argv[0], std::strerror(rc));
        return {};
    }
    std::string out;
    char buffer[512];
    ssize_t n = 0;
    // Drained before waitpid, because a child blocked on a full pipe would never exit.
    while ((n = read(pipeFds[0], buffer, sizeof buffer)) > 0)
        out.append(buffer, static_cast<std::size_t>(n));
    close(pipeFds[0]);
    int status = 0;
    waitpid(pid, &status, 0);

    Run run;
    long long shownNs = 0;
    const std::size_t at = out.find("shown_ns=");
    if (at != std::string::npos
        && std::sscanf(out.c_str() + at, "shown_ns=%lld rss_kib=%ld", &shownNs, &run.rssKiB) == 2) {
        run.ok = true;
        // Nanoseconds to milliseconds: shown at 5250000000, spawned at 5000000000, gives 250.0.
        run.startupMs = static_cast<double>(shownNs - spawnedAt) / 1e6;
    } else {
        std::fprintf(stderr, "qzv-startup-runner: %s reported nothing (exit status %d)\n", argv[0], status);
    }
    return run;
}

// Sorts its own copy; v must not be empty. An even count averages the middle two, truncated for
// long: 101 and 104 give 102.
template <typename T> T median(std::vector<T> v)
{
    std::sort(v.begin(), v.end());
    const std::size_t m = v.size() / 2;
    return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: qzv-startup-runner RUNS PROGRAM [ARGS...]\n");
        return 2;
    }
    // At least one run, even when atoi yields 0 for text, keeps the vectors below non-empty.
    const int runs = std::max(1, std::atoi(argv[1]));
    char** command = argv + 2;
    (void)runOnce(command);  // warm-up
    std::vector<double> times;
    std::vector<long> rss;
    for (int i = 0; i < runs; ++i) {
        const Run r = runOnce(command);
        // One failed run ends the program without printing medians.
        if (!r.ok)
            return 1;
        times.push_back(r.startupMs);
        rss.push_back(r.rssKiB);
    }
    std::printf("runs=%d startup_ms=%.1f rss_kib=%ld min_ms=%.1f max_ms=%.1f\n", runs, median(times), median(rss),
                *std::min_element(times.begin(), times.end()), *std::max_element(times.begin(), times.end()));
    return 0;
}
