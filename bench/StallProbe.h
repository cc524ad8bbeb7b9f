#pragma once

// A thread of its own that wakes on a grid of moments, as the poll timer does, and measures how
// late it woke. A late poll tick with a late probe beside it was the machine's (the scheduler, a
// loaded core, swapping); a late tick with the probe on time was the process's own (painting,
// accessibility events, a view's redraw, a disk write on the tick's thread).

#include <atomic>
#include <cerrno>
#include <ctime>
#include <pthread.h>
#include <thread>
#include <vector>

namespace bench {

class StallProbe {
public:
    struct Sample {
        long long dueNanos;   // CLOCK_MONOTONIC
        long long lateNanos;  // how late the probe woke
    };

    // Wakes every `periodNanos`, starting `periodNanos` from now; room for `capacity` samples
    // taken before the run so that the probe allocates nothing while it measures.
    StallProbe(long long periodNanos, std::size_t capacity) : period_(periodNanos)
    {
        samples_.resize(capacity);
        thread_ = std::thread([this] { run(); });
        handle_ = thread_.native_handle();
    }
    ~StallProbe() { stop(); }
    StallProbe(const StallProbe&) = delete;
    StallProbe& operator=(const StallProbe&) = delete;

    void stop()
    {
        stopping_ = true;
        if (thread_.joinable())
            thread_.join();
        stopped_ = true;
    }

    // The probe's own CPU time so far, so that a figure of the whole process can leave it out: read
    // from the probe's clock while it runs (from any thread), kept from its end after stop().
    long long cpuNanos() const
    {
        if (!stopped_) {
            clockid_t clock{};
            timespec cpu{};
            if (pthread_getcpuclockid(handle_, &clock) == 0 && clock_gettime(clock, &cpu) == 0)
                return static_cast<long long>(cpu.tv_sec) * 1000000000LL + cpu.tv_nsec;
        }
        return cpuNanos_;
    }
    // After stop(): the samples taken.
    std::vector<Sample> samples() const { return {samples_.begin(), samples_.begin() + static_cast<long>(count_)}; }

    // The probe's worst lateness among the moments due in [from, to].
    static long long worstLateness(const std::vector<Sample>& samples, long long from, long long to)
    {
        long long worst = 0;
        for (const Sample& s : samples) {
            if (s.dueNanos >= from && s.dueNanos <= to && s.lateNanos > worst)
                worst = s.lateNanos;
        }
        return worst;
    }

private:
    static long long now()
    {
        timespec ts{};
        clock_gettime(CLOCK_MONOTONIC, &ts);
        return static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
    }

    void run()
    {
        long long due = now() + period_;
        while (!stopping_ && count_ < samples_.size()) {
            const timespec at{static_cast<time_t>(due / 1000000000LL), static_cast<long>(due % 1000000000LL)};
            while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) { }
            samples_[count_] = Sample{due, now() - due};
            ++count_;
            due += period_;
        }
        timespec cpu{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu);
        cpuNanos_ = static_cast<long long>(cpu.tv_sec) * 1000000000LL + cpu.tv_nsec;
    }

    long long period_;
    std::vector<Sample> samples_;
    std::size_t count_ = 0;  // written by the probe's thread only; read after it has ended
    std::atomic<long long> cpuNanos_ = 0;  // written by the probe's thread as it ends
    std::atomic<bool> stopping_{false};
    std::atomic<bool> stopped_{false};  // joined: its clock is gone, cpuNanos_ holds its end
    std::thread thread_;
    pthread_t handle_{};
};

}  // namespace bench
