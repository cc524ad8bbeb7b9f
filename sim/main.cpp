// qzv-sim: simulated QZV transducers, one or several, on a pseudo-terminal or a serial device.
#include "SimOptions.h"
#include "SimRunner.h"

#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

namespace {

volatile std::sig_atomic_t stopRequested = 0;

void onStopSignal(int)
{
    stopRequested = 1;
}

}  // namespace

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
    struct sigaction stop { };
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

    return sim::runSimulator(*parsed.options, stopRequested);
}
