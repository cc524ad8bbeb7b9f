#pragma once

#include <thread>

// Reads the system's font configuration on a thread of its own while Qt starts. The first widget
// with text makes Qt read it (fontconfig parses its files and scans the font folders: some
// milliseconds, the largest part of a window's start), and nothing before that needs it. Made
// first thing in main(); wait() before the first window is built, since fontconfig asked again
// meanwhile would read it all a second time beside this one rather than wait for it.
class FontConfigurationReader {
public:
    FontConfigurationReader();
    ~FontConfigurationReader();
    FontConfigurationReader(const FontConfigurationReader&) = delete;
    FontConfigurationReader& operator=(const FontConfigurationReader&) = delete;

    void wait();

private:
    std::thread reader_;
};
