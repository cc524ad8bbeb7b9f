#pragma once

// The monitor program: shows the main window modally and ends when it closes.
class MonitorApp {
public:
    // Builds the window with the real message boxes and clock, runs it, returns the exit code.
    int run();
};
