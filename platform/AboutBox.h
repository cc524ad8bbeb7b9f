#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;
class QIcon;
class QPoint;

// The modal About box of both programs: the program icon, a few lines of text and an "OK"
// default button (id 1) that closes it. Returns when it is closed.
void showAboutBox(QWidget* parent, const QString& caption, const QStringList& lines, const QIcon& icon);

// The About entry of a window. Linux window managers keep the title bar's menu to themselves, so
// its "About" item (system command 16) lives in the window's context menu and on F1.
inline constexpr int kAboutCommand = 16;
// System commands 16..31 open the About box; any other id is not ours.
bool isAboutCommand(int id);

class SystemMenu {
public:
    // F1 anywhere in `window` sends kAboutCommand to `onSystemCommand`.
    SystemMenu(QWidget* window, QString aboutItem, std::function<void(int)> onSystemCommand);
    // The context menu with the About item; choosing it sends kAboutCommand.
    void exec(const QPoint& globalPos);

private:
    QWidget* window_;
    QString aboutItem_;
    std::function<void(int)> onSystemCommand_;
};
