// The trend as a module the monitor loads when "График" first opens.
#include "TrendWindow.h"

#include <QtGlobal>

extern "C" Q_DECL_EXPORT TrendView* qzvMakeTrendWindow(Prompter& prompter, QWidget* parent)
{
    return TrendWindow::make(prompter, parent);
}
