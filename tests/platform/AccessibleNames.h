#pragma once

// What a screen reader hears of a window, beside what a person sees on it.

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QSet>
#include <QStringList>
#include <QTreeWidget>
#include <QWidget>

// A name as read aloud: the mnemonic marker of a button text is not spoken.
inline QString spokenText(QString text)
{
    return text.remove(QLatin1Char('&')).trimmed();
}

// The texts the visible part of `window` shows: labels, buttons, group titles, list headings.
inline QSet<QString> textsOnScreen(QWidget* window)
{
    QSet<QString> texts;
    const auto widgets = window->findChildren<QWidget*>();
    for (QWidget* w : widgets) {
        if (!w->isVisible())
            continue;
        if (auto* label = qobject_cast<QLabel*>(w))
            texts.insert(spokenText(label->text()));
        else if (auto* button = qobject_cast<QAbstractButton*>(w))
            texts.insert(spokenText(button->text()));
        else if (auto* group = qobject_cast<QGroupBox*>(w))
            texts.insert(spokenText(group->title()));
        else if (auto* combo = qobject_cast<QComboBox*>(w))
            texts.insert(spokenText(combo->currentText()));  // a list is named by its choice, its label relates
        else if (auto* tree = qobject_cast<QTreeWidget*>(w)) {
            for (int c = 0; c < tree->columnCount(); ++c)
                texts.insert(spokenText(tree->headerItem()->text(c)));
        }
    }
    return texts;
}

// Every control the accessibility tree of `window` exposes with a name, and whether its widget
// is visible: the tree as AT-SPI walks it, child by child.
struct ExposedControl {
    QString name;
    QWidget* widget;
};

inline void collectExposed(QAccessibleInterface* node, QList<ExposedControl>& out, int depth = 0)
{
    if (!node || depth > 64)
        return;
    for (int i = 0; i < node->childCount(); ++i) {
        QAccessibleInterface* child = node->child(i);
        if (!child)
            continue;
        auto* widget = qobject_cast<QWidget*>(child->object());
        if (!widget)
            continue;  // a list's rows and cells: the list shows them
        const QString name = spokenText(child->text(QAccessible::Name));
        if (!name.isEmpty())
            out.append({name, widget});
        if (!qobject_cast<QAbstractItemView*>(widget))
            collectExposed(child, out, depth + 1);
    }
}

inline QList<ExposedControl> exposedControls(QWidget* window)
{
    QList<ExposedControl> out;
    collectExposed(QAccessible::queryAccessibleInterface(window), out);
    return out;
}

// The texts of `window`'s visible labels, buttons and group boxes that do not fit their widget:
// what a person would see clipped.
inline QStringList clippedTexts(QWidget* window)
{
    QStringList clipped;
    const auto widgets = window->findChildren<QWidget*>();
    for (QWidget* w : widgets) {
        if (!w->isVisible())
            continue;
        QString text;
        int needed = 0;
        if (auto* label = qobject_cast<QLabel*>(w)) {
            if (label->wordWrap() || label->text().isEmpty())
                continue;
            text = label->text();
            needed = label->minimumSizeHint().width();
        } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            text = button->text();
            needed = button->sizeHint().width();
        } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
            text = group->title();
            needed = group->minimumSizeHint().width();
        }
        if (!text.isEmpty() && w->width() < needed)
            clipped << QStringLiteral("%1 (%2 < %3)").arg(text).arg(w->width()).arg(needed);
    }
    return clipped;
}
