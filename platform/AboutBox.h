#pragma once

#include <QString>
#include <QStringList>

class QWidget;
class QIcon;

// The modal About box of both programs: the program icon, a few lines of text and an "OK"
// default button (id 1) that closes it. Returns when it is closed.
void showAboutBox(QWidget* parent, const QString& caption, const QStringList& lines, const QIcon& icon);
