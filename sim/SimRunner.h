#pragma once

#include "SimOptions.h"

#include <csignal>

namespace sim {

// Runs the simulated transducers on their line until `stopRequested` is set: opens the line (a new
// pty, or the device of the options), prints the line's path on standard output, answers every
// request with the faults the options ask for, and logs the frames. SIGINT, SIGTERM and SIGHUP
// are expected to be blocked by the caller: they are let in only while the loop waits, so none is
// lost between checks. Returns the exit status of the program.
int runSimulator(const SimOptions& options, const volatile std::sig_atomic_t& stopRequested);

}  // namespace sim
