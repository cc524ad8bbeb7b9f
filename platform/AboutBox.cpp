/*
 * Builds the About box on the stack and blocks in its event loop until it closes, and gives a
 * window two ways to ask for that box. SystemMenu opens nothing itself: F1 and the menu item both
 * pass kAboutCommand to the callback, which decides what follows.
 */
#include "AboutBox.h"

#include "ControlIds.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include <utility>

void showAboutBox(QWidget* parent, const QString& caption, const QStringList& lines, const QIcon& icon)
{
    QDialog box(parent);
    box.setObjectName(QStringLiteral("AboutBox"));
    box.setWindowTitle(caption);
    box.setModal(true);

    auto* row = new QHBoxLayout(&box);
    // Like the dialogs it stands beside: sized by its contents, not resizable.
    row->setSizeConstraint(QLayout::SetFixedSize);

    auto* iconLabel = new QLabel(&box);
    iconLabel->setObjectName(QStringLiteral("aboutIcon"));
    iconLabel->setPixmap(icon.pixmap(32, 32));
    iconLabel->setAccessibleName(caption);
    row->addWidget(iconLabel, 0, Qt::AlignTop);

    auto* text = new QVBoxLayout;
    for (const QString& line : lines) {
        auto* label = new QLabel(line, &box);
        // Taken literally: under QLabel's default format a line that looks like HTML would be
        // rendered as markup.
        label->setTextFormat(Qt::PlainText);
        text->addWidget(label);
    }
    // Spare height goes below the last line, so a short text stays at the top beside the icon.
    text->addStretch();
    row->addLayout(text, 1);

    auto* ok = new QPushButton(QStringLiteral("OK"), &box);
    setControlId(ok, 1);
    ok->setDefault(true);
    ok->setAutoDefault(true);
    QObject::connect(ok, &QPushButton::clicked, &box, &QDialog::accept);
    row->addWidget(ok, 0, Qt::AlignTop);

    ok->setFocus();
    box.exec();
}

bool isAboutCommand(int id)
{
    return id >= 16 && id <= 31;
}

SystemMenu::SystemMenu(QWidget* window, QString aboutItem, std::function<void(int)> onSystemCommand)
    : window_(window), aboutItem_(std::move(aboutItem)), onSystemCommand_(std::move(onSystemCommand))
{
    auto* help = new QShortcut(QKeySequence(Qt::Key_F1), window_);
    // The connection captures this, so the SystemMenu must stay at its address for as long as the
    // window can receive F1.
    QObject::connect(help, &QShortcut::activated, window_, [this] { onSystemCommand_(kAboutCommand); });
}

void SystemMenu::exec(const QPoint& globalPos)
{
    QMenu menu(window_);
    QAction* about = menu.addAction(aboutItem_);
    // A menu dismissed without a choice returns null, which never equals the item, so nothing is
    // sent.
    if (menu.exec(globalPos) == about)
        onSystemCommand_(kAboutCommand);
}
