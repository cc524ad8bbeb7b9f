#pragma once

// Small readings of the running process, for the probes and the poll harness.

#include <cstdio>
#include <cstring>
#include <ctime>
#include <malloc.h>
#include <sys/resource.h>

namespace bench {

// Resident memory of this process in KiB (VmRSS of /proc/self/status), -1 when unreadable.
inline long residentKiB()
{
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (!f)
        return -1;
    char line[256];
    long kib = -1;
    while (std::fgets(line, sizeof line, f)) {
        if (std::strncmp(line, "VmRSS:", 6) == 0) {
            std::sscanf(line + 6, "%ld", &kib);
            break;
        }
    }
    std::fclose(f);
    return kib;
}

// The heap this process has in use in KiB (all malloc arenas): beside the resident memory, a
// growth of one without the other is the allocator's own keeping, not the program's.
inline long heapInUseKiB()
{
    return static_cast<long>(mallinfo2().uordblks / 1024);
}

inline long long nanosOf(clockid_t clock)
{
    timespec ts{};
    clock_gettime(clock, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

// CLOCK_MONOTONIC: comparable between a parent and the children it spawns.
inline long long monotonicNanos()
{
    return nanosOf(CLOCK_MONOTONIC);
}

inline long long threadCpuNanos()
{
    return nanosOf(CLOCK_THREAD_CPUTIME_ID);
}

inline long long processCpuNanos()
{
    return nanosOf(CLOCK_PROCESS_CPUTIME_ID);
}

// Where this process's CPU time went (all its threads), and how often it went to sleep and was woken
// (voluntary context switches): on a virtual machine a wake-up is not cheap.
struct ProcessTimes {
    long long userNanos = 0;
    long long systemNanos = 0;
    long wakeups = 0;
};

inline ProcessTimes processTimes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto nanos = [](timeval t) { return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_usec * 1000LL; };
    return {nanos(usage.ru_utime), nanos(usage.ru_stime), usage.ru_nvcsw};
}

// The line every probe prints when its window is first painted; the runner reads it.
inline void printShown(long long shownMonotonicNanos)
{
    std::printf("shown_ns=%lld rss_kib=%ld\n", shownMonotonicNanos, residentKiB());
    std::fflush(stdout);
}

}  // namespace bench
