/*
 * Gives secondary windows and their buttons a common set-up of names, titles and behaviour.
 */
#include "SideWindow.h"

#include <QDialog>
#include <QPushButton>

void setUpSideWindow(QDialog& window, const QString& objectName, const QString& title)
{
    window.setObjectName(objectName);
    window.setWindowTitle(title);
    window.setAccessibleName(title);
    // Replaces the dialog's whole set of flags. Qt hides a visible window when its flags change,
    // so call this before showing it.
    window.setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
                          | Qt::WindowCloseButtonHint);
}

QPushButton* sideWindowButton(const QString& text, const QString& objectName, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(objectName);
    b->setAccessibleName(QString(text).remove(QStringLiteral("…")));
    b->setAutoDefault(false);
    return b;
}
