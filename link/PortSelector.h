#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

class LinePort;

// Which port a program uses. A person picks a name ("COM1".."COM8" or "НЕТ"); the selector opens
// it, falls back to the port that was open when it cannot, and remembers why each name's last open
// failed, so that the port list can say so. Both programs choose their port through it.
class PortSelector {
public:
    static inline const std::string kNoPort = "НЕТ";

    // `afterOpen` runs whenever a switch has (re)opened a port: the program sets up its line.
    PortSelector(LinePort& port, std::function<void()> afterOpen);

    // "COM1".."COM8" then "НЕТ": the choices of the port lists, in their order.
    static std::vector<std::string> portChoices();

    // At start: the first of COM1..COM8 that opens is taken, "НЕТ" when none does. The caller sets
    // the line up itself afterwards (`afterOpen` does not run).
    void openFirstWorking();

    // The person chose `name`. The name in use again: nothing happens. "НЕТ": the port closes.
    // Another name: the open port closes and `name` opens; when it cannot, the port that was in
    // use is opened again and stays chosen, without a message (the tooltip tells why).
    void switchTo(const std::string& name);

    // The chosen port's device went away: closes it and tries to open the chosen name again
    // (`afterOpen` runs when it opens). false while it cannot; the name stays chosen.
    bool reopen();
    // The name the window shows as chosen, and the name whose port is open ("НЕТ": none).
    const std::string& chosenName() const { return chosenName_; }
    const std::string& openName() const { return openName_; }

    // errno of the last failed open of `name`, 0 when it opened or was never tried.
    int lastOpenError(const std::string& name) const;
    // The port list's tooltip for `name` (see ComPorts::portToolTip).
    std::string toolTip(const std::string& name) const;

private:
    bool tryOpen(const std::string& name);

    LinePort& port_;
    std::function<void()> afterOpen_;
    std::string chosenName_ = kNoPort;
    std::string openName_ = kNoPort;
    std::map<std::string, int> lastOpenErrors_;
};
