/*
 * Filters marked widgets out of their parent's accessible children. hideFromAccessibility sets a
 * dynamic property on the widget and registers a factory; when Qt wants an interface for a parent
 * with a marked child, the factory supplies ShownChildren, which leaves such children out.
 */
#include "Accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QDialog>
#include <QList>
#include <QVariant>
#include <QWidget>

#include <algorithm>

namespace {

const char* const kNeverShown = "neverShown";

bool isNeverShown(const QObject* object)
{
    return object && object->property(kNeverShown).toBool();
}

// A window as the accessibility tree sees it, without the children it never shows.
class ShownChildren : public QAccessibleWidget {
public:
    ShownChildren(QWidget* widget, QAccessible::Role role) : QAccessibleWidget(widget, role) { }

    int childCount() const override { return static_cast<int>(shown().size()); }
    QAccessibleInterface* child(int index) const override
    {
        const QList<QAccessibleInterface*> children = shown();
        return index >= 0 && index < children.size() ? children[index] : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        return static_cast<int>(shown().indexOf(const_cast<QAccessibleInterface*>(child)));
    }

private:
    // Rebuilt on each call, so the count, child() and indexOfChild() share one numbering without
    // gaps. With base children A, B, C and B marked, the count is 2, child(1) is C and the index
    // of B is -1.
    QList<QAccessibleInterface*> shown() const
    {
        QList<QAccessibleInterface*> children;
        const int count = QAccessibleWidget::childCount();
        for (int i = 0; i < count; ++i) {
            QAccessibleInterface* c = QAccessibleWidget::child(i);
            if (c && !isNeverShown(c->object()))
                children << c;
        }
        return children;
    }
};

QAccessibleInterface* shownChildrenFactory(const QString&, QObject* object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    const QObjectList& children = object->children();
    // Null sends Qt on to its other factories. Qt keeps the interface it gets for a widget, so a
    // first mark set after that query would not bring in the filter.
    if (std::none_of(children.begin(), children.end(), isNeverShown))
        return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    return new ShownChildren(widget, qobject_cast<QDialog*>(widget) ? QAccessible::Dialog : QAccessible::Client);
}

}  // namespace

void hideFromAccessibility(QWidget* neverShown)
{
    // The static's initializer runs on the first call only; later calls just set the property.
    static const bool installed = [] {
        QAccessible::installFactory(shownChildrenFactory);
        return true;
    }();
    (void)installed;
    neverShown->setProperty(kNeverShown, true);
}
