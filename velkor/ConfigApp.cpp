#include "ConfigApp.h"

#include "Clock.h"
#include "ConfigDialog.h"

int ConfigApp::run()
{
    SystemClock clock;
    ConfigDialog dialog(prompter_, clock);
    dialog.exec();
    return 0;
}
