#include "ControlIds.h"

#include <QVariant>
#include <QWidget>

void setControlId(QWidget* control, int id)
{
    if (control)
        control->setProperty(kControlIdProperty, id);
}

int controlId(const QWidget* control)
{
    if (!control)
        return 0;
    bool ok = false;
    const int id = control->property(kControlIdProperty).toInt(&ok);
    return ok ? id : 0;
}

QWidget* findControl(QWidget* root, int id)
{
    if (!root)
        return nullptr;
    if (controlId(root) == id)
        return root;
    // findChildren walks depth first in creation order, so "first" is the first in the form.
    const auto children = root->findChildren<QWidget*>();
    for (QWidget* child : children) {
        if (controlId(child) == id)
            return child;
    }
    return nullptr;
}

ControlIndex::ControlIndex(QWidget* root)
{
    if (!root)
        return;
    auto add = [this](QWidget* control) {
        if (const int id = controlId(control); id != 0 && !byId_.contains(id))
            byId_.insert(id, control);  // the first in the form, as findControl finds it
    };
    add(root);
    for (QWidget* child : root->findChildren<QWidget*>())
        add(child);
}

QWidget* ControlIndex::find(int id) const
{
    return byId_.value(id).data();
}
