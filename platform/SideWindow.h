#pragma once

#include <QString>

class QDialog;
class QPushButton;
class QWidget;

// A view opened beside a program's main window: its object name, its title (which is also what
// screen readers call it), and the frame of a window of its own, with minimise, maximise and close.
void setUpSideWindow(QDialog& window, const QString& objectName, const QString& title);

// A button of such a window: named for tests, called by its text (without "…") for screen
// readers, and never the default one that Enter would press.
QPushButton* sideWindowButton(const QString& text, const QString& objectName, QWidget* parent);
