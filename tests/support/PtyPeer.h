#pragma once

#include "Bytes.h"

#include <string>
#include <vector>
#include <sys/types.h>

// The far end of a real pseudo-terminal, scripted by a test: the program under test opens
// slavePath() through its LinePort, the test reads and writes the master side.
class PtyPeer {
public:
    PtyPeer();   // opens a new pty in raw mode; throws std::runtime_error on failure
    ~PtyPeer();
    PtyPeer(const PtyPeer&) = delete;
    PtyPeer& operator=(const PtyPeer&) = delete;

    const std::string& slavePath() const { return slavePath_; }
    void send(const Bytes& bytes);
    void send(const std::string& text);
    // Everything that arrives within `quietMs` of silence (waiting at most `maxMs` in all).
    Bytes receive(int quietMs = 50, int maxMs = 2000);
    std::string receiveText(int quietMs = 50, int maxMs = 2000);
    int masterFd() const { return master_; }

private:
    int master_ = -1;
    int slaveKeepAlive_ = -1;  // keeps the pty usable while the program has it closed
    std::string slavePath_;
};

// qzv-sim started as a child on its own pty, for end-to-end tests. The program path comes from
// the QZV_SIM environment variable that the test build sets.
class SimProcess {
public:
    explicit SimProcess(const std::vector<std::string>& args = {});
    ~SimProcess();  // SIGTERM, then waits
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;

    const std::string& devicePath() const { return path_; }
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    std::string path_;
};

// Exports QZV_COMn=path for the program under test (empty path unsets it).
void mapComPort(int n, const std::string& path);
// Maps COM1..COM8 to a path that does not exist, so that only ports a test maps afterwards open.
void clearComPorts();
