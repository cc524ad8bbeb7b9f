#pragma once

class QWidget;

// Every control carries its resource number as the dynamic property "controlId": the monitor's
// panel-closing rule looks at identifiers alone, and tests find controls by it.
inline constexpr const char* kControlIdProperty = "controlId";

void setControlId(QWidget* control, int id);
// The control's resource number, 0 when it has none.
int controlId(const QWidget* control);
// The first descendant of `root` (or root itself) carrying `id`, nullptr when none.
QWidget* findControl(QWidget* root, int id);

template <typename T> T* findControlAs(QWidget* root, int id)
{
    return dynamic_cast<T*>(findControl(root, id));
}
