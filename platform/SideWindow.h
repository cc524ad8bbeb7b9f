#pragma once

#include <QString>

class QDialog;

// A view opened beside a program's main window: its object name, its title (which is also what
// screen readers call it), and the frame of a window of its own, with minimise, maximise and close.
void setUpSideWindow(QDialog& window, const QString& objectName, const QString& title);
