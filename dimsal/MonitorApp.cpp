/*
 * Polls on the engine's own thread beside the modal window; the exit code is always 0.
 */
#include "MonitorApp.h"

#include "Clock.h"
#include "MonitorDialog.h"
#include "Prompter.h"

int MonitorApp::run()
{
    QtPrompter prompter;
    SystemClock clock;
    MonitorDialog dialog(prompter, clock, PollEngine::Placement::OwnThread);
    dialog.exec();
    return 0;
}
