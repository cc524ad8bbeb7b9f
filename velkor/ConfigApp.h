#pragma once

class Prompter;

// The configuration tool's application object: runs the main window modally and ends the
// program when it closes (there is no message loop after it).
class ConfigApp {
public:
    explicit ConfigApp(Prompter& prompter) : prompter_(prompter) { }
    // Returns the program's exit status; the window's result is not used.
    int run();

private:
    Prompter& prompter_;
};
