#pragma once

#include <cstdio>
#include <string>

namespace sim {

// The frames log: one line per frame received ('>') or sent ('<'), stamped with the local time
// of day to the millisecond, flushed as it is written so that a test or a person can follow it.
class FramesLog {
public:
    FramesLog() = default;
    ~FramesLog();
    FramesLog(const FramesLog&) = delete;
    FramesLog& operator=(const FramesLog&) = delete;

    // Appends to `path`; false when it cannot be opened.
    bool open(const std::string& path);
    // Nothing happens while no file is open.
    void line(char direction, const std::string& text);

private:
    std::FILE* file_ = nullptr;
};

}  // namespace sim
