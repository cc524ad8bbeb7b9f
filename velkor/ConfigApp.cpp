/*
 * Blocks until the dialog closes, then returns 0 whatever its result.
 */
#include "ConfigApp.h"

#include "ConfigDialog.h"

int ConfigApp::run()
{
    ConfigDialog dialog(prompter_);
    dialog.exec();
    return 0;
}
