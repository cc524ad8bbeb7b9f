/*
 * Opens ports by name on one LinePort and tracks the chosen name apart from the open one. The two
 * differ after a failed reopen, which keeps the choice so that a later call can retry it. Opens go
 * through tryOpen, whose stored result feeds the tooltip.
 */
#include "PortSelector.h"

#include "ComPorts.h"
#include "LinePort.h"

#include <utility>

PortSelector::PortSelector(LinePort& port, std::function<void()> afterOpen)
    : port_(port), afterOpen_(std::move(afterOpen))
{ }

std::vector<std::string> PortSelector::portChoices()
{
    std::vector<std::string> names;
    for (int n = 1; n <= 8; ++n)
        names.push_back("COM" + std::to_string(n));
    names.push_back(kNoPort);
    return names;
}

bool PortSelector::tryOpen(const std::string& name)
{
    const bool ok = port_.open(name);
    // Success stores 0 over an earlier errno, so the tooltip stops reporting a failure that has
    // passed.
    lastOpenErrors_[name] = ok ? 0 : port_.lastOpenError();
    return ok;
}

void PortSelector::openFirstWorking()
{
    chosenName_ = openName_ = kNoPort;
    for (int n = 1; n <= 8; ++n) {
        const std::string name = "COM" + std::to_string(n);
        // If COM1 and COM2 fail and COM3 opens, the first two keep their errors and COM4 to COM8
        // stay untried.
        if (tryOpen(name)) {
            chosenName_ = openName_ = name;
            return;
        }
    }
}

void PortSelector::switchTo(const std::string& name)
{
    chosenName_ = name;
    const std::string old = openName_;
    if (name == kNoPort) {
        if (old != kNoPort)
            port_.close();
        openName_ = kNoPort;
        return;
    }
    if (name == old)
        return;
    if (old != kNoPort)
        port_.close();
    if (tryOpen(name)) {
        openName_ = name;
        afterOpen_();
        return;
    }
    // With COM3 open and COM5 refused, the choice returns to COM3, which was closed above and so
    // needs opening and setting up again.
    chosenName_ = old;
    if (old != kNoPort && tryOpen(old))
        afterOpen_();
}

bool PortSelector::reopen()
{
    if (chosenName_ == kNoPort)
        return false;
    port_.close();
    openName_ = kNoPort;
    if (!tryOpen(chosenName_))
        return false;
    openName_ = chosenName_;
    afterOpen_();
    return true;
}

int PortSelector::lastOpenError(const std::string& name) const
{
    const auto it = lastOpenErrors_.find(name);
    return it != lastOpenErrors_.end() ? it->second : 0;
}

std::string PortSelector::toolTip(const std::string& name) const
{
    return ComPorts::portToolTip(name, lastOpenError(name));
}
