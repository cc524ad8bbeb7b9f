#include "FramesLog.h"

#include <ctime>

namespace sim {

namespace {

// Local time of day with milliseconds, as the frames log stamps its lines.
std::string timeStamp()
{
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    tm local{};
    localtime_r(&ts.tv_sec, &local);
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d.%03ld", local.tm_hour, local.tm_min, local.tm_sec,
                  ts.tv_nsec / 1000000);
    return text;
}

}  // namespace

FramesLog::~FramesLog()
{
    if (file_)
        std::fclose(file_);
}

bool FramesLog::open(const std::string& path)
{
    file_ = std::fopen(path.c_str(), "a");
    return file_ != nullptr;
}

void FramesLog::line(char direction, const std::string& text)
{
    if (!file_)
        return;
    std::fprintf(file_, "%s %c %s\n", timeStamp().c_str(), direction, text.c_str());
    std::fflush(file_);
}

}  // namespace sim
