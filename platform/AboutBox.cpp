#include "AboutBox.h"

#include "ControlIds.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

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
        label->setTextFormat(Qt::PlainText);
        text->addWidget(label);
    }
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
